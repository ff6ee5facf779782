// The history file: the lines typed at a terminal, kept from one session
// to the next.
//
// The file is .lisp_history in the home folder (HOME, which must be an
// absolute path), one line per typed line, as the bytes that reached the
// reader.  It holds the last `history_file_lines` lines: a session reads it
// once, when line editing starts, and adds each line as it is typed, under
// a lock on the file, so that sessions at the same time interleave their
// lines and lose none of them.  When the file is full, adding a line drops
// the oldest.  Nothing in it changes what the program does; it only gives
// the up arrow more to recall.
//
// The home folder is opened once for each reading or adding, and every
// file is then looked up in it; it is used only when it belongs to the
// effective user, so that a session run with someone else's HOME (sudo
// -E, su -m) reads, writes and creates nothing there.  The file is used
// only when it is a regular file of the effective user, with no other
// name, not writable by group or others and not reached through a
// symbolic link.  A new file is created with mode 0600; an existing one
// keeps its mode.  The lock is held on a private lock file beside it
// (`history_lock_name`, mode 0600), which nobody else can open and so
// nobody else can hold.  When the file is full it is replaced by a new
// one, written beside it and renamed over it, so that it is always either
// the old file or the new one.
//
// Every failure costs only the history and is not reported: no home, a
// read-only or missing one, a file that is not to be used, a lock not had
// within about a second, a full disk or the file-size limit (a write that
// fails leaves the file as it was), too little memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lisp {

// The lines of the history file, oldest first, or none.
std::vector<std::string> read_history_file();

// Adds line to the history file, unless it is empty, holds a newline or is
// longer than `history_line_size` - 1 characters.
void add_to_history_file(std::string_view line);

}  // namespace lisp
