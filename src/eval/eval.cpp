#include "eval/eval.h"

#include "base/error.h"
#include "base/interrupt.h"
#include "base/stack_guard.h"
#include "eval/builtins.h"
#include "eval/descriptors.h"
#include "eval/forms.h"
#include "eval/lookup.h"
#include "eval/routine.h"
#include "eval/special_forms.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "printer/printer.h"

namespace lisp {

namespace {

cell eval_pair(cell e, cell env);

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

// The argument count of a list that is not the one an application needs:
// the checked walk counts it and reports any fault in it.
[[gnu::noinline]] int count_args(cell args) {
  int n = 0;
  for (list_walk w(args); !w.done(); w.next()) ++n;
  return n;
}

// Checks that the argument list holds exactly `required` elements (at most
// three) and keeps them in arg; one walk serves both the count and the
// fetch.  A list that ends in nil after `required` pairs has no cycle, so
// the usual case needs no cycle count.
inline void take_args(cell func, cell args, int required, cell (&arg)[3]) {
  cell p = args;
  int n = 0;
  while (n < required && is_pair(p)) {
    arg[n++] = pair_of(p).car_e;
    p = pair_of(p).cdr_e;
  }
  if (n == required && p == nil) [[likely]] {
    return;
  }
  check_arg_count(func, required, count_args(args));
}

// Reports the function descriptor fbody, the value of the operator
// expression func, which names no routine to call.  The checks come in this
// order: the arity code, the argument count, then the routine and the
// number of cells it takes.
[[noreturn, gnu::noinline]] void bad_descriptor(cell func, cell fbody,
                                                cell args) {
  const cell code_pair = cdr(fbody);
  const cell id = car(code_pair);
  const cell arity = cdr(code_pair);
  if (!is_number(arity)) not_function(func);
  const int code = number_value(arity);
  // A code past the ones served still names a count, from which the
  // argument count is checked first.
  if (code > 0) check_arg_count(func, code % arity_env_0, list_len(args));
  if (!is_served(code)) not_function(func);
  if (find_routine(id, routine_kind::function) == nullptr) {
    throw_error("Unknown routine %s", sprint_e(func));
  }
  throw_error("Arity %d does not fit %s", code, sprint_e(func));
}

// Applies the function descriptor fbody, the value of the operator
// expression func.  Arguments of fixed count are evaluated last to first.
inline cell apply_function(cell func, cell fbody, cell args, cell env) {
  const function_routine f = decode_function(pair_of(fbody).cdr_e);
  if (f.fn == nullptr) [[unlikely]] {
    bad_descriptor(func, fbody, args);
  }
  const routine& fn = *f.fn;
  cell arg[3];
  switch (f.code) {
    case arity_list:
      return std::get<routine1>(fn)(eval_list(args, env));
    case arity_0:
      return std::get<routine0>(fn)();
    case arity_1: {
      take_args(func, args, 1, arg);
      return std::get<routine1>(fn)(eval_operand(arg[0], env));
    }
    case arity_2: {
      take_args(func, args, 2, arg);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return std::get<routine2>(fn)(v1, v2);
    }
    case arity_3: {
      take_args(func, args, 3, arg);
      const cell v3 = eval_operand(arg[2], env);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return std::get<routine3>(fn)(v1, v2, v3);
    }
    case arity_env_0: {
      take_args(func, args, 0, arg);
      return std::get<routine1>(fn)(env);
    }
    case arity_env_1: {
      take_args(func, args, 1, arg);
      return std::get<routine2>(fn)(eval_operand(arg[0], env), env);
    }
    case arity_env_2: {
      take_args(func, args, 2, arg);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return std::get<routine3>(fn)(v1, v2, env);
    }
    case arity_env_3: {
      take_args(func, args, 3, arg);
      const cell v3 = eval_operand(arg[2], env);
      const cell v2 = eval_operand(arg[1], env);
      const cell v1 = eval_operand(arg[0], env);
      return std::get<routine4>(fn)(v1, v2, v3, env);
    }
  }
  not_function(func);  // not reached: only served codes are decoded
}

// Applies the special-form descriptor fbody.
inline cell apply_special_form(cell func, cell fbody, cell args, cell env) {
  const routine* r =
      find_routine(pair_of(fbody).cdr_e, routine_kind::special_form);
  if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
  const routine2 form = std::get<routine2>(*r);
  // The common forms are called by name, so that they can be inlined.
  if (form == cond) return cond(args, env);
  if (form == setq) return setq(args, env);
  if (form == quote_f) return quote_f(args, env);
  return form(args, env);
}

// True when a and b are proper lists of the same, small length.  Lists that
// end in nil together have no cycle, so no cycle count is needed; the walk
// gives up after a few pairs, leaving long lists and faults to list_len.
inline bool same_length(cell a, cell b) {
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
  interrupt_check();
  const cell rest = pair_of(fbody).cdr_e;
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

// eval_list from the walk w on, appending the values to the list result,
// whose last pair is last.
cell eval_rest(list_walk& w, cell result, cell last, cell env) {
  for (; !w.done(); w.next()) {
    const cell p = cons(eval(w.element(), env), nil);
    if (result == nil) {
      result = p;
    } else {
      set_new_cdr(last, p);
    }
    last = p;
  }
  return result;
}

// The general application of fbody, the value of the operator expression
// func, to the argument list args.
cell apply_value(cell func, cell fbody, cell args, cell env) {
  if (!is_pair(fbody)) not_function(func);
  const cell ftype = pair_of(fbody).car_e;
  if (ftype == func_sym) return apply_function(func, fbody, args, env);
  if (ftype == sform_sym) return apply_special_form(func, fbody, args, env);
  if (ftype == lambda_sym || ftype == macro_sym) {
    return apply_closure(func, fbody, args, env);
  }
  not_function(func);
}

// The value of an element of a form whose class is known.
[[gnu::always_inline]] inline cell element_value(cell e, element_kind kind,
                                                 cell env) {
  switch (kind) {
    case element_kind::constant:
      return e;
    case element_kind::symbol:
      return symbol_value(e, env);
    case element_kind::form:
      return eval_pair(e, env);
    default:
      return eval(e, env);
  }
}

// cond up to its choice: the tests of the clauses in order, and the value
// expression of the first clause whose test is not nil; nil when there is
// none (whose value is nil too).
[[gnu::noinline]] cell chosen_value(cell clauses, cell env) {
  for (list_walk w(clauses); !w.done(); w.next()) {
    const cell clause = w.element();
    if (eval(car(clause), env) != nil) return car(cdr(clause));
  }
  return nil;
}

// chosen_value after the tests of the first one or two clauses of the list
// clauses: from the pair after the first, or, when second is a pair, after
// that one (the rest of the first pair as it was read before).
[[gnu::noinline]] cell choice_after(cell clauses, cell second, cell env) {
  list_walk w(clauses);
  if (second != nil) w.next_to(second);
  for (w.next(); !w.done(); w.next()) {
    const cell clause = w.element();
    if (eval(car(clause), env) != nil) return car(cdr(clause));
  }
  return nil;
}

// chosen_value for a cond form whose record holds its one or two clauses.
// The parts come from the record for as long as no watched rest changes
// (an evaluated test can change them); from then on the walk goes on as in
// chosen_value, reading the pairs as they are now.
cell recorded_choice(const form_record& r, cell clauses, cell env) {
  const clause_parts first = r.clause[0], second = r.clause[1];
  const element_kind test_kind = r.kind[0], second_test_kind = r.kind[2];
  const change_check check;
  if (element_value(first.test, test_kind, env) != nil) {
    if (!check.changed()) return first.value;
    return car(cdr(car(clauses)));
  }
  if (check.changed()) return choice_after(clauses, nil, env);
  const cell rest = pair_of(clauses).cdr_e;
  if (rest == nil) return nil;
  if (element_value(second.test, second_test_kind, env) != nil) {
    if (!check.changed()) return second.value;
    return car(cdr(car(rest)));
  }
  if (!check.changed()) return nil;
  return choice_after(clauses, rest, env);
}

// eval_list of the argument list args of a closure route, whose record r
// holds the classes of its `count` arguments (at most three).  The walk is
// eval_list's; its pairs are read without checks for as long as no watched
// rest has changed, and from then on as eval_list reads them.
[[gnu::noinline]] cell argument_values(const form_record& r, cell args,
                                       cell env) {
  const int count = r.count;
  const element_kind kinds[3] = {r.kind[0], r.kind[1], r.kind[2]};
  const change_check check;
  cell passed[3];
  cell result = nil;
  cell last = nil;
  cell p = args;
  for (int i = 0; i < count; ++i) {
    const cell q = cons(element_value(pair_of(p).car_e, kinds[i], env), nil);
    if (result == nil) {
      result = q;
    } else {
      set_new_cdr(last, q);
    }
    last = q;
    passed[i] = p;
    if (check.changed()) {
      list_walk w(args);
      for (int j = 1; j <= i; ++j) w.next_to(passed[j]);
      w.next();
      return eval_rest(w, result, last, env);
    }
    p = pair_of(p).cdr_e;
  }
  return result;
}

// The number of forms in tail position (the value that cond chooses, the
// body of a closure) evaluated in one frame before the next one takes a
// frame of its own.
constexpr int tail_depth = 64;

// The values of the first one, two or three arguments of the form whose
// record is r, the last evaluated first.  Each argument is read from the
// record before anything is evaluated, as the record may be out of date
// after an evaluation.
struct operand {
  cell e;
  element_kind kind;
};

inline operand operand_of(const form_record& r, int i) {
  return operand{r.call.arg[i], r.kind[i]};
}

inline cell value_of(operand o, cell env) {
  return element_value(o.e, o.kind, env);
}

inline cell first_value(const form_record& r, cell env) {
  return value_of(operand_of(r, 0), env);
}

struct values2 {
  cell v1, v2;
};

inline values2 two_values(const form_record& r, cell env) {
  const operand first = operand_of(r, 0);
  const cell v2 = value_of(operand_of(r, 1), env);
  return values2{value_of(first, env), v2};
}

struct values3 {
  cell v1, v2, v3;
};

inline values3 three_values(const form_record& r, cell env) {
  const operand first = operand_of(r, 0);
  const operand second = operand_of(r, 1);
  const cell v3 = value_of(operand_of(r, 2), env);
  const cell v2 = value_of(second, env);
  return values3{value_of(first, env), v2, v3};
}

// The value of the form e: its record's route when it has one for the
// operator's value, else the general application.  A form in tail position
// (the value that cond chooses, the body of a closure) is evaluated in the
// same frame, as the next form, up to a bound: an endless recursion still
// runs into the stack guard, a frame for every `tail_depth` steps.
[[gnu::always_inline]] inline cell eval_form(cell e, cell env) {
  for (int depth = 0;; ++depth) {
    // The operator and the argument list are taken before anything is
    // evaluated: the operator's evaluation may give the form another rest.
    const cell func = pair_of(e).car_e;
    const cell args = pair_of(e).cdr_e;
    form_record* r = &record_of(e);
    cell fbody;
    if (r->op_kind == element_kind::symbol) {
      fbody = symbol_value(func, env);
    } else {
      fbody = eval_operand(func, env);
      if (pair_of(e).cdr_e != args) [[unlikely]] {
        // The record is of the form as it is now; this application is of
        // the arguments as they were.
        return apply_value(func, fbody, args, env);
      }
      r = &record_of(e);  // the evaluation may have emptied the records
    }
    if (fbody != r->fbody) decide_route(*r, e, fbody);
    switch (r->how) {
      case route::call_1: {
        const routine1 fn = std::get<routine1>(*r->call.function);
        return fn(first_value(*r, env));
      }
      case route::call_2: {
        const routine2 fn = std::get<routine2>(*r->call.function);
        const auto [v1, v2] = two_values(*r, env);
        return fn(v1, v2);
      }
      case route::call_3: {
        const routine3 fn = std::get<routine3>(*r->call.function);
        const auto [v1, v2, v3] = three_values(*r, env);
        return fn(v1, v2, v3);
      }
      case route::call_env_1: {
        const routine2 fn = std::get<routine2>(*r->call.function);
        return fn(first_value(*r, env), env);
      }
      case route::call_env_2: {
        const routine3 fn = std::get<routine3>(*r->call.function);
        const auto [v1, v2] = two_values(*r, env);
        return fn(v1, v2, env);
      }
      case route::call_env_3: {
        const routine4 fn = std::get<routine4>(*r->call.function);
        const auto [v1, v2, v3] = three_values(*r, env);
        return fn(v1, v2, v3, env);
      }
      case route::call_list: {
        const routine1 fn = std::get<routine1>(*r->call.function);
        return fn(eval_list(args, env));
      }
      case route::add: {
        const auto [v1, v2] = two_values(*r, env);
        return add(v1, v2);
      }
      case route::subtract: {
        const auto [v1, v2] = two_values(*r, env);
        return subtract(v1, v2);
      }
      case route::multiply: {
        const auto [v1, v2] = two_values(*r, env);
        return multiply(v1, v2);
      }
      case route::greater: {
        const auto [v1, v2] = two_values(*r, env);
        return gt(v1, v2);
      }
      case route::same: {
        const auto [v1, v2] = two_values(*r, env);
        return eq(v1, v2);
      }
      case route::quote:
        return r->call.arg[0];
      case route::setq:
        return assign(r->call.arg[0], r->call.arg[1], env);
      case route::cond_clauses:
      case route::cond: {
        const cell value = r->how == route::cond
                               ? chosen_value(args, env)
                               : recorded_choice(*r, args, env);
        if (!is_pair(value) || depth == tail_depth) return eval(value, env);
        e = value;
        interrupt_check();
        continue;
      }
      case route::closure: {
        interrupt_check();
        const closure_parts c = r->closure;
        // Without parameters or a captured environment, the body's
        // environment is the caller's: eval_list and bind_params would
        // allocate nothing and give env.
        cell body_env = env;
        if (c.params == nil && c.captured == nil) {
          // nothing to bind
        } else if (c.captured == nil) {
          const change_check check;
          const cell values = argument_values(*r, args, env);
          // The parameter list is as decided unless a rest has changed.
          body_env = !check.changed()
                         ? bind_parameters(c.params, values, env)
                         : bind_params(c.params, values, nil, env);
        } else {
          const cell values = eval_list(args, env);
          body_env = bind_params(c.params, values, c.captured, env);
        }
        if (!is_pair(c.body) || depth == tail_depth) {
          return eval(c.body, body_env);
        }
        e = c.body;
        env = body_env;
        continue;
      }
      case route::general:
        break;
    }
    return apply_value(func, fbody, args, env);
  }
}

// The value of the pair e: the one frame of each level of nesting.
[[gnu::noinline]] cell eval_pair(cell e, cell env) {
  stack_check();
  const cell value = eval_form(e, env);
  // Keeping this frame makes every level of nesting use stack that the
  // guard can see.
  keep_frame();
  return value;
}

}  // namespace

cell eval(cell e, cell env) {
  if (is_pair(e)) return eval_pair(e, env);
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) return symbol_value(e, env);
  not_a_list(e);
}

cell apply(cell func, cell args, cell env) {
  return apply_value(func, eval_operand(func, env), args, env);
}

cell eval_list(cell list, cell env) {
  list_walk w(list);
  return eval_rest(w, nil, nil, env);
}

void check_arg_count(cell f, int required, int arg_count) {
  if (arg_count != required) {
    throw_error("Wrong number of arguments '%s' requires %d, but %d",
                sprint_e(f), required, arg_count);
  }
}

}  // namespace lisp
