/*
 * Splits Ctrl-C into a handler that only sets a flag and a separate call that responds, and lends
 * threads a block-and-restore pair for their signal masks.
 */
#include "host/native/signals.h"

#include <pthread.h>

#include "base/host.h"
#include "base/interrupt.h"

namespace lisp {

namespace {

void on_interrupt(int) { interrupt_pending = 1; }

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void block_signals(sigset_t* previous) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, previous);
}

void restore_signal_mask(const sigset_t& mask) {
  // Replaces the whole mask instead of unblocking everything, so a signal blocked before
  // `block_signals` stays blocked.
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void serve_interrupt() { interrupted(); }

}  // namespace lisp
