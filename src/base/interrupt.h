// Interrupts: Ctrl-C at a terminal, or the playground's Stop button, stops
// the evaluation or load in progress.
//
// The host records a request in `interrupt_pending` (base/host.h);
// evaluation polls the record at every step, and the reading of a load
// file at every line (`interrupt_check`), and the host's `serve_interrupt`
// raises the recoverable error "Interrupted" there, where unwinding is
// safe, when the request is one.  It rolls nothing back, but stops reading
// (see `set_interrupt_handler`).  This module depends only on error
// signalling and the host interface.
#pragma once

#include "base/host.h"

namespace lisp {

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

// Serves a pending request.  One load and a test, cheap enough for every
// eval.
inline void interrupt_check() {
  if (interrupt_pending != 0) [[unlikely]] {
    serve_interrupt();
  }
}

}  // namespace lisp
