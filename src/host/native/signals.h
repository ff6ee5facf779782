// The native host's interrupts: Ctrl-C at a terminal, as SIGINT.
//
// Only terminal mode asks for this (`catch_interrupts`); elsewhere SIGINT
// keeps its default action and ends the process.  The handler does no more
// than record the request in `interrupt_pending` (base/host.h), which
// `serve_interrupt` serves as "Interrupted".  The signal is taken on the
// interpreter's own thread (the thread that only waits for it blocks every
// signal, see `block_signals`), so the record is a plain sig_atomic_t.
#pragma once

#include <signal.h>

namespace lisp {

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

}  // namespace lisp
