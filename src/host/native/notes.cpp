#include "host/native/notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/limits.h"
#include "reader/place.h"

namespace lisp {

namespace {

// True when a note is to be written: standard error is a terminal.  What
// standard output holds is written out first, for the note to follow it.
bool note_wanted() {
  if (isatty(STDERR_FILENO) == 0) return false;
  std::fflush(stdout);
  return true;
}

// "1 parenthesis" or "N parentheses".
void write_parentheses(int count) {
  std::fprintf(stderr, "%d %s", count, count == 1 ? "parenthesis" : "parentheses");
}

// Writes where the lines typed at the terminal are kept: the history file,
// when the console is a terminal and that file is there and one that the
// history uses (host/native/history_file.h): a regular file of the user's
// own, with no other name, not writable by group or others.
void write_history_place() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return;
  char path[4096];
  const int n = std::snprintf(path, sizeof path, "%s/%s", home, history_file_name);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return;
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      info.st_nlink > 1 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return;
  }
  std::fprintf(stderr,
               "  The lines typed in it are kept in %s;\n"
               "  in the next session the up arrow recalls them.\n",
               path);
}

}  // namespace

void note_error_place(const char* file, int line) {
  if (file == nullptr || !note_wanted()) return;
  std::fprintf(stderr, "  in %s, the expression that begins on line %d\n\n", file, line);
}

void note_unfinished_load(const char* file, int line) {
  if (!note_wanted()) return;
  if (file != nullptr) {
    std::fprintf(stderr, "  %s ended inside the expression that begins on line %d", file,
                 line);
  } else {
    std::fprintf(stderr, "  The load file ended inside the expression begun on console line %d",
                 line);
  }
  const int open = open_parentheses();
  if (open > 0) {
    std::fputs(",\n  with ", stderr);
    write_parentheses(open);
    std::fputs(" open", stderr);
  }
  std::fputs(": the lines that follow go on with it.\n", stderr);
  if (console_is_terminal()) {
    std::fputs("  Close it, or press Ctrl-C to drop it.\n", stderr);
  }
  std::fputs("\n", stderr);
}

void note_top_value(std::uintptr_t) {}  // a terminal shows the printed value alone

void note_fatal_stop() {
  // Before anything is read (the stack too small to start) nothing is lost.
  const source_place at = expression_place();
  if (at.line == 0 || !note_wanted()) return;
  std::fputs("  The session has ended, and what it defined is gone.\n", stderr);
  if (at.file != nullptr) {
    std::fprintf(stderr, "  It stopped in %s, in the expression that begins on line %d.\n",
                 at.file, at.line);
  }
  write_history_place();
  std::fputs("  Keep your work in a file, such as mywork.lisp, and load it\n"
             "  in the next session with the line:  \\f mywork\n",
             stderr);
}

const char* open_expression_prompt() {
  static char text[32];
  const int open = open_parentheses();
  text[0] = 0;
  if (open > 0) std::snprintf(text, sizeof text, "%d open", open);
  return text;
}

}  // namespace lisp
