#include "printer/printer.h"

#include <cstring>

#include "base/host.h"
#include "base/stack_guard.h"
#include "memory/store.h"

namespace lisp {

char print_buffer[print_buffer_size];

namespace {

constexpr std::size_t text_max = print_buffer_size - 1;

// A text being built, with its length kept at hand.
struct text {
  char* buff;
  std::size_t length;

  bool full() const { return length >= text_max; }

  void append(const char* s) {
    while (*s != 0 && length < text_max) buff[length++] = *s++;
    buff[length] = 0;
  }
};

void render(text& t, cell e) {
  if (t.length >= print_guard) return;
  stack_check();  // an error message made at the deepest point prints too
  if (!is_pair(e)) {
    char scratch[print_scratch_size];
    t.append(atom_text(e, scratch));
    return;
  }
  t.append("(");
  for (cell p = e;;) {
    render(t, pair_of(p).car_e);  // recursion only into first elements
    const cell tail = pair_of(p).cdr_e;
    if (tail == nil) break;
    if (!is_pair(tail)) {  // a number, a symbol or a word of no class
      t.append(".");
      render(t, tail);
      break;
    }
    // Once full the text cannot change, so a long or circular chain of
    // pairs ends here with the same text it would have had.
    if (t.full()) return;
    t.append(" ");
    p = tail;
  }
  t.append(")");
}

}  // namespace

void sprint_next(char* buff, cell e) {
  text t{buff, std::strlen(buff)};
  render(t, e);
}

char* sprint_e(cell e) {
  print_buffer[0] = 0;
  sprint_next(print_buffer, e);
  return print_buffer;
}

void print_e(cell e) {
  // The line in one write: the newline takes the place of the text's NUL,
  // which the buffer always has room for, and is put back after.
  char* const line = sprint_e(e);
  const std::size_t n = std::strlen(line);
  line[n] = '\n';
  write_output(line, n + 1);
  line[n] = 0;
}

}  // namespace lisp
