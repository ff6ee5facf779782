// The self-check mode: 71 fixed checks of the interpreter's own operations.
//
// Each check writes one report line, " label --  OK"; the first failing
// check ends its line with what it found and what was expected and ends the
// process with status 1, as does a recoverable error inside a check, which
// writes its error line.  Only after the last check does the report end
// with "** Test end **" and status 0, so that a status of 0 always means a
// complete run.  Nothing is read from the console.
#pragma once

#include "memory/cell.h"

namespace lisp {

// Runs every check in order and ends the process.
[[noreturn]] void test();

// The assertions: each writes the label msg, then " OK" and returns, or the
// failure text and ends the process with status 1.
void assert_str_eq(const char* expected, const char* value, const char* msg);
void assert_int_eq(int expected, int value, const char* msg);
void assert_bool(int ok, const char* msg);
void assert_lisp_eq(const char* expected, cell value, const char* msg);
void assert_char_eq(const char* expected, int value, const char* msg);

// The expression read from the text s, placed as the current line with a
// newline after it.  A text longer than 254 characters raises "Text too
// long for lisp_obj".
cell lisp_obj(const char* s);

}  // namespace lisp
