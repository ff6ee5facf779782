// Completion of what is being typed at a terminal: the candidates for the
// word before the cursor, found without the line editor.
//
// In a load command (a line that begins with the load marker) the word is
// the file name typed so far, and the candidates are the load files that
// the command finds, readable regular files whose names end in ".lisp"
// (the command takes such a name as it is), and the folders to look into.
// Nothing else is offered: not a file that the command would miss, such as
// one without a dot, for which it looks with ".lisp" added, nor one that
// is no load file, such as a transcript beside it.  Elsewhere the word is
// the name before the cursor, and the candidates are the names bound right
// now, which the interactive loop tells (`set_bound_names`, base/host.h):
// this module knows no environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"

namespace lisp {

// What may follow the word before the cursor.
struct completions {
  // The part of the word that each candidate continues: the whole name, or
  // the last part of a file name, after its last "/".
  std::string typed;
  // The candidates, sorted, without repeats, each beginning with typed.  A
  // folder's name ends in "/".
  std::vector<std::string> names;
  bool file_names = false;  // names of files, in a load command
};

// The candidates for the line whose text before the cursor is
// before_cursor (the bytes that would reach the reader).  No candidates
// where no name is being typed, as in a number.
completions complete(std::string_view before_cursor);

// The longest text that every one of names begins with.
std::string common_prefix(const std::vector<std::string>& names);

// names laid out in columns for a screen of the given width: rows of
// names, each row ending in a newline.  A control character in a name is
// shown as "?".
std::string in_columns(const std::vector<std::string>& names, int width);

}  // namespace lisp
