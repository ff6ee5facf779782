// The native host's notes for the person (base/host.h): where an error
// arose, a load that ended inside an expression, what a fatal stop costs,
// and the right-hand prompt of an open expression.
//
// The notes go to standard error, and only when it is a terminal: a run
// whose standard error is a file or a pipe gets none, and standard output
// never changes.  Standard output is flushed first, so that on a terminal
// that both share a note follows the lines it is about.
//
// An error in an expression read from a load file is followed by
//
//     in mywork.lisp, the expression that begins on line 12
//
// and an error in a console expression by nothing.  A load file that ends
// inside an expression says where that expression began, how many
// parentheses are open and, at a terminal console, how to go on.  A fatal
// stop after the first expression has begun says that the session's definitions are gone, where it stopped when
// that was in a load file, where the lines typed at the terminal are kept
// (the history file, when there is one), and how to load one's work from a
// file in the next session.
#pragma once

#include "base/host.h"

namespace lisp {

// The text of the line editor's right-hand prompt: "N open" while N
// parentheses are open in the expression being read, else empty.  The
// text stays valid until the next call.
const char* open_expression_prompt();

}  // namespace lisp
