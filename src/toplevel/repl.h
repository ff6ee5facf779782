// The interactive loop.
#pragma once

namespace lisp {

// Reads an expression, evaluates it in the global environment and prints
// its value, forever.  A recoverable error abandons the expression, prints
// its error line, tells the host where that expression began
// (`note_error_place`, base/host.h), and the loop goes on where the reader
// stopped; a load file that ends inside an expression is told to the host
// too (`note_unfinished_load`).  At a terminal, Ctrl-C while a line is
// typed abandons the whole expression, and Ctrl-C during an evaluation or
// a load ("Interrupted") stops any load and drops what was left to read.
// Never returns: the end of console input ends the process with status 1,
// as a fatal stop does.
[[noreturn]] void repl();

}  // namespace lisp
