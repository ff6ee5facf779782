// The stack guard: deep nesting ends in a recoverable error, never a crash.
//
// Reading, evaluation, application and printing recurse as deeply as their
// input nests.  The interpreter runs on a stack of known size, whose limit
// the host sets (`run_on_own_stack`, base/host.h), and the recursive
// operations call `stack_check`, which measures the stack left rather than
// counting a depth.
#pragma once

#include <cstdint>

#include "base/host.h"

namespace lisp {

// Raises the recoverable error "Stack overflow".
[[noreturn]] void stack_overflow();

// Raises "Stack overflow" when the caller's frame lies within the margin of
// the stack's end.  Cheap enough for every eval and every read.
inline void stack_check() {
  // The frame address, not the address of a local: a sanitizer may move
  // locals to a stack of its own, but never the frame.
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) <
      stack_limit) [[unlikely]] {
    stack_overflow();
  }
}

// Placed after a call in tail position, keeps the caller's frame: the
// compiler may otherwise turn the call into a jump, and an endless
// recursion that allocates nothing would then loop forever instead of
// running into the guard.
inline void keep_frame() { asm volatile("" ::: "memory"); }

}  // namespace lisp
