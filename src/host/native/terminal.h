// Line editing for a terminal console: the native host's console line,
// `console_is_terminal` and `read_edited_line` of base/host.h.
//
// When standard input and standard output are both terminals, console lines
// are read through libedit (BSD-licensed, from the system's packages): the
// editor shows the prompt, the usual Emacs keys edit the line, the up and
// down arrows recall earlier lines, and Tab completes the name or the load
// command's file name being typed (host/native/completion.h).  Recalled lines
// are kept in memory and in the history file (host/native/history_file.h); no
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
// From the start of editing to its end, whenever a line is not being
// edited (between lines, while what was read is evaluated), the terminal
// neither echoes nor collects lines, so that what is typed ahead, a paste
// of many lines too, is kept whole and shown only when the editor reads
// it; the signal keys still work.
// Every end of the process (base/host.h), and every signal sent to it
// that ends or stops it, gives the terminal its usual modes back first,
// also a fault signal (SIGSEGV...) that another process sends.
//
// What is typed reaches the reader byte for byte as the same line piped
// would, in every locale (host/native/wide_text.h), without the marks that a
// terminal in bracketed-paste mode puts around pasted text; in the C or
// POSIX locale the editor takes the terminal to show UTF-8.  The editor's
// own messages, such as the one for an unknown terminal type, are not
// shown: the editor then works without the terminal's special
// capabilities.
//
// Memory running short costs the history or the editing, never a line:
// the history in memory gives up its oldest lines while the editor would
// have too little left, and a line that grows beyond what the editor can
// hold is handed over, its rest read plainly, without editing.  Handing
// a line out to the reader allocates nothing, and no exception leaves a
// function that the editor calls.
//
// libedit and the terminal libraries it needs are linked in from their
// static archives, so a program whose input or output is not a terminal
// loads nothing more at start-up, works the same in a statically linked
// build, and here costs one isatty test for its first line and one flag
// test for each further one.  Lines come back exactly as fgets would give
// them, so the reader cannot tell the two ways of reading apart.
#pragma once

#include "base/host.h"
