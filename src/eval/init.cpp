/*
 * Starts a session by dropping buffered input and emptying the global environment, then binds the
 * constants, the functions and the special forms. Routine identifiers follow the order of first
 * registration, so moving a line can renumber routines.
 */
#include "eval/init.h"

#include "eval/builtins.h"
#include "eval/env.h"
#include "eval/eval.h"
#include "eval/special_operators.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "reader/input.h"

namespace lisp {

void init() {
  flush_read_buffer();
  top_env = nil;
  top_env = acons(make_symbol("nil"), nil, top_env);
  make_self_value_symbol("t", &t_sym);
  make_self_value_symbol("*func*", &func_sym);
  make_self_value_symbol("*sform*", &sform_sym);
  make_self_value_symbol("macro", &macro_sym);
  make_func("car", car, 1);
  make_func("cdr", cdr, 1);
  make_func("cons", cons, 2);
  make_func("eq", eq, 2);
  make_func("+", add, 2);
  make_func("-", subtract, 2);
  make_func("*", multiply, 2);
  make_func("/", divide, 2);
  // eq is already registered as a function, so = shares its identifier.
  make_func("=", eq, 2);
  make_func(">", gt, 2);
  make_func("assoc", assoc, 2);
  make_func("acons", acons, 3);
  make_func("list", list_f, -1);
  // Code 101 hands over one argument value, then the caller's environment.
  make_func("eval", eval, 101);
  make_special_sform(&quote_sym, "quote", quote_f);
  make_special_sform(&lambda_sym, "lambda", lambda_f);
  make_special_sform(&macro_sym, "macro", macro_f);
  make_sform("setq", setq);
  make_sform("cond", cond);
}

}  // namespace lisp
