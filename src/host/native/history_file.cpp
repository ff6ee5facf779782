#include "host/native/history_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "base/limits.h"

namespace lisp {

namespace {

// The most a history file of full lines can hold; a larger one holds
// something else, of which only this much at its end is read.
constexpr std::size_t history_file_size =
    std::size_t{history_file_lines} * history_line_size;

// The home folder (HOME, an absolute path), opened once for each reading
// or adding of lines: every name used after that is looked up in this
// folder, whatever the path names meanwhile, so that a folder on the way
// that is swapped for another cannot send a later step somewhere else.  It
// is used only when it belongs to the effective user, so that a session
// run with someone else's HOME (sudo -E, su -m) neither reads nor writes,
// nor creates, anything there.  -1 when there is no such folder.
int open_home() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return -1;
  const int fd = open(home, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

// The descriptors of one reading or adding of lines, closed, and the lock
// with them, however their user is left.
struct history_files {
  int home = -1;
  int file = -1;  // the history file
  int lock = -1;  // the private lock file, or -1 when the lock is on file
  history_files() = default;
  history_files(const history_files&) = delete;
  history_files& operator=(const history_files&) = delete;
  ~history_files() {
    for (const int fd : {lock, file, home}) {
      if (fd >= 0) close(fd);
    }
  }
};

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

// True when the lock file fd is the effective user's alone: nobody else
// can open it, and so nobody else can hold its lock.
bool private_lock(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == geteuid() && info.st_nlink <= 1 &&
         (info.st_mode & 077) == 0;
}

// Opens, or makes (mode 0600), the lock file in the home folder home; -1
// when it cannot be had (a read-only home) or is not `private_lock`.  The
// history file itself may be readable by others, who could hold a lock on
// it as long as they like; so the lock is on this file, which only its
// owner can open.
int open_lock_file(int home) {
  const int fd = openat(home, history_lock_name,
                        O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        0600);
  if (fd >= 0 && !private_lock(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when name in the folder home names the open file fd, and not a
// file put in its place since it was opened.
bool still_at(int home, const char* name, int fd) {
  struct stat named, open_file;
  return fstatat(home, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

// Opens the home folder, then the history file in it with the given flags,
// and takes the lock lock (LOCK_SH or LOCK_EX) on the history; false when
// the file cannot be opened, is not `trusted` or the lock stays held by
// another session for about a second.  A final symbolic link is not
// followed, so that the file is always the one in the home folder and never
// one it points to.  Opening without blocking keeps a FIFO put in the
// file's place from stopping the session.  The lock is taken on the
// private lock file beside the history, made only once the history file
// is found fit to use, and on the history file itself where the lock file
// cannot be had.  A session that rewrote the file meanwhile has put a new
// file in its place: that one is opened and locked instead.
bool open_locked(history_files& files, int flags, int lock) {
  files.home = open_home();
  if (files.home < 0) return false;
  for (int attempt = 0; attempt < history_lock_attempts; ++attempt) {
    if (files.file >= 0) close(files.file);
    files.file = openat(files.home, history_file_name,
                        flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (files.file < 0 || !trusted(files.file)) return false;
    if (attempt == 0) files.lock = open_lock_file(files.home);
    const int lock_fd = files.lock >= 0 ? files.lock : files.file;
    if (flock(lock_fd, lock | LOCK_NB) == 0) {
      if (still_at(files.home, history_file_name, files.file)) return true;
      flock(lock_fd, LOCK_UN);
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, 10'000'000};  // 10 ms
    nanosleep(&pause, nullptr);
  }
  return false;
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

// True when name in the folder home is a file or a symbolic link of the
// effective user: a new history file left by a session that ended while it
// wrote it, which under the lock no other session is writing, or a link
// that is not followed.
bool left_over(int home, const char* name) {
  struct stat info;
  return fstatat(home, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) && info.st_uid == geteuid();
}

// Makes the new history file in the folder home, under the name
// `history_new_name`, or where something else has that name (a folder,
// another user's file) under that name with the process id added; its
// name goes into name.  -1 when neither can be made.  Only a file that was
// left over by a session of the same user is ever removed.
int make_new_file(int home, std::string& name) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  for (const bool own : {false, true}) {
    char own_name[sizeof history_new_name + 24];
    std::snprintf(own_name, sizeof own_name, "%s.%ld", history_new_name,
                  static_cast<long>(getpid()));
    name = own ? own_name : history_new_name;
    int out = openat(home, name.c_str(), flags, 0600);
    if (out < 0 && errno == EEXIST && left_over(home, name.c_str())) {
      unlinkat(home, name.c_str(), 0);
      out = openat(home, name.c_str(), flags, 0600);
    }
    if (out >= 0) return out;
    if (errno != EEXIST && errno != EISDIR) return -1;
  }
  return -1;
}

// Puts a file holding text in the place of the open history file files:
// the text is written to a new file beside it, which is then renamed over
// it, so that an end of the process at any moment leaves the old file or
// the new one, never a mix of the two.  The new file has the old one's
// mode.  A session waiting for the lock on the old file finds the new one
// in its place (see `open_locked`).
void replace(const history_files& files, std::string_view text) {
  struct stat old;
  if (fstat(files.file, &old) != 0) return;
  std::string name;
  const int out = make_new_file(files.home, name);
  if (out < 0) return;
  bool written = fchmod(out, old.st_mode & 0777) == 0 && write_at(out, text, 0);
  written = close(out) == 0 && written;
  if (!written || renameat(files.home, name.c_str(), files.home, history_file_name) != 0) {
    unlinkat(files.home, name.c_str(), 0);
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

std::vector<std::string> read_lines() {
  history_files files;
  if (!open_locked(files, O_RDONLY, LOCK_SH)) return {};
  file_tail tail;
  std::vector<std::string> lines;
  if (read_tail(files.file, tail)) lines = lines_of(tail);
  if (lines.size() > std::size_t{history_file_lines}) {
    lines.erase(lines.begin(), lines.end() - history_file_lines);
  }
  return lines;
}

void add_line(std::string_view line) {
  if (!fits(line)) return;
  const file_size_signal_ignored at_the_limit;
  // The lock goes with the descriptors, after a new file is in place.
  history_files files;
  if (!open_locked(files, O_RDWR | O_CREAT, LOCK_EX)) return;
  const int fd = files.file;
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
      replace(files, text);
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
