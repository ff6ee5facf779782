#include "session.h"

#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "eval/init.h"
#include "memory/store.h"
#include "reader/input.h"
#include "toplevel/error.h"
#include "toplevel/repl.h"
#include "toplevel/stack_guard.h"

namespace lisp {

// The harness's end of a session: control returns to run_session.
void exit_process(int status) {
  std::fflush(stdout);
  throw fuzz::session_end{status};
}

namespace fuzz {

namespace {

// Sessions run on a smaller stack than the program's own.  The guard
// measures whatever stack there is, so the interpreter behaves the same,
// only "Stack overflow" comes sooner (a factorial of 1000 still fits, one
// of 2400 no longer does in this build): a runaway recursion ends in a few
// hundredths of a second instead of half a second, so the fuzzer spends its
// time on new inputs and an input full of them does not pass for a hang.
constexpr std::size_t session_stack_size = std::size_t{2} << 20;

void* session(void* status) {
  stack_guard_init();
  try {
    init();
    repl();
  } catch (const session_end& end) {
    *static_cast<int*>(status) = end.status;
  }
  return nullptr;
}

}  // namespace

int run_session() {
  reset_stores();
  reset_input();
  int status = -1;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 ||
      pthread_attr_setstacksize(&attr, session_stack_size) != 0 ||
      pthread_create(&thread, &attr, session, &status) != 0) {
    std::fputs("lisp_fuzz: cannot start a session\n", stderr);
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  reset_input();  // a fatal stop inside a load file leaves it open
  return status;
}

}  // namespace fuzz
}  // namespace lisp
