#include "reader/input.h"

#include <sys/stat.h>

#include <cstring>

#include "base/error.h"
#include "base/interrupt.h"
#include "reader/console.h"

namespace lisp {

char read_buffer[read_buffer_size];
int read_buffer_pt = -1;
char unget_c = 0;
std::FILE* input_stream = nullptr;

namespace {

[[noreturn]] void throw_end_of_input() { throw end_of_input{}; }

end_of_input_handler at_end_of_input = throw_end_of_input;
abandon_handler at_abandon = nullptr;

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

// Reads the next line of the load file into read_buffer; false at its end
// or on a read failure.
bool read_load_line() {
  return std::fgets(read_buffer, line_read_size, input_stream) != nullptr;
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

char get_one_char() {
  if (unget_c != 0) {
    const char c = unget_c;
    unget_c = 0;
    return c;
  }
  if (read_buffer_pt == -1 || read_buffer_pt >= read_buffer_length) {
    // A fetched line always yields its first character, even the NUL of a
    // line whose text is empty; the position then lies past its text.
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

void open_load_file(const char* name) {
  // The name as given, with ".lisp" added when it has no dot.
  char path[read_buffer_size + sizeof load_suffix];
  std::snprintf(path, sizeof path, "%s%s", name,
                std::strchr(name, '.') == nullptr ? load_suffix : "");
  input_stream = std::fopen(path, "r");
  if (input_stream == nullptr) throw_error("File not found  '%s'", path);
  // Only a regular file has an end: a device such as /dev/zero would be
  // read forever, and a directory has no lines.
  struct stat info;
  if (fstat(fileno(input_stream), &info) == 0 && !S_ISREG(info.st_mode)) {
    close_load_file();
    throw_error("Not a regular file '%s'", path);
  }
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
