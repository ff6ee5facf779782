#include "eval/eval.h"

#include "eval/env.h"
#include "eval/routine.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "printer/printer.h"
#include "toplevel/error.h"
#include "toplevel/stack_guard.h"

namespace lisp {

namespace {

[[noreturn]] void not_function(cell func) {
  throw_error("Not function %s", sprint_e(func));
}

cell symbol_value(cell s, cell env) {
  const cell binding = find_binding(s, env);
  if (binding == nil) throw_error("Undefined symbol '%s'", symbol_name(s));
  return pair_of(binding).cdr_e;
}

// eval for the operands of a form.  Most of them are numbers and symbols,
// which are worth their value here without a call of eval; only a nested
// form needs the call, and with it the stack check.
inline cell eval_operand(cell e, cell env) {
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) return symbol_value(e, env);
  return eval(e, env);
}

// The number of cells the routine of each arity code takes.
int routine_params(int code) {
  switch (code) {
    case 0: return 0;
    case -1: case 1: case 100: return 1;
    case 2: case 101: return 2;
    case 3: case 102: return 3;
    case 103: return 4;
    default: return -1;  // not a code that application serves
  }
}

template <typename R>
R routine_of(const routine& r) {
  return *std::get_if<R>(&r);
}

// Counts the elements of the argument list as list_len does, keeping the
// first three, so that one walk serves both the count check and the fetch.
int take_args(cell args, cell (&arg)[3]) {
  int n = 0;
  for (list_walk w(args); !w.done(); w.next()) {
    if (n < 3) arg[n] = w.element();
    ++n;
  }
  return n;
}

// Applies the function descriptor fbody, the value of the operator
// expression func.  The checks come in this order: the descriptor's form,
// the argument count, the arity code, the routine and its parameter count.
cell apply_function(cell func, cell fbody, cell args, cell env) {
  const cell code_pair = cdr(fbody);
  const cell id = car(code_pair);
  const cell arity = cdr(code_pair);
  if (!is_number(arity)) not_function(func);
  const int code = number_value(arity);
  cell arg[3] = {nil, nil, nil};
  if (code > 0) check_arg_count(func, code % 100, take_args(args, arg));
  const int params = routine_params(code);
  if (params < 0) not_function(func);
  const routine* r = find_routine(id, routine_kind::function);
  if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
  if (static_cast<int>(r->index()) != params) {
    throw_error("Arity %d does not fit %s", code, sprint_e(func));
  }

  // Arguments of fixed count are evaluated last to first.
  switch (code) {
    case -1:
      return routine_of<routine1>(*r)(eval_list(args, env));
    case 0:
      return routine_of<routine0>(*r)();
    case 1:
      return routine_of<routine1>(*r)(eval_operand(arg[0], env));
    case 2: {
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return routine_of<routine2>(*r)(v1, v2);
    }
    case 3: {
      const cell v3 = eval_operand(arg[2], env);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return routine_of<routine3>(*r)(v1, v2, v3);
    }
    case 100:
      return routine_of<routine1>(*r)(env);
    case 101:
      return routine_of<routine2>(*r)(eval_operand(arg[0], env), env);
    case 102: {
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return routine_of<routine3>(*r)(v1, v2, env);
    }
    default: {  // 103
      const cell v3 = eval_operand(arg[2], env);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return routine_of<routine4>(*r)(v1, v2, v3, env);
    }
  }
}

// The local environment of a closure or macro body: the bindings of the
// parameters, then the captured environment, then the caller's.
cell body_env(cell params, cell values, cell captured, cell env) {
  const cell bindings = concat2(pairlis(params, values), captured);
  return append2(bindings, env);
}

// Applies the closure or macro object fbody, the value of the operator
// expression func.  Its elements after the tag are the parameters, the
// body and the captured environment.
cell apply_closure(cell func, cell fbody, cell args, cell env) {
  const cell rest = cdr(fbody);
  const cell params = car(rest);
  const cell body = car(cdr(rest));
  const cell captured = car(cdr(cdr(rest)));
  check_arg_count(func, list_len(params), list_len(args));
  if (pair_of(fbody).car_e == lambda_sym) {
    const cell values = eval_list(args, env);
    return eval(body, body_env(params, values, captured, env));
  }
  const cell expansion = eval(body, body_env(params, args, captured, env));
  return eval(expansion, env);
}

}  // namespace

cell eval(cell e, cell env) {
  stack_check();
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) return symbol_value(e, env);
  if (!is_pair(e)) not_a_list(e);
  return apply(pair_of(e).car_e, pair_of(e).cdr_e, env);
}

cell apply(cell func, cell args, cell env) {
  const cell fbody = eval_operand(func, env);
  if (!is_pair(fbody)) not_function(func);
  const cell ftype = pair_of(fbody).car_e;

  if (ftype == func_sym) return apply_function(func, fbody, args, env);

  if (ftype == sform_sym) {
    const routine* r = find_routine(cdr(fbody), routine_kind::special_form);
    if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
    return routine_of<routine2>(*r)(args, env);
  }

  if (ftype == lambda_sym || ftype == macro_sym) {
    return apply_closure(func, fbody, args, env);
  }

  not_function(func);
}

cell eval_list(cell list, cell env) {
  cell result = nil;
  cell last = nil;
  for (list_walk w(list); !w.done(); w.next()) {
    const cell p = cons(eval(w.element(), env), nil);
    if (result == nil) {
      result = p;
    } else {
      set_cdr(last, p);
    }
    last = p;
  }
  return result;
}

void check_arg_count(cell f, int required, int arg_count) {
  if (arg_count != required) {
    throw_error("Wrong number of arguments '%s' requires %d, but %d",
                sprint_e(f), required, arg_count);
  }
}

}  // namespace lisp
