#include "toplevel/repl.h"

#include <string>
#include <vector>

#include "base/error.h"
#include "base/host.h"
#include "base/interrupt.h"
#include "base/limits.h"
#include "eval/eval.h"
#include "eval/lookup.h"
#include "memory/cell.h"
#include "memory/store.h"
#include "printer/printer.h"
#include "reader/input.h"
#include "reader/place.h"
#include "reader/reader.h"

namespace lisp {

namespace {

void end_session() { exit_process(1); }

// Thrown when the person abandons the expression being read, caught by the
// loop, which then reads a new one.  No error: nothing is printed.
struct expression_abandoned {};

[[noreturn]] void abandon_expression() { throw expression_abandoned{}; }

void tell_unfinished_load(source_place began) {
  note_unfinished_load(began.file, began.line);
}

// The names bound in the global environment, for completion at a terminal.
// The walk is bounded by the pair store, although the environment only
// ever grows at its front and so has an end.
void global_names(std::vector<std::string>& names) {
  cell e = top_env;
  for (int n = 0; n < cons_store_size && is_pair(e); ++n, e = pair_of(e).cdr_e) {
    const cell binding = pair_of(e).car_e;
    if (is_pair(binding) && is_symbol(pair_of(binding).car_e)) {
      names.emplace_back(symbol_name(pair_of(binding).car_e));
    }
  }
}

}  // namespace

void repl() {
  set_end_of_input_handler(end_session);
  set_abandon_handler(abandon_expression);
  set_unfinished_load_handler(tell_unfinished_load);
  // Ctrl-C during a load stops the whole load: reading starts afresh.
  set_interrupt_handler(reset_input);
  set_bound_names(global_names);
  for (;;) {
    try {
      const cell value = eval(read_e(), nil);
      note_top_value(value);
      print_e(value);
    } catch (const lisp_error&) {
      error_print();
      const source_place at = expression_place();
      note_error_place(at.file, at.line);
    } catch (const expression_abandoned&) {
    }
  }
}

}  // namespace lisp
