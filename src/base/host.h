// What the interpreter asks of its host.
//
// The interpreter is the same program wherever it runs; what differs is
// the host around it, which gives it five things: console lines, a place
// for its output, the interrupts that stop an evaluation, the end of the
// process, and a stack of known size for the guard to measure; and it shows
// the person the notes on where an error arose and what a fatal stop costs.
// A host is a folder of its own that defines everything declared here and
// nothing else of the interpreter: natively src/host/native/ (libedit,
// signals, _Exit and a thread with a stack of its own), in the playground web/host/ (the page's
// console, its Stop button, the end of the session, the module's stack).
// The pieces that every host shares are defined once, in base/host.cpp.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/limits.h"

namespace lisp {

// Console lines.

// True when console lines are to be read from the host's own console (a
// terminal with line editing, or the page) rather than as a stream from
// standard input.  Decided at the first call, which also sets the console
// up.
bool console_is_terminal();

enum class edited_line {
  read,        // a line, or the next piece of a long one, is in the buffer
  abandoned,   // Ctrl-C (or a stop) while the line was typed
  end_of_input,  // Ctrl-D on an empty line, or the console is gone
};

// Reads the next console line, showing prompt, into buffer as
// fgets(buffer, size, stdin) would: at most size - 1 characters, the
// newline included when it fits.  The rest of a longer line is handed out
// by the following calls, each of which writes prompt plainly first.  An
// abandoned line stays on the console as typed and is not recalled.
edited_line read_edited_line(const char* prompt, char* buffer, int size);

// Appends the names bound right now to names, in any order, repeats
// allowed.
using bound_names = void (*)(std::vector<std::string>& names);

// Sets where a console that completes names finds them; until it is set,
// none is completed.
void set_bound_names(bound_names source);

// Notes for the person.  A host shows them outside standard output, whose
// bytes they never change, or not at all.  file is a load file's name as
// it was opened, or null for the console; line counts from 1 in it
// (reader/place.h).

// Called by the interactive loop after an error's lines have been
// written, with the place of the expression whose reading or evaluation
// raised it.
void note_error_place(const char* file, int line);

// Called by the interactive loop when a load file has ended inside an
// expression, with the place where that expression began; reading goes
// on with the console's lines.
void note_unfinished_load(const char* file, int line);

// Called by `panic` (base/error.h) after its message has been written,
// before the process ends.
void note_fatal_stop();

// Called by the interactive loop with the value of each expression read
// at the top, typed or loaded, just before it is printed: the playground
// keeps it, so that a value clicked in its transcript can be drawn from
// the store.  The value is a cell (memory/cell.h).
void note_top_value(std::uintptr_t value);

// Output.

// Writes the n characters at text where the interpreter's output goes:
// every value, error line, prompt written plainly and self-check line
// comes through here, and nothing else of the interpreter writes output.
// Natively, standard output, buffered as it is (a failed write is found
// when it is flushed: `flush_output`, `exit_process`); in the playground
// the page's console.
void write_output(const char* text, std::size_t n);

// write_output of a text that ends in a NUL.
void write_text(const char* text);

// write_output of a printf-style message, of any length.
void write_formatted(const char* fmt, ...)
    __attribute__((format(printf, 1, 2)));

// Interrupts.  `interrupt_pending` is the host's request to be asked,
// at the next step of an evaluation or line of a load (`interrupt_check`,
// base/interrupt.h), what the request is: the host sets it, from a signal
// handler or from its own code, and its `serve_interrupt` answers by
// returning, to let the work go on, or by calling `interrupted`.  The
// shared code clears the request when it raises "Interrupted" and when it
// forgets one made at the prompt (`clear_interrupt`); a host that wants to
// be asked again sets it again, as the playground does at every line it
// hands over and whenever the page has run.
extern volatile std::sig_atomic_t interrupt_pending;

// Serves a pending request: natively, Ctrl-C, which is `interrupted`; in
// the playground, a look at the clock that now and then lets the page run,
// and `interrupted` when its Stop button was pressed meanwhile.
void serve_interrupt();

// The end of the process.

// The status of a process whose output could not all be written (a full
// disk, a closed standard output): EX_IOERR of <sysexits.h>, apart from the
// 1 of a normal end of input so that lost output is never taken for a
// complete session.
inline constexpr int write_error_status = 74;

// Flushes standard output and ends the process with the given status, or
// with `write_error_status` when a write to standard output has failed,
// then or at any time before.  Every exit of the program comes here.  Its
// native definition is linked on its own, so that a harness running many
// sessions in one process can link one that returns control to it instead.
[[noreturn]] void exit_process(int status);

// The stack.

// The lowest frame address at which work may still go deeper: one value for
// the whole process, set by the host for the stack that the interpreter
// runs on; 0, no guard, until then (base/stack_guard.h).
extern std::uintptr_t stack_limit;

// Runs body on a stack of about size bytes, with `stack_limit` set for it,
// and returns when body returns.  Called once, from main.  A stack too
// small to be of use is a fatal stop, "Stack too small".
void run_on_own_stack(void (*body)(void*), void* arg,
                      std::size_t size = interpreter_stack_size);

}  // namespace lisp
