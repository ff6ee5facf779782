#include "eval/env.h"

#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp {

cell top_env = nil;

cell find_binding(cell s, cell env) {
  const cell local = assoc(s, env);
  return local != nil ? local : assoc(s, top_env);
}

void make_self_value_symbol(const char* name, cell* var) {
  const cell s = make_symbol(name);
  *var = s;
  top_env = acons(s, s, top_env);
}

void make_func(const char* name, routine func, int n_args) {
  const cell s = make_symbol(name);
  const cell code = cons(routine_id(func, routine_kind::function),
                         make_number(n_args));
  const cell descriptor = cons(func_sym, code);
  top_env = acons(s, descriptor, top_env);
}

namespace {

cell bind_sform(const char* name, routine2 func) {
  const cell s = make_symbol(name);
  const cell descriptor =
      cons(sform_sym, routine_id(func, routine_kind::special_form));
  top_env = acons(s, descriptor, top_env);
  return s;
}

}  // namespace

void make_sform(const char* name, routine2 func) { bind_sform(name, func); }

void make_special_sform(cell* s, const char* name, routine2 func) {
  *s = bind_sform(name, func);
}

}  // namespace lisp
