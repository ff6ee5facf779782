// The interactive loop.
#pragma once

namespace lisp {

// Reads an expression, evaluates it in the global environment and prints
// its value, forever.  A recoverable error abandons the expression, prints
// its error line and the loop goes on where the reader stopped.  Never
// returns: the process ends at the end of console input or at a fatal stop.
[[noreturn]] void repl();

}  // namespace lisp
