// Line editing for a terminal console.
//
// When standard input and standard output are both terminals, console lines
// are read through libedit (BSD-licensed, from the system's packages): the
// editor shows the prompt, the usual Emacs keys edit the line, and the up
// and down arrows recall earlier lines from a history kept in memory only;
// no history or settings file is read or written.  Ctrl-C while a line is
// being typed discards it and gives a fresh prompt; Ctrl-C during an
// evaluation becomes the error "Interrupted" (base/interrupt.h), since
// the handler for it is installed here, in terminal mode only.
//
// libedit and the terminal libraries it needs are linked in from their
// static archives, so a program whose input or output is not a terminal
// loads nothing more at start-up, works the same in a statically linked
// build, and here costs one isatty test for its first line and one flag
// test for each further one.  Lines come back exactly as fgets would give
// them, so the reader cannot tell the two ways of reading apart.
#pragma once

namespace lisp {

// True when console lines are to be read with line editing: standard input
// and standard output are both terminals and the editor could be set up.
// Decided at the first call, which also sets the editor up.
bool console_is_terminal();

// Reads the next console line with line editing, showing prompt, into
// buffer as fgets(buffer, size, stdin) would: at most size - 1 characters,
// the newline included when it fits.  The rest of a longer line is handed
// out by the following calls, each of which writes prompt plainly first.
// Returns false at the end of input (Ctrl-D on an empty line).
bool read_edited_line(const char* prompt, char* buffer, int size);

}  // namespace lisp
