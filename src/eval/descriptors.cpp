/*
 * Builds the descriptors of built-ins from ordinary pairs and binds them globally, then turns a
 * function descriptor's code back into a callable routine, testing each part before it is used.
 */
#include "eval/descriptors.h"

#include "eval/lookup.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp {

void make_self_value_symbol(const char* name, cell* var) {
  const cell s = make_symbol(name);
  *var = s;
  bind_global(s, s);
}

void make_func(const char* name, routine func, int n_args, route fast) {
  const cell s = make_symbol(name);
  const cell code = cons(routine_id(func, routine_kind::function, fast),
                         make_number(n_args));
  bind_global(s, cons(func_sym, code));
}

namespace {

cell bind_sform(const char* name, routine2 func, route fast) {
  const cell s = make_symbol(name);
  // No arity code is stored: every special form is called with the same two cells, the unevaluated
  // argument list and env.
  const cell descriptor =
      cons(sform_sym, routine_id(func, routine_kind::special_form, fast));
  bind_global(s, descriptor);
  return s;
}

}  // namespace

void make_sform(const char* name, routine2 func, route fast) {
  bind_sform(name, func, fast);
}

void make_special_sform(cell* s, const char* name, routine2 func,
                        route fast) {
  *s = bind_sform(name, func, fast);
}

function_routine decode_function(cell code) {
  const function_routine none{nullptr, arity_0, route::general};
  if (!is_pair(code) || !is_number(pair_of(code).cdr_e)) return none;
  const int arity = number_value(pair_of(code).cdr_e);
  // Tested before the cast, so that only served codes become an arity_code.
  if (!is_served(arity)) return none;
  const auto served = static_cast<arity_code>(arity);
  const routine_entry* found =
      find_entry(pair_of(code).car_e, routine_kind::function);
  // The variant's index is the number of cells the routine takes. Code 101 hands over one value
  // and env, two cells, so it needs a routine2, index 2.
  if (found == nullptr ||
      static_cast<int>(found->fn.index()) != cells_taken(served)) {
    return none;
  }
  // Points into the entry found, not at a copy.
  return function_routine{&found->fn, served, found->fast};
}

}  // namespace lisp
