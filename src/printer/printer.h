// The printer: the one canonical line of text of any value.
//
// Lists print as their elements separated by single blanks inside
// parentheses, a tail that is not a list after a "." with no blanks around
// it; numbers in decimal, symbols by name, nil as "nil" and a word of no
// class as "*%x*".  The text is built in the process-wide `print_buffer`:
// no new value is rendered once the text holds 1000 characters (the blanks,
// dots and parentheses of lists already open are still added), and nothing
// is appended past 1015 characters.  A text handed out stays valid only
// until the next call of `sprint_e`.  Printing a list nested so deep that
// the stack guard is reached raises "Stack overflow" (base/stack_guard.h);
// the print guard bounds the nesting at about a thousand levels, so that
// happens only on a stack nearly used up, as in an error message made at
// the deepest point of a recursion.
#pragma once

#include "base/limits.h"
#include "memory/cell.h"

namespace lisp {

extern char print_buffer[print_buffer_size];

// Appends the text of e to the text already in buff, which has room for
// `print_buffer_size` characters.
void sprint_next(char* buff, cell e);

// Empties `print_buffer`, renders e into it and returns it.
char* sprint_e(cell e);

// Writes the text of e and a newline to the output (base/host.h).
void print_e(cell e);

}  // namespace lisp
