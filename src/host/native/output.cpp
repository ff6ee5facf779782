// The interpreter's output, natively: standard output, with the buffering
// it is given at start-up (host/native/exit.cpp).  A write that fails sets
// the stream's error flag, which `flush_output` and `exit_process` read.
#include <cstdio>

#include "base/host.h"

namespace lisp {

void write_output(const char* text, std::size_t n) {
  std::fwrite(text, 1, n, stdout);
}

}  // namespace lisp
