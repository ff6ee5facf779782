// The native host's stack: `run_on_own_stack` (base/host.h) runs the
// interpreter on a thread with a fresh stack of its own, or, when no thread
// with such a stack can be made, on the main thread's own stack, guarded by
// that stack's real bounds.
#pragma once

namespace lisp {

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

}  // namespace lisp
