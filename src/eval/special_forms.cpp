/*
 * Carries out the special forms on their unevaluated argument lists. setq and cond are thin
 * wrappers over assign and cond_choice, while lambda and macro share one builder that stores the
 * caller's environment in the object.
 */
#include "eval/special_forms.h"

#include "base/error.h"
#include "eval/eval.h"
#include "eval/lookup.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp {

cell quote_f(cell e, cell) { return car(e); }

cell setq(cell e, cell env) {
  const cell v = car(e);
  const cell s = car(cdr(e));
  if (!is_symbol(v)) throw_error("setq require symbol for 1'st argument");
  return assign(v, s, env);
}

cell assign(cell v, cell s, cell env) {
  // The binding is sought before s is evaluated, so an unbound name in a local environment raises
  // its error without running s.
  const cell binding = find_binding(v, env);
  if (binding != nil) {
    const cell value = eval(s, env);
    set_cdr(binding, value);
  } else if (env == nil) {
    const cell value = eval(s, nil);
    bind_global(v, value);  // top_env is read after the evaluation
  } else {
    throw_error("unbound variable: %s", symbol_name(v));
  }
  return v;
}

cell cond(cell e, cell env) {
  list_walk w(e);
  return eval(cond_choice(w, env), env);
}

// For (cond (nil 1) (t 2)) the first test gives nil, the walk moves on, and 2 is returned
// unevaluated with w still on its clause.
cell cond_choice(list_walk& w, cell env) {
  for (; !w.done(); w.next()) {
    const cell clause = w.element();
    if (eval(car(clause), env) != nil) return car(cdr(clause));
  }
  return nil;
}

namespace {

cell make_closure(cell tag, cell e, cell env) {
  const cell joined = concat2(e, cons(env, nil));
  return cons(tag, joined);
}

}  // namespace

cell lambda_f(cell e, cell env) { return make_closure(lambda_sym, e, env); }

cell macro_f(cell e, cell env) { return make_closure(macro_sym, e, env); }

}  // namespace lisp
