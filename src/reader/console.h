// The console: where the person's lines come from.
//
// The reader's side of the platform seam.  The program reads its console
// from standard input (reader/console.cpp), through the line editor when
// standard input and output are both terminals (reader/terminal.h); the
// playground reads it from its page (web/platform.cpp).  Either way a line
// comes back exactly as fgets would give it, so that the reader cannot tell
// the consoles apart.
#pragma once

namespace lisp {

// Writes prompt, then reads the next console line into `read_buffer` as
// fgets would: at most 999 characters, the newline included when it fits,
// the rest of a longer line left for the following calls.  Returns 0, -1 at
// the end of console input, or 1 when the person abandoned the line (Ctrl-C
// while it was typed).
int get_one_line(const char* prompt);

}  // namespace lisp
