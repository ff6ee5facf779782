#include "toplevel/repl.h"

#include "eval/eval.h"
#include "memory/cell.h"
#include "printer/printer.h"
#include "reader/reader.h"
#include "toplevel/error.h"

namespace lisp {

void repl() {
  for (;;) {
    try {
      print_e(eval(read_e(), nil));
    } catch (const lisp_error&) {
      error_print();
    }
  }
}

}  // namespace lisp
