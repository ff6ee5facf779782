// The program's entry: start-up bindings, then the self-check mode for the
// single argument "test", else the interactive loop.

#include <cstring>

#include "base/host.h"
#include "toplevel/session.h"
#include "selfcheck/selfcheck.h"
#include "toplevel/repl.h"

namespace {

struct command_line {
  int argc;
  char** argv;
};

void run(void* arg) {
  const command_line* cl = static_cast<const command_line*>(arg);
  lisp::init();
  if (cl->argc == 2 && std::strcmp(cl->argv[1], "test") == 0) lisp::test();
  lisp::repl();
}

}  // namespace

int main(int argc, char** argv) {
  command_line cl{argc, argv};
  lisp::run_on_own_stack(run, &cl);
  return 1;  // natively not reached: the interpreter ends the process itself
}
