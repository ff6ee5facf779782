/*
 * Splits the handling of Ctrl-C in two: the SIGINT handler just sets a flag, and interrupted()
 * clears the request before it raises the error.
 */
#include "toplevel/interrupt.h"

#include <signal.h>

#include "toplevel/error.h"

namespace lisp {

volatile std::sig_atomic_t interrupt_pending = 0;

namespace {

void on_interrupt(int) { interrupt_pending = 1; }

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted, such as a blocked read, resume after the handler instead
  // of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void interrupted() {
  clear_interrupt();
  throw_error("Interrupted");
}

}  // namespace lisp
