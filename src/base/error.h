// Error signalling: the only two ways any part of the interpreter fails.
//
// A fatal stop (`panic`) writes its message (through the host's output,
// base/host.h, as every line of the interpreter is) and ends the process with
// status
// 1.  A recoverable error (`throw_error`) formats its message into
// `error_message` and unwinds, by throwing `lisp_error`, to the one place
// that catches it: the interactive loop or the self-check mode.  Nothing is
// rolled back on the way.  Output that could not be written ends the
// process as well, with a status of its own and no message
// (`flush_output`).  This module depends on nothing else of the interpreter
// but the end of the process, so every subsystem may use it.
#pragma once

#include "base/limits.h"

namespace lisp {

// The text of the most recent recoverable error, cut to 255 characters.
extern char error_message[error_message_size];

// What `throw_error` throws; the message itself is in `error_message`.
struct lisp_error {};

// Writes msg and a newline to the output, lets the host add its note
// (`note_fatal_stop`, base/host.h) and ends the process with status 1.
[[noreturn]] void panic(const char* msg);

// Formats a printf-style message into `error_message` and throws
// `lisp_error`.
[[noreturn]] void throw_error(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Writes the error line for the text in `error_message`, followed by an
// empty line.
void error_print();

// Flushes standard output.  If a write to it has failed, then or at any
// time before, output was lost and no message can say so: the process ends
// with status `write_error_status` (base/host.h).
void flush_output();

}  // namespace lisp
