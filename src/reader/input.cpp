#include "reader/input.h"

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/error.h"
#include "base/interrupt.h"

namespace lisp {

char read_buffer[read_buffer_size];
int read_buffer_pt = -1;
char unget_c = 0;
std::FILE* input_stream = nullptr;

namespace {

[[noreturn]] void throw_end_of_input() { throw end_of_input{}; }

end_of_input_handler at_end_of_input = throw_end_of_input;
abandon_handler at_abandon = nullptr;
unfinished_load_handler at_unfinished_load = nullptr;

// The lines fetched so far from one source, and whether the last piece
// fetched left its line unfinished: a long line comes in pieces, and only
// the first of them begins a line.
struct line_count {
  int lines = 0;
  bool in_line = false;
};

line_count console_lines;  // through the whole session
line_count load_lines;     // of the open load file, or the last one

// The open load file's name, or the last one's, as it was opened.
char load_name[load_name_size];

// Counts a piece of a line just fetched; ends_line when the piece ends
// with the line's break.  The count stops at the largest int.
void count_piece(line_count& count, bool ends_line) {
  if (!count.in_line && count.lines < INT_MAX) ++count.lines;
  count.in_line = !ends_line;
}

// Reports the end of console input.  Ending the process there rather than
// unwinding to it spares a normal end the cost of a first exception, which
// in a static binary sorts the unwinding tables of the whole program.
[[noreturn]] void end_of_console_input() {
  at_end_of_input();
  throw_end_of_input();  // a handler that returned
}

// The length of the current line's text, measured once when the line
// becomes current, so that handing out a character does not measure it
// again.
int read_buffer_length = 0;

// Makes the text in read_buffer the current line, read from its start.
void start_line() {
  read_buffer_length = static_cast<int>(std::strlen(read_buffer));
  read_buffer_pt = 0;
}

// What the reading of a line has put into the line buffer so far: its
// bytes, NUL bytes counted, and the length of its text, which ends at the
// first NUL.
struct fetched {
  int bytes = 0;
  int text = 0;
};

bool ends_with_line_break(const fetched& line) {
  return line.bytes > 0 && read_buffer[line.bytes - 1] == '\n';
}

// True when the line ends with its line break or fills a buffer of size
// bytes: no further piece belongs to it.
bool is_complete(const fetched& line, int size) {
  return (line.bytes > 0 && read_buffer[line.bytes - 1] == '\n') ||
         line.bytes == size - 1;
}

// Where the bytes of a piece that fgets has just read into read_buffer end,
// when its text, which ends at n, neither ends the line nor fills the
// buffer: the piece holds a NUL byte, or was cut short.  With filled, the
// buffer was filled beyond the piece's start with a byte other than NUL,
// so that the last NUL in it is the one fgets ends the piece with.  A piece
// that holds a NUL byte and was cut short by the end of the stream or a
// failed read is taken to end at that NUL: nothing more is read from such
// a stream anyway.
[[gnu::noinline]] int end_of_odd_piece(std::FILE* stream, int n, int size,
                                       bool filled) {
  if (filled) {
    return static_cast<int>(
        static_cast<const char*>(memrchr(read_buffer, 0, size)) -
        read_buffer);
  }
  if (std::feof(stream) || std::ferror(stream)) return n;
  // A NUL byte in a piece that ended with its line break or filled the
  // buffer: the first line break after the NUL is the piece's own, since
  // fgets stops at the first; without one the piece filled the buffer.
  const void* end = std::memchr(read_buffer + n + 1, '\n', size - n - 2);
  return end == nullptr ? size - 1
                        : static_cast<int>(static_cast<const char*>(end) -
                                           read_buffer) + 1;
}

// Reads a piece into read_buffer as fgets(read_buffer + line.bytes, size -
// line.bytes, stream) does and adds it to line; false when nothing was
// read.  The count of bytes is exact when the piece ends the line or fills
// the buffer, and otherwise as end_of_odd_piece tells.
inline bool read_piece(std::FILE* stream, int size, bool filled,
                       fetched& line) {
  const int from = line.bytes;
  if (std::fgets(read_buffer + from, size - from, stream) == nullptr) {
    return false;
  }
  const int n = from + static_cast<int>(std::strlen(read_buffer + from));
  if (line.text == from) line.text = n;  // no NUL before this piece
  line.bytes = n;
  if (!is_complete(line, size)) {
    line.bytes = end_of_odd_piece(stream, n, size, filled);
  }
  return true;
}

// The bytes of the load file still to be read: its size when it was opened.
// A file that grows while it is read (even by this program's own output)
// or never ends (such as a file of the system's that reports no size) ends
// there all the same.
long long load_bytes_left = 0;

// Reads the next line of the load file into read_buffer; false at its end, on a read failure, or once the bytes it had when
// it was opened are read.
bool read_load_line() {
  if (load_bytes_left == 0) return false;
  const int size = static_cast<int>(
      std::min<long long>(line_read_size, load_bytes_left + 1));
  fetched line;
  if (!read_piece(input_stream, size, false, line)) return false;
  load_bytes_left -= line.bytes;
  count_piece(load_lines, ends_with_line_break(line));
  return true;
}

// Set once standard input has said "try again" instead of waiting: it was
// left non-blocking by the program's parent.
bool console_pauses = false;

// Waits until standard input has something to read (or its end, or an
// error, for the next read to report); false if it cannot be waited for.
// select rather than poll, which fails where the limit on open files is
// below the one descriptor waited for (ulimit -n 0).
bool wait_for_console_input() {
  for (;;) {
    fd_set console;
    FD_ZERO(&console);
    FD_SET(STDIN_FILENO, &console);
    if (select(STDIN_FILENO + 1, &console, nullptr, nullptr, nullptr) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// Reads one console line as fgets(read_buffer, line_read_size, stdin)
// would on a console that waits for input; false when nothing could be
// read.  On a console that pauses, the piece read so
// far is kept, the wait is done here, and the line is read on.  From the
// first pause on the line buffer is filled beforehand, so that pieces are
// counted exactly even when they hold NUL bytes; in the piece that pauses
// first, a NUL byte ends what was read so far.
bool read_console_line() {
  if (console_pauses) std::memset(read_buffer, '\n', line_read_size);
  fetched line;
  for (;;) {
    errno = 0;
    read_piece(stdin, line_read_size, console_pauses, line);
    if (is_complete(line, line_read_size)) break;
    if (!std::ferror(stdin) || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      break;  // the end of input, or a read that failed
    }
    std::clearerr(stdin);
    if (!console_pauses) {
      console_pauses = true;
      line.bytes = line.text;
      std::memset(read_buffer + line.bytes + 1, '\n',
                  line_read_size - line.bytes - 1);
    }
    if (!wait_for_console_input()) break;
  }
  if (line.bytes == 0) return false;
  count_piece(console_lines, ends_with_line_break(line));
  return true;
}

bool is_load_command() {
  return std::strncmp(read_buffer, load_marker, sizeof load_marker - 1) == 0;
}

// Opens the file named by the load command in read_buffer.  The name runs
// from the first character after the marker that is not a line break to the
// next line break, which is overwritten by the terminator.
void load_named_file() {
  // Whatever happens, the command line is not a line to read from.
  read_buffer_pt = -1;
  char* name = read_buffer + (sizeof load_marker - 1);
  name += std::strspn(name, "\r\n");
  name[std::strcspn(name, "\r\n")] = 0;
  if (*name == 0) throw_error("File name required");
  if (std::strchr(name, '.') == nullptr &&
      std::strlen(name) + sizeof load_suffix >
          read_buffer_size - static_cast<std::size_t>(name - read_buffer)) {
    throw_error("File name too long");
  }
  open_load_file(name);
}

// The person gave up the expression being read: nothing of it is kept.
void abandon_expression() {
  read_buffer_pt = -1;
  unget_c = 0;
  if (at_abandon != nullptr) at_abandon();
}

// Fetches lines until one is accepted as the current line.
void fetch_line() {
  for (;;) {
    if (input_stream == nullptr) {
      const int got = get_one_line(prompt);
      if (got < 0) end_of_console_input();
      if (got > 0) {
        abandon_expression();
        continue;
      }
      if (is_load_command()) {
        load_named_file();
        continue;
      }
    } else {
      // Ctrl-C stops a load that only reads, such as one of a long run of
      // comment lines, as promptly as it stops an evaluation.
      interrupt_check();
      if (!read_load_line()) {
        close_load_file();
        if (expression_open() && at_unfinished_load != nullptr) {
          at_unfinished_load(expression_place());
        }
        continue;
      }
    }
    if (read_buffer[0] == ';') continue;
    start_line();
    return;
  }
}

}  // namespace

void set_end_of_input_handler(end_of_input_handler handler) {
  at_end_of_input = handler;
}

void set_abandon_handler(abandon_handler handler) { at_abandon = handler; }

void set_unfinished_load_handler(unfinished_load_handler handler) {
  at_unfinished_load = handler;
}

source_place input_place() {
  if (input_stream != nullptr) return {load_name, load_lines.lines};
  return {nullptr, console_lines.lines};
}

char get_one_char() {
  if (unget_c != 0) {
    const char c = unget_c;
    unget_c = 0;
    return c;
  }
  // A line whose text is empty (it begins with a NUL byte) yields
  // nothing: the text runs on into the next line.
  while (read_buffer_pt == -1 || read_buffer_pt >= read_buffer_length) {
    fetch_line();
  }
  return read_buffer[read_buffer_pt++];
}

void unget_one_char(char c) { unget_c = c; }

void flush_read_buffer() { read_buffer_pt = -1; }

void set_read_buffer(const char* s) {
  std::strncpy(read_buffer, s, read_buffer_size - 1);
  read_buffer[read_buffer_size - 1] = 0;
  start_line();
}

int get_one_line(const char* prompt_text) {
  if (console_is_terminal()) {
    flush_output();  // output lost to a failed write ends the process here
    switch (read_edited_line(prompt_text, read_buffer, line_read_size)) {
      case edited_line::read: {
        // An edited line holds no NUL byte: its text is all of it.
        const std::size_t n = std::strlen(read_buffer);
        count_piece(console_lines, n > 0 && read_buffer[n - 1] == '\n');
        return 0;
      }
      case edited_line::abandoned:
        console_lines.in_line = false;  // the next line is a new one
        return 1;
      case edited_line::end_of_input:
        return -1;
    }
  } else {
    write_text(prompt_text);
    flush_output();  // the prompt must show before the read blocks
    if (!read_console_line()) return -1;
  }
  return 0;
}

void open_load_file(const char* name) {
  // The name as given, with ".lisp" added when it has no dot.
  char path[load_name_size];
  std::snprintf(path, sizeof path, "%s%s", name,
                std::strchr(name, '.') == nullptr ? load_suffix : "");
  // Only a regular file is opened: opening a FIFO waits for a writer, and
  // opening a device may act on it.  The type is checked before the file
  // is opened and again on what was opened, which is opened without waiting
  // in case the name has come to mean something else in between.
  struct stat info;
  if (stat(path, &info) != 0) throw_error("File not found  '%s'", path);
  if (!S_ISREG(info.st_mode)) throw_error("Not a regular file '%s'", path);
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw_error("File not found  '%s'", path);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw_error("Not a regular file '%s'", path);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  input_stream = fdopen(fd, "r");
  if (input_stream == nullptr) {
    close(fd);
    throw_error("File not found  '%s'", path);
  }
  load_bytes_left = info.st_size;
  keep_place_file_name();
  std::memcpy(load_name, path, sizeof load_name);
  load_lines = line_count{};
}

void close_load_file() {
  std::fclose(input_stream);
  input_stream = nullptr;
}

void reset_input() {
  if (input_stream != nullptr) close_load_file();
  read_buffer[0] = 0;
  read_buffer_length = 0;
  read_buffer_pt = -1;
  unget_c = 0;
}

}  // namespace lisp
