#include "reader/reader.h"

#include "base/error.h"
#include "base/stack_guard.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "printer/printer.h"
#include "reader/input.h"
#include "reader/place.h"

namespace lisp {

namespace {

// Reads the elements of a list after its "(".  Elements are joined at the
// end as they come, one new pair each.  A dotted tail becomes the rest of
// the last pair, so (x y . z) is the list of x and y ending in z.
cell read_list() {
  parenthesis_opened();
  list_end list;
  for (;;) {
    token_t* t = get_token();
    if (t->kind == ')') {
      parenthesis_closed();
      return list.first;
    }
    if (t->kind == '.') {
      if (list.first == nil) throw_error("Unexpected '.'");
      const cell tail = read_next(get_token());
      if (get_token()->kind != ')') {
        throw_error(") required after '%s'", sprint_e(tail));
      }
      set_new_cdr(list.last, tail);
      parenthesis_closed();
      return list.first;
    }
    list = add_at_end(list, read_next(t));
  }
}

}  // namespace

cell read_next(token_t* t) {
  stack_check();
  switch (t->kind) {
    case 'N':
      return make_number(t->number);
    case 'S':
      return make_symbol(t->name);
    case '\'': {
      const cell x = read_next(get_token());
      return cons(quote_sym, cons(x, nil));
    }
    case '(':
      return read_list();
    default:
      throw_error("Unexpected '%c'", t->kind);
  }
}

cell read_e() {
  const expression_reading reading;
  const cell e = read_next(get_token());
  flush_read_buffer();
  return e;
}

}  // namespace lisp
