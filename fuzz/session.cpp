#include "session.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "base/host.h"
#include "toplevel/session.h"
#include "memory/store.h"
#include "reader/input.h"
#include "toplevel/repl.h"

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

void session(void* status) {
  try {
    init();
    repl();
  } catch (const session_end& end) {
    *static_cast<int*>(status) = end.status;
  }
}

}  // namespace

int run_session() {
  reset_interpreter();
  int status = -1;
  run_on_own_stack(session, &status, session_stack_size);
  reset_input();  // a fatal stop inside a load file leaves it open
  return status;
}

}  // namespace fuzz
}  // namespace lisp
