// A fresh interpreter for every unit test: empty stores, no input, the
// start-up bindings made.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "memory/cell.h"

namespace lisp::testing {

class interpreter_test : public ::testing::Test {
 protected:
  void SetUp() override;
};

// The expression read from text, placed as the current line.  The text must
// end the expression (a newline or a closing parenthesis), so that nothing is
// read from the console.
cell read_text(const char* text);

// The printed form of the value of the expression in text, evaluated in env;
// for a recoverable error, "ERROR: " and its message.
std::string eval_text(const char* text, cell env = nil);

// The printed form of e.
std::string printed(cell e);

// Runs body and returns the recoverable error's message, or "no error".
template <typename F>
std::string error_of(F body) {
  try {
    body();
  } catch (const lisp_error&) {
    return error_message;
  }
  return "no error";
}

}  // namespace lisp::testing
