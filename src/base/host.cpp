// The pieces of the host interface (base/host.h) that every host shares:
// the interrupt record and its error, the stack limit and its error.
#include "base/host.h"

#include "base/error.h"
#include "base/interrupt.h"
#include "base/stack_guard.h"

namespace lisp {

volatile std::sig_atomic_t interrupt_pending = 0;

namespace {

interrupt_handler at_interrupt = nullptr;

}  // namespace

void set_interrupt_handler(interrupt_handler handler) { at_interrupt = handler; }

void interrupted() {
  clear_interrupt();
  if (at_interrupt != nullptr) at_interrupt();
  throw_error("Interrupted");
}

std::uintptr_t stack_limit = 0;

void stack_overflow() { throw_error("Stack overflow"); }

}  // namespace lisp
