#include "eval/eval.h"

#include "eval/env.h"
#include "eval/routine.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "printer/printer.h"
#include "toplevel/error.h"
#include "toplevel/interrupt.h"
#include "toplevel/stack_guard.h"

namespace lisp {

namespace {

cell second(cell list) { return car(cdr(list)); }
cell third(cell list) { return car(cdr(cdr(list))); }
cell fourth(cell list) { return car(cdr(cdr(cdr(list)))); }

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

// Applies the function descriptor fbody, the value of the operator
// expression func.
cell apply_function(cell func, cell fbody, cell args, cell env) {
  const cell code_pair = cdr(fbody);
  const cell id = car(code_pair);
  const cell arity = cdr(code_pair);
  if (!is_number(arity)) throw_error("Not function %s", sprint_e(func));
  const int code = number_value(arity);
  if (code > 0) check_arg_count(func, code % 100, list_len(args));
  const int params = routine_params(code);
  if (params < 0) throw_error("Not function %s", sprint_e(func));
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
      return routine_of<routine1>(*r)(eval(car(args), env));
    case 2: {
      const cell v2 = eval(second(args), env);
      const cell v1 = eval(car(args), env);
      return routine_of<routine2>(*r)(v1, v2);
    }
    case 3: {
      const cell v3 = eval(third(args), env);
      const cell v2 = eval(second(args), env);
      const cell v1 = eval(car(args), env);
      return routine_of<routine3>(*r)(v1, v2, v3);
    }
    case 100:
      return routine_of<routine1>(*r)(env);
    case 101:
      return routine_of<routine2>(*r)(eval(car(args), env), env);
    case 102: {
      const cell v2 = eval(second(args), env);
      const cell v1 = eval(car(args), env);
      return routine_of<routine3>(*r)(v1, v2, env);
    }
    default: {  // 103
      const cell v3 = eval(third(args), env);
      const cell v2 = eval(second(args), env);
      const cell v1 = eval(car(args), env);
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

}  // namespace

cell eval(cell e, cell env) {
  stack_check();
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) {
    const cell binding = find_binding(e, env);
    if (binding == nil) throw_error("Undefined symbol '%s'", symbol_name(e));
    return pair_of(binding).cdr_e;
  }
  interrupt_check();  // any long evaluation passes here again and again
  // Every application passes through here, so keeping this frame makes
  // every level of nesting use stack that the guard can see.
  const cell value = apply(car(e), cdr(e), env);
  keep_frame();
  return value;
}

cell apply(cell func, cell args, cell env) {
  const cell fbody = eval(func, env);
  if (!is_pair(fbody)) throw_error("Not function %s", sprint_e(func));
  const cell ftype = pair_of(fbody).car_e;

  if (ftype == func_sym) return apply_function(func, fbody, args, env);

  if (ftype == sform_sym) {
    const routine* r = find_routine(cdr(fbody), routine_kind::special_form);
    if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
    return routine_of<routine2>(*r)(args, env);
  }

  if (ftype == lambda_sym || ftype == macro_sym) {
    const cell params = second(fbody);
    const cell body = third(fbody);
    const cell captured = fourth(fbody);
    const int required = list_len(params);  // before args, whose walk may fail too
    check_arg_count(func, required, list_len(args));
    if (ftype == lambda_sym) {
      const cell values = eval_list(args, env);
      return eval(body, body_env(params, values, captured, env));
    }
    const cell expansion = eval(body, body_env(params, args, captured, env));
    return eval(expansion, env);
  }

  throw_error("Not function %s", sprint_e(func));
}

cell eval_list(cell list, cell env) {
  cell result = nil;
  cell last = nil;
  for (list_walk w(list); !w.done(); w.next()) {
    const cell p = cons(eval(w.element(), env), nil);
    if (result == nil) {
      result = p;
    } else {
      pair_of(last).cdr_e = p;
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
