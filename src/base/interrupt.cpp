/*
 * Turns SIGINT into a flag that evaluation polls, so the error is thrown from ordinary code and
 * not from the signal handler.
 */
#include "base/interrupt.h"

#include <pthread.h>
#include <signal.h>

#include "base/error.h"

namespace lisp {

volatile std::sig_atomic_t interrupt_pending = 0;

namespace {

void on_interrupt(int) { interrupt_pending = 1; }

interrupt_handler at_interrupt = nullptr;

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // Restartable system calls resume after the signal instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void block_signals(sigset_t* previous) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, previous);
}

void restore_signal_mask(const sigset_t& mask) {
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void set_interrupt_handler(interrupt_handler handler) { at_interrupt = handler; }

void interrupted() {
  // Cleared before the throw, or the next interrupt_check would serve the same request again.
  clear_interrupt();
  if (at_interrupt != nullptr) at_interrupt();
  throw_error("Interrupted");
}

void serve_interrupt() { interrupted(); }

}  // namespace lisp
