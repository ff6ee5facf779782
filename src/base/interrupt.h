// Interrupts: Ctrl-C at a terminal stops the evaluation or load in progress.
//
// Only terminal mode asks for this (`catch_interrupts`); elsewhere SIGINT
// keeps its default action and ends the process.  The handler does no more
// than record the request; evaluation polls the record at every step, and
// the reading of a load file at every line (`interrupt_check`), and raises
// the recoverable error "Interrupted" there, where unwinding is safe.  It
// rolls nothing back, but stops reading (see `set_interrupt_handler`).  The
// signal is taken on the interpreter's own thread (the thread that only
// waits for it blocks every signal, see `block_signals`), so the record is
// a plain sig_atomic_t.  This module depends only on error signalling.
#pragma once

#include <signal.h>

#include <csignal>

namespace lisp {

// Set by the SIGINT handler, cleared when the request is served or dropped.
extern volatile std::sig_atomic_t interrupt_pending;

// Installs the SIGINT handler that sets `interrupt_pending`.  Interrupted
// system calls are restarted, so a read or write is never cut short.
void catch_interrupts();

// Blocks every signal for the calling thread, and for the threads it makes
// from now on, storing the signal mask it had in *previous: a thread that
// only waits for the interpreter's leaves every signal sent to the process
// to the interpreter's thread, whose waits for input they must interrupt.
void block_signals(sigset_t* previous);

// Gives the calling thread the signal mask mask.
void restore_signal_mask(const sigset_t& mask);

// Forgets a request that no evaluation is to serve (one made at the prompt).
inline void clear_interrupt() { interrupt_pending = 0; }

// What `interrupted` calls before it raises "Interrupted".  The
// interactive loop sets one that stops reading as well, so that Ctrl-C
// ends a load as a whole rather than its current expression only.
using interrupt_handler = void (*)();
void set_interrupt_handler(interrupt_handler handler);

// Clears the request, calls the handler set, if any, and raises the
// recoverable error "Interrupted".
[[noreturn]] void interrupted();

// Serves a pending request.  Here that is `interrupted`.  The playground
// keeps a request pending for good, and serves it by letting its page run
// now and then; only when the person asked for it there does it call
// `interrupted` (web/platform.cpp).
void serve_interrupt();

// Serves a pending request.  One load and a test, cheap enough for every
// eval.
inline void interrupt_check() {
  if (interrupt_pending != 0) [[unlikely]] {
    serve_interrupt();
  }
}

}  // namespace lisp
