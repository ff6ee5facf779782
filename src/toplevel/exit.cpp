/*
 * Ends the process without running exit handlers or static destructors.
 */
#include <cstdio>
#include <cstdlib>

#include "toplevel/error.h"

namespace lisp {

void exit_process(int status) {
  // _Exit need not write out stdio buffers, so pending output could be lost without this.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace lisp
