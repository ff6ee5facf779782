#include "eval/eval.h"

#include "base/error.h"
#include "base/interrupt.h"
#include "base/stack_guard.h"
#include "eval/lookup.h"
#include "eval/routine.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "printer/printer.h"

namespace lisp {

namespace {

[[noreturn]] void not_function(cell func) {
  throw_error("Not function %s", sprint_e(func));
}

// eval for the operands of a form.  Most of them are numbers and symbols,
// which are worth their value here without a call of eval; only a nested
// form needs the call, and with it the stack check.
inline cell eval_operand(cell e, cell env) {
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) return symbol_value(e, env);
  return eval(e, env);
}

// The function routine that the identifier id names, for a descriptor of
// the arity code `code`: "Unknown routine" when there is none, "Arity %d does
// not fit" when it takes another number of cells than the code passes.
template <arity_code code>
routine_of<code> routine_for(cell func, cell id) {
  const routine* r = find_routine(id, routine_kind::function);
  if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
  const auto* fn = std::get_if<routine_of<code>>(r);
  if (fn == nullptr) {
    throw_error("Arity %d does not fit %s", static_cast<int>(code),
                sprint_e(func));
  }
  return *fn;
}

// Checks that the argument list holds exactly `required` elements (at most
// three) and keeps them in arg; one walk serves both the count and the
// fetch.  A list that ends in nil after `required` pairs has no cycle, so
// the usual case needs no cycle count; any other list is counted by the
// checked walk, which also reports a fault in it.
void take_args(cell func, cell args, int required, cell (&arg)[3]) {
  cell p = args;
  int n = 0;
  while (n < required && is_pair(p)) {
    arg[n++] = pair_of(p).car_e;
    p = pair_of(p).cdr_e;
  }
  if (n == required && p == nil) return;
  n = 0;
  for (list_walk w(args); !w.done(); w.next()) ++n;
  check_arg_count(func, required, n);
}

// Applies the function descriptor fbody, the value of the operator
// expression func.  For each arity code the checks come in this order: the
// argument count, then the routine and the number of cells it takes.
// Arguments of fixed count are evaluated last to first.
cell apply_function(cell func, cell fbody, cell args, cell env) {
  const cell code_pair = cdr(fbody);
  const cell id = car(code_pair);
  const cell arity = cdr(code_pair);
  if (!is_number(arity)) not_function(func);
  const int code = number_value(arity);
  cell arg[3];
  switch (code) {
    case arity_list:
      return routine_for<arity_list>(func, id)(eval_list(args, env));
    case arity_0:
      return routine_for<arity_0>(func, id)();
    case arity_1: {
      take_args(func, args, 1, arg);
      const auto fn = routine_for<arity_1>(func, id);
      return fn(eval_operand(arg[0], env));
    }
    case arity_2: {
      take_args(func, args, 2, arg);
      const auto fn = routine_for<arity_2>(func, id);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return fn(v1, v2);
    }
    case arity_3: {
      take_args(func, args, 3, arg);
      const auto fn = routine_for<arity_3>(func, id);
      const cell v3 = eval_operand(arg[2], env);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return fn(v1, v2, v3);
    }
    case arity_env_0: {
      take_args(func, args, 0, arg);
      return routine_for<arity_env_0>(func, id)(env);
    }
    case arity_env_1: {
      take_args(func, args, 1, arg);
      const auto fn = routine_for<arity_env_1>(func, id);
      return fn(eval_operand(arg[0], env), env);
    }
    case arity_env_2: {
      take_args(func, args, 2, arg);
      const auto fn = routine_for<arity_env_2>(func, id);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return fn(v1, v2, env);
    }
    case arity_env_3: {
      take_args(func, args, 3, arg);
      const auto fn = routine_for<arity_env_3>(func, id);
      const cell v3 = eval_operand(arg[2], env);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return fn(v1, v2, v3, env);
    }
    default:  // not a code that application serves
      // A code past the ones served still names a count, from which the
      // argument count is checked first.
      if (code > 0) check_arg_count(func, code % arity_env_0, list_len(args));
      not_function(func);
  }
}

// True when a and b are proper lists of the same, small length.  Lists that
// end in nil together have no cycle, so no cycle count is needed; the walk
// gives up after a few pairs, leaving long lists and faults to list_len.
bool same_length(cell a, cell b) {
  for (int n = 0; n < 8; ++n) {
    if (a == nil || b == nil) return a == b;
    if (!is_pair(a) || !is_pair(b)) return false;
    a = pair_of(a).cdr_e;
    b = pair_of(b).cdr_e;
  }
  return false;
}

// Applies the closure or macro object fbody, the value of the operator
// expression func.  Its elements after the tag are the parameters, the
// body and the captured environment.
cell apply_closure(cell func, cell fbody, cell args, cell env) {
  const cell rest = cdr(fbody);
  const cell params = car(rest);
  const cell body = car(cdr(rest));
  const cell captured = car(cdr(cdr(rest)));
  if (!same_length(params, args)) {
    const int required = list_len(params);  // before args, whose walk may fail too
    check_arg_count(func, required, list_len(args));
  }
  if (pair_of(fbody).car_e == lambda_sym) {
    const cell values = eval_list(args, env);
    return eval(body, bind_params(params, values, captured, env));
  }
  const cell expansion = eval(body, bind_params(params, args, captured, env));
  return eval(expansion, env);
}

}  // namespace

cell eval(cell e, cell env) {
  stack_check();
  if (is_pair(e)) {
    interrupt_check();  // any long evaluation passes here again and again
    // Every application passes through here, so keeping this frame makes
    // every level of nesting use stack that the guard can see.
    const cell value = apply(pair_of(e).car_e, pair_of(e).cdr_e, env);
    keep_frame();
    return value;
  }
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) return symbol_value(e, env);
  not_a_list(e);
}

cell apply(cell func, cell args, cell env) {
  const cell fbody = eval_operand(func, env);
  if (!is_pair(fbody)) not_function(func);
  const cell ftype = pair_of(fbody).car_e;

  if (ftype == func_sym) return apply_function(func, fbody, args, env);

  if (ftype == sform_sym) {
    const routine* r = find_routine(cdr(fbody), routine_kind::special_form);
    if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
    return std::get<routine2>(*r)(args, env);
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
