// The pieces of the host interface (base/host.h) that every host shares:
// the formatting of output, the interrupt record and its error, the stack
// limit and its error.
#include "base/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/interrupt.h"
#include "base/stack_guard.h"

namespace lisp {

void write_text(const char* text) { write_output(text, std::strlen(text)); }

void write_formatted(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::va_list again;
  va_copy(again, args);
  char text[1024];
  const int n = std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof text) {
    write_output(text, static_cast<std::size_t>(n));
  } else if (n >= 0) {  // longer than the buffer: formatted again in full
    std::string longer(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(longer.data(), longer.size(), fmt, again);
    write_output(longer.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
}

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
