/*
 * Turns a result into one report line and, on a mismatch, into the end of the process with status
 * 1. An assertion writes the label first and then compares; on success it returns so that the next
 * check can run. Lisp values are compared by their printed form and characters as one-character
 * strings, both through the string assertion.
 */
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "base/host.h"
#include "printer/printer.h"
#include "reader/input.h"
#include "reader/reader.h"
#include "selfcheck/selfcheck.h"

namespace lisp {

namespace {

// The start of a report line, " msg -- ", and the end of a passing one.
void write_label(const char* msg) {
  write_output(" ", 1);
  write_text(msg);
  write_output(" -- ", 4);
}

void write_ok() { write_output(" OK\n", 4); }

}  // namespace

void assert_str_eq(const char* expected, const char* value, const char* msg) {
  write_label(msg);
  if (std::strcmp(expected, value) == 0) {
    write_ok();
    return;
  }
  write_formatted(" NG value = %s, expected = %s\n", value, expected);
  exit_process(1);
}

void assert_int_eq(int expected, int value, const char* msg) {
  write_label(msg);
  if (expected == value) {
    write_ok();
    return;
  }
  write_formatted(" NG value = %d, expected = %d\n", value, expected);
  exit_process(1);
}

void assert_bool(int ok, const char* msg) {
  write_label(msg);
  if (ok != 0) {
    write_ok();
    return;
  }
  write_formatted(" NG\n");
  exit_process(1);
}

void assert_lisp_eq(const char* expected, cell value, const char* msg) {
  assert_str_eq(expected, sprint_e(value), msg);
}

void assert_char_eq(const char* expected, int value, const char* msg) {
  const char s[2] = {static_cast<char>(value), 0};
  assert_str_eq(expected, s, msg);
}

cell lisp_obj(const char* s) {
  char buff[lisp_obj_buffer_size];
  // Two bytes stay free for the newline and the terminating zero, so snprintf cannot cut the text.
  // The newline also ends a number or name that closes it.
  if (std::strlen(s) > sizeof buff - 2) throw_error("Text too long for lisp_obj");
  std::snprintf(buff, sizeof buff, "%s\n", s);
  set_read_buffer(buff);
  return read_next(get_token());
}

}  // namespace lisp
