#include "toplevel/stack_guard.h"

#include <pthread.h>
#include <signal.h>

#include "lisp_limits.h"
#include "toplevel/error.h"

namespace lisp {

std::uintptr_t stack_limit = 0;

void stack_guard_init() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0 && size > stack_margin) {
    stack_limit = reinterpret_cast<std::uintptr_t>(low) + stack_margin;
  }
  pthread_attr_destroy(&attr);
}

void stack_overflow() { throw_error("Stack overflow"); }

namespace {

struct task {
  void (*body)(void*);
  void* arg;
  sigset_t signals;  // the caller's signal mask, for the interpreter's thread
};

void* run_task(void* p) {
  const task* t = static_cast<const task*>(p);
  pthread_sigmask(SIG_SETMASK, &t->signals, nullptr);
  stack_guard_init();
  t->body(t->arg);
  return nullptr;
}

}  // namespace

void run_on_own_stack(void (*body)(void*), void* arg) {
  task t{body, arg, {}};
  // A Ctrl-C must reach the interpreter's thread, whose evaluation it stops:
  // the caller, which only waits, blocks SIGINT before the thread is made
  // (which inherits the mask) and the thread takes the caller's mask back.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &t.signals);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) == 0) {
    // The thread's stack is only reserved address space; pages are touched
    // as the nesting needs them.  A smaller stack is tried if the system
    // refuses the full size.
    for (std::size_t size = interpreter_stack_size; size >= (std::size_t{8} << 20);
         size /= 2) {
      pthread_t thread;
      if (pthread_attr_setstacksize(&attr, size) == 0 &&
          pthread_create(&thread, &attr, run_task, &t) == 0) {
        pthread_attr_destroy(&attr);
        pthread_join(thread, nullptr);
        pthread_sigmask(SIG_SETMASK, &t.signals, nullptr);
        return;
      }
    }
    pthread_attr_destroy(&attr);
  }
  run_task(&t);
}

}  // namespace lisp
