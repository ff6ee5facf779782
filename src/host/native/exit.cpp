#include "host/native/exit.h"

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/host.h"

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

namespace {

// Standard output may have been left non-blocking by the program's parent,
// or by another program on the same terminal, in the open file that it
// shares with standard input: a write then says "try again" whenever the
// reader is slower than the program, and the C library's stream takes that
// for a failed write and drops what it held.  Output must rather wait for
// the reader, as a blocking one does.

// Writes all size bytes of data to standard output, waiting while it says
// "try again"; 0, which the stream takes for a failure, when a write fails
// otherwise.
ssize_t write_steadily(void*, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // select rather than poll, which fails where the limit on open
      // files is below the one descriptor waited for (ulimit -n 0).
      fd_set output;
      FD_ZERO(&output);
      FD_SET(STDOUT_FILENO, &output);
      if (select(STDOUT_FILENO + 1, nullptr, &output, nullptr, nullptr) < 0 &&
          errno != EINTR) {
        return 0;
      }
    } else if (n == 0 || errno != EINTR) {
      return 0;
    }
  }
  return static_cast<ssize_t>(size);
}

// At a terminal, whose line editor works on the descriptor itself, the
// terminal is opened anew for writing: the new open file waits, and the
// shared one keeps its mode for everyone else.  Anywhere else, and at a
// terminal that cannot be opened again (one of another user's, who ran
// the program as someone else), standard output becomes a stream that
// writes through write_steadily.
bool reopened_terminal() {
  const char* name = ttyname(STDOUT_FILENO);
  if (name == nullptr) return false;
  const int terminal = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  struct stat was, is;
  const bool same = fstat(STDOUT_FILENO, &was) == 0 && fstat(terminal, &is) == 0 &&
                    was.st_rdev == is.st_rdev && isatty(terminal) &&
                    dup2(terminal, STDOUT_FILENO) == STDOUT_FILENO;
  close(terminal);
  return same;
}

void steady_standard_output() {
  if (isatty(STDOUT_FILENO)) {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) == 0 || reopened_terminal()) return;
  }
  cookie_io_functions_t io{};
  io.write = write_steadily;
  if (std::FILE* steady = fopencookie(nullptr, "w", io)) stdout = steady;
  // Each line goes out when it is complete, so that a signal that ends the
  // program (SIGINT on a pipe, SIGTERM) loses no value already printed,
  // also during a load, which reads no console line that would flush.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

// Before main, so that nothing has been written to the stream it replaces.
const bool output_is_steady = (steady_standard_output(), true);

}  // namespace

}  // namespace lisp
