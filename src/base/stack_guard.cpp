#include "base/stack_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "base/error.h"
#include "base/interrupt.h"
#include "base/limits.h"

namespace lisp {

std::uintptr_t stack_limit = 0;

namespace {

std::uintptr_t frame_address() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Guards a stack whose lowest address is low.
void guard_from(std::uintptr_t low) { stack_limit = low + stack_margin; }

}  // namespace

// The caller's stack ends at most the stack size limit below its frame
// (stacks grow down, and the caller's frame lies near the top).  This asks
// the system for no more than that limit; pthread_getattr_np would tell
// the exact bounds, but for the main thread it parses /proc/self/maps with
// sscanf, which would bring a tenth of the binary's code in with it.
void stack_guard_init() {
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur <= 2 * stack_margin || limit.rlim_cur > frame_address()) {
    return;
  }
  guard_from(frame_address() - limit.rlim_cur);
}

void stack_overflow() { throw_error("Stack overflow"); }

namespace {

struct task {
  void (*body)(void*);
  void* arg;
  std::uintptr_t low;  // the lowest address of the task's stack
  sigset_t signals;    // the caller's signal mask, for the interpreter's thread
};

void* run_task(void* p) {
  const task* t = static_cast<const task*>(p);
  restore_signal_mask(t->signals);
  guard_from(t->low);
  t->body(t->arg);
  return nullptr;
}

// Runs the task on a new thread whose stack is the given mapping; false if
// the thread cannot be made.
bool run_on_mapping(task& t, void* stack, std::size_t size) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool made = pthread_attr_setstack(&attr, stack, size) == 0 &&
                    pthread_create(&thread, &attr, run_task, &t) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

}  // namespace

void run_on_own_stack(void (*body)(void*), void* arg, std::size_t size) {
  // A Ctrl-C must reach the interpreter's thread, whose evaluation it stops,
  // and so must the signals that a wait for a typed line acts on: the
  // caller, which only waits, blocks every signal before the thread is made
  // (which inherits the mask) and the thread takes the caller's mask back.
  sigset_t caller_signals;
  block_signals(&caller_signals);
  // The stack is only reserved address space; pages are touched as the
  // nesting needs them.  Its lowest page is made inaccessible, so that even
  // a run past the guard's margin stops the process rather than writing
  // below the stack.  A smaller stack is tried if the system refuses the
  // full size.
  bool ran = false;
  const std::size_t smallest = std::min(size, std::size_t{8} << 20);
  for (; !ran && size >= smallest; size /= 2) {
    void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
    if (stack == MAP_FAILED) continue;
    const long page = sysconf(_SC_PAGESIZE);
    task t{body, arg, reinterpret_cast<std::uintptr_t>(stack) + page,
           caller_signals};
    ran = mprotect(stack, page, PROT_NONE) == 0 &&
          run_on_mapping(t, stack, size);
    munmap(stack, size);
  }
  restore_signal_mask(caller_signals);
  if (ran) return;
  stack_guard_init();
  body(arg);
}

}  // namespace lisp
