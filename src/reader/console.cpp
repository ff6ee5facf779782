/*
 * Fills read_buffer with the next line, from the line editor on a terminal and from fgets
 * otherwise, and turns either outcome into one status code.
 */
#include "reader/console.h"

#include <cstdio>

#include "base/limits.h"
#include "reader/input.h"
#include "reader/terminal.h"

namespace lisp {

int get_one_line(const char* prompt_text) {
  if (console_is_terminal()) {
    switch (read_edited_line(prompt_text, read_buffer, line_read_size)) {
      case edited_line::read:
        return 0;
      case edited_line::abandoned:
        return 1;
      case edited_line::end_of_input:
        return -1;
    }
  } else {
    std::fputs(prompt_text, stdout);
    std::fflush(stdout);  // the prompt must show before the read blocks
    // A last line without a newline still counts as read.
    if (std::fgets(read_buffer, line_read_size, stdin) == nullptr) return -1;
  }
  return 0;
}

}  // namespace lisp
