/*
 * Sends fatal failures and lost output to exit_process, while recoverable errors leave their text
 * in one shared buffer, overwritten by the next, and throw.
 */
#include "base/error.h"

#include <cstdarg>
#include <cstdio>

#include "base/host.h"

namespace lisp {

char error_message[error_message_size];

void panic(const char* msg) {
  // Passed as an argument, so a percent sign in msg prints as itself.
  write_formatted("%s\n", msg);
  note_fatal_stop();
  exit_process(1);
}

void throw_error(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::vsnprintf(error_message, sizeof error_message, fmt, args);
  va_end(args);
  throw lisp_error{};
}

void error_print() { write_formatted("** ERROR : %s\n\n", error_message); }

void flush_output() {
  // The error flag outlasts an earlier failed write, so a flush that succeeds now cannot hide lost
  // output.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    exit_process(write_error_status);
  }
}

}  // namespace lisp
