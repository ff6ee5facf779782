// Line editing for a terminal console.
//
// When standard input and standard output are both terminals, console lines
// are read through libedit (BSD-licensed, from the system's packages): the
// editor shows the prompt, the usual Emacs keys edit the line, the up and
// down arrows recall earlier lines, and Tab completes the name or the load
// command's file name being typed (reader/completion.h).  Recalled lines
// are kept in memory and in the history file (reader/history_file.h); no
// settings file is read.
//
// Ctrl-C while a line is being typed, or a SIGINT sent to the program
// while it waits for one, abandons the line (see `read_edited_line`); Ctrl-C
// at other times becomes the error "Interrupted" (base/interrupt.h), since
// the handler for it is installed here, in terminal mode only.  While a
// line is edited, resizing the window, stopping and continuing keep the
// line, and a signal that ends the program first gives the terminal back
// its modes.
//
// Between lines, while what was read is evaluated, the terminal neither
// echoes nor collects lines, so that what is typed ahead is kept whole
// and shown only when the editor reads it; the signal keys still work.
// Every end of the process (base/exit.h), and every signal sent to it
// that ends or stops it, gives the terminal its usual modes back first.
//
// What is typed reaches the reader byte for byte as the same line piped
// would, in every locale (reader/wide_text.h), without the marks that a
// terminal in bracketed-paste mode puts around pasted text; in the C or
// POSIX locale the editor takes the terminal to show UTF-8.  The editor's
// own messages, such as the one for an unknown terminal type, are not
// shown: the editor then works without the terminal's special
// capabilities.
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

enum class edited_line {
  read,        // a line, or the next piece of a long one, is in the buffer
  abandoned,   // Ctrl-C (or SIGINT) while the line was typed
  end_of_input,  // Ctrl-D on an empty line, or the terminal is gone
};

// Reads the next console line with line editing, showing prompt, into
// buffer as fgets(buffer, size, stdin) would: at most size - 1 characters,
// the newline included when it fits.  The rest of a longer line is handed
// out by the following calls, each of which writes prompt plainly first.
// An abandoned line stays on the screen as typed and is not recalled.
edited_line read_edited_line(const char* prompt, char* buffer, int size);

}  // namespace lisp
