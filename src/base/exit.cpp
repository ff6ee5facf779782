#include "base/exit.h"

#include <cstdio>
#include <cstdlib>

namespace lisp {

void exit_process(int status) {
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace lisp
