// The stack guard: deep nesting ends in a recoverable error, never a crash.
//
// Reading, evaluation, application and printing recurse as deeply as their
// input nests.  The interpreter runs on a stack of known size
// (`run_on_own_stack`), and the recursive operations call `stack_check`,
// which measures the stack left rather than counting a depth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/limits.h"

namespace lisp {

// The lowest frame address at which work may still go deeper: one value for
// the whole process, set for the stack that the interpreter runs on (by
// `run_on_own_stack` or `stack_guard_init`); 0, no guard, until then.
extern std::uintptr_t stack_limit;

// Sets the guard for work on the main thread's own stack, called on that
// thread: the room below the caller's frame is what the stack size limit
// leaves after what already sits on the stack, no more than
// `interpreter_stack_size`, and no more than the address space still free
// less a reserve for the rest of the process (more at a terminal);
// the stack is grown over that room at once, and `main_stack_margin` of it
// is kept free.  Returns false, setting nothing, when the room would be
// smaller than `smallest_main_stack`.  Used when `run_on_own_stack` can
// make no thread, and by the unit tests.
bool stack_guard_init();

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

// Runs body on a fresh stack of size bytes, or, when no thread with such a
// stack can be made, on the main thread's own stack (see
// `stack_guard_init`), with the guard set up for it, and returns when body
// returns.  Called on the main thread.  A stack too small to be of use is a
// fatal stop, "Stack too small".
void run_on_own_stack(void (*body)(void*), void* arg,
                      std::size_t size = interpreter_stack_size);

}  // namespace lisp
