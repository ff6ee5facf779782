/*
 * Gives each test a newly started session, and takes expressions from text to printed result
 * through the interpreter's own reader, evaluator and printer.
 */
#include "fixture.h"

#include "host/native/stack.h"
#include "eval/eval.h"
#include "toplevel/session.h"
#include "memory/store.h"
#include "printer/printer.h"
#include "reader/input.h"
#include "reader/reader.h"

namespace lisp::testing {

void interpreter_test::SetUp() {
  // The stack limit is worked out for the calling thread, as tests do not go through
  // run_on_own_stack.
  stack_guard_init();
  // The reset must come first, as it would wipe the bindings that init makes.
  reset_interpreter();
  init();
}

cell read_text(const char* text) {
  set_read_buffer(text);
  return read_next(get_token());
}

std::string eval_text(const char* text, cell env) {
  try {
    return sprint_e(eval(read_text(text), env));
  } catch (const lisp_error&) {
    return std::string("ERROR: ") + error_message;
  }
}

std::string printed(cell e) { return sprint_e(e); }

}  // namespace lisp::testing
