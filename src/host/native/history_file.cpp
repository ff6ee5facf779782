#include "host/native/history_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include "base/limits.h"

namespace lisp {

namespace {

// The most a history file of full lines can hold; a larger one holds
// something else, of which only this much at its end is read.
constexpr std::size_t history_file_size =
    std::size_t{history_file_lines} * history_line_size;

// The history file's path, or empty when there is no usable home.
std::string history_path() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/" + history_file_name;
}

// True when the open file fd may serve as the history: a regular file of
// the effective user, with no other name (a hard link made by someone
// else to a file of ours would have us write into that file) and not
// writable by group or others, who could put lines in it for the up arrow
// to offer.  A file with no name left has just been replaced by another
// session; `open_locked` then opens the new one.
bool trusted(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == geteuid() && info.st_nlink <= 1 &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// True when path names the open file fd, and not a file put in its place
// since it was opened.
bool still_at(const std::string& path, int fd) {
  struct stat named, open_file;
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open_file) == 0 &&
         named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

// Opens the history file at path with the given flags and takes the lock
// lock (LOCK_SH or LOCK_EX) on it; -1 when it cannot be opened, is not
// `trusted` or stays locked by another process for about a second.  A
// final symbolic link is not followed, so that the file is always the one
// in the home folder and never one it points to.  Opening without blocking
// keeps a FIFO put in the file's place from stopping the session.  A
// session that rewrote the file meanwhile has put a new file in its place:
// that one is opened and locked instead.
int open_locked(const std::string& path, int flags, int lock) {
  for (int attempt = 0; attempt < history_lock_attempts; ++attempt) {
    const int fd = open(path.c_str(),
                        flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (!trusted(fd)) {
      close(fd);
      return -1;
    }
    if (flock(fd, lock | LOCK_NB) == 0) {
      if (still_at(path, fd)) return fd;
      close(fd);
      continue;
    }
    const int error = errno;
    close(fd);
    if (error != EWOULDBLOCK && error != EINTR) return -1;
    const timespec pause{0, 10'000'000};  // 10 ms
    nanosleep(&pause, nullptr);
  }
  return -1;
}

// The end of the open file fd, at most `history_file_size` bytes of it, and
// whether that is less than the whole file.
struct file_tail {
  std::string text;
  bool cut = false;
};

bool read_tail(int fd, file_tail& tail) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  const std::size_t length = std::min(size, history_file_size);
  tail.cut = length < size;
  tail.text.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, tail.text.data() + done, length - done,
                            static_cast<off_t>(size - length + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tail.text.resize(done);
  tail.cut = done < size;  // also when the file could not all be read
  return true;
}

bool fits(std::string_view line) {
  return !line.empty() && line.size() < history_line_size &&
         line.find('\n') == std::string_view::npos;
}

// The lines of a file's tail that can be history lines, oldest first,
// without the first one when the tail starts inside it.
std::vector<std::string> lines_of(const file_tail& tail) {
  std::vector<std::string> lines;
  std::string_view rest = tail.text;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    if (fits(line) && !(first && tail.cut)) lines.emplace_back(line);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    first = false;
  }
  return lines;
}

// Writes all of text at offset in fd; false if it could not.
bool write_at(int fd, std::string_view text, off_t offset) {
  while (!text.empty()) {
    const ssize_t n = pwrite(fd, text.data(), text.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// Adds text at the end of the file fd, which holds size bytes; on a failed
// write (a full disk, the file-size limit) the file is cut back to them, so
// that no part of a line is left in it.
void append(int fd, std::string_view text, off_t size) {
  if (!write_at(fd, text, size)) static_cast<void>(ftruncate(fd, size));
}

// Puts a file holding text in the place of the history file at path, whose
// open descriptor is fd: the text is written to a new file beside it, which
// is then renamed over it, so that an end of the process at any moment
// leaves the old file or the new one, never a mix of the two.  The new file
// has the old one's mode.  A session waiting for the lock on the old file
// finds the new one in its place (see `open_locked`).
void replace(const std::string& path, int fd, std::string_view text) {
  struct stat old;
  if (fstat(fd, &old) != 0) return;
  const std::string temporary = path + ".new";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int out = open(temporary.c_str(), flags, 0600);
  if (out < 0 && errno == EEXIST) {
    // Left by a session that ended during its rewrite; under the lock no
    // other session is writing it.
    unlink(temporary.c_str());
    out = open(temporary.c_str(), flags, 0600);
  }
  if (out < 0) return;
  bool written = fchmod(out, old.st_mode & 0777) == 0 && write_at(out, text, 0);
  written = close(out) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
  }
}

// While it lives, a write beyond the file-size limit fails with EFBIG
// instead of ending the process: a history file at the limit costs only
// the history.
class file_size_signal_ignored {
 public:
  file_size_signal_ignored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &before);
  }
  ~file_size_signal_ignored() { sigaction(SIGXFSZ, &before, nullptr); }
  file_size_signal_ignored(const file_size_signal_ignored&) = delete;
  file_size_signal_ignored& operator=(const file_size_signal_ignored&) = delete;

 private:
  struct sigaction before {};
};

// The descriptor of an open history file, closed, and its lock with it,
// however its user is left.
class open_history {
 public:
  explicit open_history(int fd) : fd(fd) {}
  ~open_history() {
    if (fd >= 0) close(fd);
  }
  open_history(const open_history&) = delete;
  open_history& operator=(const open_history&) = delete;
  const int fd;
};

std::vector<std::string> read_lines() {
  const std::string path = history_path();
  if (path.empty()) return {};
  const open_history file(open_locked(path, O_RDONLY, LOCK_SH));
  if (file.fd < 0) return {};
  file_tail tail;
  std::vector<std::string> lines;
  if (read_tail(file.fd, tail)) lines = lines_of(tail);
  if (lines.size() > std::size_t{history_file_lines}) {
    lines.erase(lines.begin(), lines.end() - history_file_lines);
  }
  return lines;
}

void add_line(std::string_view line) {
  if (!fits(line)) return;
  const std::string path = history_path();
  if (path.empty()) return;
  const file_size_signal_ignored at_the_limit;
  // The lock goes with the descriptor, after a new file is in place.
  const open_history file(open_locked(path, O_RDWR | O_CREAT, LOCK_EX));
  const int fd = file.fd;
  if (fd < 0) return;
  file_tail tail;
  if (read_tail(fd, tail)) {
    std::vector<std::string> lines = lines_of(tail);
    const bool whole = !tail.cut && (tail.text.empty() || tail.text.back() == '\n');
    if (whole && lines.size() < std::size_t{history_file_lines}) {
      // Room left: the line goes at the end, the rest stays untouched.
      append(fd, std::string(line) + '\n', static_cast<off_t>(tail.text.size()));
    } else {
      // Full, or holding something other than whole lines: a new file
      // takes its place, with its last lines and this one.
      const std::size_t keep = std::min(lines.size(), std::size_t{history_file_lines} - 1);
      std::string text;
      for (auto l = lines.end() - static_cast<std::ptrdiff_t>(keep); l != lines.end(); ++l) {
        text += *l;
        text += '\n';
      }
      text += line;
      text += '\n';
      replace(path, fd, text);
    }
  }
}

}  // namespace

// The lines, the file's tail and a new file's text are made in memory: a
// failure to have it is one more that costs only the history.  Nothing
// has then been written.

std::vector<std::string> read_history_file() {
  try {
    return read_lines();
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void add_to_history_file(std::string_view line) {
  try {
    add_line(line);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace lisp
