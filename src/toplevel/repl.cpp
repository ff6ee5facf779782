#include "toplevel/repl.h"

#include "base/error.h"
#include "base/exit.h"
#include "eval/eval.h"
#include "memory/cell.h"
#include "printer/printer.h"
#include "reader/input.h"
#include "reader/reader.h"

namespace lisp {

namespace {

void end_session() { exit_process(1); }

}  // namespace

void repl() {
  set_end_of_input_handler(end_session);
  for (;;) {
    try {
      print_e(eval(read_e(), nil));
    } catch (const lisp_error&) {
      error_print();
    }
  }
}

}  // namespace lisp
