// Where the expression being read comes from.
//
// Input counts its lines, on the console and in each load file, and the
// reader the parentheses open in the expression it reads, so that a host
// can say where an error arose and that an expression is still open.  A
// line is counted once however many pieces a long one is handed out in;
// comment lines and load commands are lines too, an abandoned console line
// is none.  A load file's first line is 1; console lines are numbered from
// 1 through the whole session, loads and errors in between.  The place of
// an expression is the line where its first token begins, which is the
// line where the reader is while it looks for one.  The counting costs
// reading a few stores a line and an expression, and evaluation nothing.
#pragma once

namespace lisp {

// A line of input.  file is the load file's name as it was opened, ".lisp"
// added as the loader adds it, or null for the console; line counts from 1
// in that file, or in the session's console lines.
struct source_place {
  const char* file;
  int line;
};

// Where the expression being read, or the one last read, began: the line
// of its first token; while no token of it has been read yet, the place of
// the one before.  An error raised before its first token (a failed load
// command) leaves the line where reading stood.  {null, 0} before anything
// is read; the name stays valid for as long as the place is this one.
source_place expression_place();

// How many parentheses are open in the expression being read; 0 between
// expressions, also after one abandoned by an error.
int open_parentheses();

// True while an expression is being read and its first token has begun:
// input that ends now ends inside it.
bool expression_open();

// ---- What the reader itself calls ----

// Marks one reading of an expression by `read_e` (reader.h) for as long as
// it lives: the next token to begin is the expression's first, and no
// parenthesis is open before or after.
class expression_reading {
 public:
  expression_reading();
  ~expression_reading();
  expression_reading(const expression_reading&) = delete;
  expression_reading& operator=(const expression_reading&) = delete;
};

// Called by the tokenizer when a token's first character has been read:
// the first in an expression being read takes its place from input.
void token_begins();

// Called by the reader when a list's "(" has been read, and when its ")"
// has.  A list left by an error is not closed: the depth goes back to 0
// when the reading of the expression ends, however it ends.  (A guard
// object in the reader's recursion would do the same at a cost: in the
// playground every call under it would go through a landing pad, on the
// browser's far smaller stack.)
void parenthesis_opened();
void parenthesis_closed();

// Called by input before the load file's name is replaced by another's:
// a place that names the old file keeps a copy of the name.
void keep_place_file_name();

}  // namespace lisp
