#include "base/exit.h"

#include <cstdio>
#include <cstdlib>

namespace lisp {

void exit_process(int status) {
  if (exit_cleanup != nullptr) exit_cleanup();
  // The error flag stays set once a write has failed, even if this flush
  // succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    status = write_error_status;
  }
  std::_Exit(status);
}

}  // namespace lisp
