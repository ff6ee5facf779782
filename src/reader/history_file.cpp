#include "reader/history_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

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

// Opens the history file with the given flags and takes the lock lock
// (LOCK_SH or LOCK_EX) on it; -1 when it cannot be opened, is not a regular
// file or stays locked by another process for about a second.  Opening
// without blocking keeps a FIFO put in the file's place from stopping the
// session.
int open_locked(int flags, int lock) {
  const std::string path = history_path();
  if (path.empty()) return -1;
  const int fd =
      open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  for (int attempt = 0; attempt < history_lock_attempts; ++attempt) {
    if (flock(fd, lock | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    const timespec pause{0, 10'000'000};  // 10 ms
    nanosleep(&pause, nullptr);
  }
  close(fd);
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

}  // namespace

std::vector<std::string> read_history_file() {
  const int fd = open_locked(O_RDONLY, LOCK_SH);
  if (fd < 0) return {};
  file_tail tail;
  std::vector<std::string> lines;
  if (read_tail(fd, tail)) lines = lines_of(tail);
  close(fd);
  if (lines.size() > std::size_t{history_file_lines}) {
    lines.erase(lines.begin(), lines.end() - history_file_lines);
  }
  return lines;
}

void add_to_history_file(std::string_view line) {
  if (!fits(line)) return;
  const int fd = open_locked(O_RDWR | O_CREAT, LOCK_EX);
  if (fd < 0) return;
  file_tail tail;
  if (read_tail(fd, tail)) {
    std::vector<std::string> lines = lines_of(tail);
    const bool whole = !tail.cut && (tail.text.empty() || tail.text.back() == '\n');
    if (whole && lines.size() < std::size_t{history_file_lines}) {
      // Room left: the line goes at the end, the rest stays untouched.
      write_at(fd, std::string(line) + '\n', static_cast<off_t>(tail.text.size()));
    } else {
      // Full, or holding something other than whole lines: the file is
      // written again with its last lines and this one.  It is written in
      // place, not replaced, so that a session waiting for the lock still
      // has the file that everyone writes, and a link stays a link.
      const std::size_t keep = std::min(lines.size(), std::size_t{history_file_lines} - 1);
      std::string text;
      for (auto l = lines.end() - static_cast<std::ptrdiff_t>(keep); l != lines.end(); ++l) {
        text += *l;
        text += '\n';
      }
      text += line;
      text += '\n';
      if (write_at(fd, text, 0)) {
        // Only a complete new text may end the file.
        static_cast<void>(ftruncate(fd, static_cast<off_t>(text.size())));
      }
    }
  }
  close(fd);
}

}  // namespace lisp
