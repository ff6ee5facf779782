#include "eval/descriptors.h"

#include "eval/lookup.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp {

namespace descriptor_detail {
function_routine known_functions[cons_store_size];
}  // namespace descriptor_detail

using descriptor_detail::known_functions;

void make_self_value_symbol(const char* name, cell* var) {
  const cell s = make_symbol(name);
  *var = s;
  bind_global(s, s);
}

void make_func(const char* name, routine func, int n_args) {
  const cell s = make_symbol(name);
  const cell code = cons(routine_id(func, routine_kind::function),
                         make_number(n_args));
  bind_global(s, cons(func_sym, code));
}

namespace {

cell bind_sform(const char* name, routine2 func) {
  const cell s = make_symbol(name);
  const cell descriptor =
      cons(sform_sym, routine_id(func, routine_kind::special_form));
  bind_global(s, descriptor);
  return s;
}

}  // namespace

void make_sform(const char* name, routine2 func) { bind_sform(name, func); }

void make_special_sform(cell* s, const char* name, routine2 func) {
  *s = bind_sform(name, func);
}

const function_routine& remember_function(cell code, const routine* fn,
                                          arity_code arity) {
  function_routine& f = known_functions[pair_index(code)];
  f = function_routine{fn, arity};
  return f;
}

void forget_functions() {
  for (function_routine& f : known_functions) f = function_routine{};
}

}  // namespace lisp
