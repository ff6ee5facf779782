#include "eval/eval.h"

#include <cstring>

#include "base/error.h"
#include "base/interrupt.h"
#include "base/limits.h"
#include "base/stack_guard.h"
#include "eval/builtins.h"
#include "eval/descriptors.h"
#include "eval/events.h"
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
cell eval_pair_listening(cell e, cell env);

// eval in the instance of the evaluator that listening says.
template <bool listening>
cell eval_in(cell e, cell env);
template <bool listening>
cell eval_values(cell list, cell env);

[[noreturn]] void not_function(cell func) {
  throw_error("Not function %s", sprint_e(func));
}

// ---------------------------------------------------------------------------
// Listening
//
// While a listener is set (eval/events.h), an evaluation takes the
// listening instance of the evaluator below, `listening` true: every form
// goes the general application's way, which gives the same values as the
// routes, and each step is told to the listener.  The other instance, the
// one of every evaluation while nobody listens, has no trace of it: the
// choice is made once, where an evaluation comes in through `eval`.

// The number of forms in tail position (the value that cond chooses, the
// body of a closure, the expansion of a macro) evaluated in one frame
// before the next one takes a frame of its own (base/limits.h).
constexpr int tail_depth = tail_forms_per_frame;

// The same bound for the listening evaluator, whose frame keeps the forms
// it entered: small, so that its frame stays small wherever it runs.
constexpr int listening_tail_depth = 64;

// The forms entered in one frame of the listening evaluator: the form it
// was called for and those in tail position after it, whose values are all
// the value of the last.
struct entered_forms {
  cell form[listening_tail_depth + 1];
  int count = 0;
};

int listening_depth = 0;  // the evaluations in progress, while listening
bool error_told = false;  // the error unwinding now has been told

inline void tell(eval_event_kind kind, cell form, cell value, cell symbol = nil,
                 int index = 0) {
  eval_event event;
  event.kind = kind;
  event.form = form;
  event.value = value;
  event.symbol = symbol;
  event.index = index;
  event.depth = listening_depth;
  eval_events(event);
}

// How an instance of the evaluator evaluates elements: the fast way, which
// tries a form's leaf path first (see form_value); the plain way, which
// does not, where the elements are rarely leaves; the way of a leaf record,
// whose elements are constants and symbols; or listening.
enum class mode { fast, plain, leaf, listening };

inline cell form_value(cell e, cell env);

// The value of the element e of a form, whose class is kind: a constant is
// its own value, a symbol that of its binding, a form its application
// (through its leaf path first in the fast mode).  The one way every
// element of a form is evaluated.
template <mode m = mode::fast>
[[gnu::always_inline]] inline cell element_value(cell e, element_kind kind,
                                                 cell env) {
  if constexpr (m == mode::leaf) {
    return kind == element_kind::constant ? e : symbol_value(e, env);
  }
  switch (kind) {
    case element_kind::constant:
      return e;
    case element_kind::symbol:
      return symbol_value(e, env);
    case element_kind::form:
      if constexpr (m == mode::listening) return eval_in<true>(e, env);
      if constexpr (m == mode::fast) return form_value(e, env);
      return eval_pair(e, env);
    case element_kind::other:
      break;
  }
  not_a_list(e);  // a word of no class
}

// element_value of an element whose class is not known yet.
template <mode m = mode::fast>
[[gnu::always_inline]] inline cell eval_operand(cell e, cell env) {
  return element_value<m>(e, kind_of(e), env);
}

// ---------------------------------------------------------------------------
// Built-in functions

// Calls the routine fn with the values of its n arguments, value(i) for
// argument i, and after them with env where fn takes one cell more (the
// codes from 100 up).  The last argument is evaluated first.
template <int n, typename value_of_argument>
[[gnu::always_inline]] inline cell invoke(const routine& fn, cell env,
                                          value_of_argument value) {
  cell v0 = nil, v1 = nil, v2 = nil;
  if constexpr (n >= 3) v2 = value(2);
  if constexpr (n >= 2) v1 = value(1);
  if constexpr (n >= 1) v0 = value(0);
  // The cells handed over: the values, then env.
  const cell c0 = n == 0 ? env : v0;
  const cell c1 = n == 1 ? env : v1;
  const cell c2 = n == 2 ? env : v2;
  switch (fn.index()) {
    case 0:
      return std::get<routine0>(fn)();
    case 1:
      return std::get<routine1>(fn)(c0);
    case 2:
      return std::get<routine2>(fn)(c0, c1);
    case 3:
      return std::get<routine3>(fn)(c0, c1, c2);
    default:
      return std::get<routine4>(fn)(c0, c1, c2, env);
  }
}

// invoke for a count known only when the program runs, at most three.
template <typename value_of_argument>
[[gnu::always_inline]] inline cell invoke(const routine& fn, int n, cell env,
                                          value_of_argument value) {
  switch (n) {
    case 0:
      return invoke<0>(fn, env, value);
    case 1:
      return invoke<1>(fn, env, value);
    case 2:
      return invoke<2>(fn, env, value);
    default:
      return invoke<3>(fn, env, value);
  }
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
// expression func: the count checked before any argument is evaluated.
template <bool listening>
cell apply_function(cell func, cell fbody, cell args, cell env) {
  const function_routine f = decode_function(pair_of(fbody).cdr_e);
  if (f.fn == nullptr) [[unlikely]] {
    bad_descriptor(func, fbody, args);
  }
  if (f.code == arity_list) {
    return std::get<routine1>(*f.fn)(eval_values<listening>(args, env));
  }
  const int n = values_taken(f.code);
  cell arg[3] = {};
  // Code 0 ignores any arguments given.
  if (f.code != arity_0) take_args(func, args, n, arg);
  return invoke(*f.fn, n, env, [&](int i) {
    constexpr mode m = listening ? mode::listening : mode::fast;
    const cell value = eval_operand<m>(arg[i], env);
    if constexpr (listening) {
      tell(eval_event_kind::argument_value, arg[i], value, nil, i);
    }
    return value;
  });
}

// The classes of a record's arguments (or of its clauses' parts), in one
// word, so that a route's work out of line is handed them by value.
struct element_kinds {
  element_kind of[4];
};

inline element_kinds kinds_of(const form_record& r) {
  element_kinds kinds;
  std::memcpy(&kinds, r.kind, sizeof kinds);
  return kinds;
}

// The call route's call of the routine fn with its arguments, at most
// three from arg0 on, of the classes kinds, whose fourth holds their count
// (which a call's record leaves free): six words, all in registers.  Out of
// the frame of the form, which stays small.
[[gnu::noinline]] cell call_routine(const routine* fn, cell arg0, cell arg1,
                                    cell arg2, element_kinds kinds, cell env) {
  const cell arg[3] = {arg0, arg1, arg2};
  const int n = static_cast<int>(kinds.of[3]);  // the count, put there
  return invoke(*fn, n, env, [&](int i) {
    return element_value<mode::plain>(arg[i], kinds.of[i], env);
  });
}

// ---------------------------------------------------------------------------
// Special forms

// Applies the special-form descriptor fbody.
cell apply_special_form(cell func, cell fbody, cell args, cell env) {
  const routine* r =
      find_routine(pair_of(fbody).cdr_e, routine_kind::special_form);
  if (r == nullptr) throw_error("Unknown routine %s", sprint_e(func));
  return std::get<routine2>(*r)(args, env);
}

// cond_choice over the whole clause list, out of the frame of the form.
[[gnu::noinline]] cell choice_of(cell clauses, cell env) {
  list_walk w(clauses);
  return cond_choice(w, env);
}

// cond_choice after the tests of the first one or two clauses of the list
// clauses: from the pair after the first, or, when second is a pair, after
// that one (the rest of the first pair as it was read before).
[[gnu::noinline]] cell choice_after(cell clauses, cell second, cell env) {
  list_walk w(clauses);
  if (second != nil) w.next_to(second);
  w.next();
  return cond_choice(w, env);
}

// cond_choice for a cond form whose record holds its first one or two
// clauses.
// The parts come from the record for as long as no watched rest changes
// (an evaluated test can change them); from then on the walk goes on as in
// cond_choice, from the pairs as they are now.
//
// The parts come by value: those of the executor's copy of the record.
[[gnu::always_inline]] inline cell recorded_choice(
    cell first_test, cell first_value, cell second_test, cell second_value,
    element_kinds kinds, cell clauses, cell env) {
  const clause_parts first{first_test, first_value};
  const clause_parts second{second_test, second_value};
  const element_kind test_kind = kinds.of[0], second_test_kind = kinds.of[2];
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
  if (!check.changed()) {
    const cell third = pair_of(rest).cdr_e;
    if (third == nil) return nil;
    // A third clause whose test is a symbol, as t, chosen here: a symbol's
    // value changes nothing, so when it is nil the walk below may take it
    // again.  A clause list that comes back to a pair already met is the
    // walk's to report.
    if (is_pair(third) && third != clauses && third != rest) {
      const cell clause = pair_of(third).car_e;
      if (is_pair(clause) && is_symbol(pair_of(clause).car_e) &&
          symbol_value(pair_of(clause).car_e, env) != nil) {
        return car(cdr(clause));
      }
    }
  }
  return choice_after(clauses, rest, env);  // the clauses after the two
}

// ---------------------------------------------------------------------------
// Closures and macro objects

// eval_list from the walk w on, adding the values to the end of values.
// Listening, each value is told as the argument of index i on.
template <bool listening = false>
cell eval_rest(list_walk& w, list_end values, cell env, int i = 0) {
  for (; !w.done(); w.next(), ++i) {
    const cell value = eval_in<listening>(w.element(), env);
    if constexpr (listening) {
      tell(eval_event_kind::argument_value, w.element(), value, nil, i);
    }
    values = add_at_end(values, value);
  }
  return values.first;
}

// eval_list in the instance that listening says.
template <bool listening>
cell eval_values(cell list, cell env) {
  list_walk w(list);
  return eval_rest<listening>(w, list_end{}, env);
}

// Tells the bindings that bind_params made of params to values, which took
// the pairs from pairs_before on: three each, and the copy of a captured
// environment with the first.
void tell_bindings(cell params, cell values, int pairs_before) {
  int pairs = cons_pt - pairs_before;
  const int n = list_len(params);
  for (list_walk w(params); !w.done(); w.next()) {
    const int taken = pairs - 3 * (n - 1);
    tell(eval_event_kind::binding_made, nil, car(values), w.element(),
         pairs == 0 ? 0 : taken);
    pairs -= taken;
    values = cdr(values);
  }
}

// The environment of the body of the closure route, applied to the argument
// list args: eval_list of args, bound as bind_params binds.  The closure's
// parameters and captured environment, the number of arguments `count` (at
// most three, as many as the parameters) and their classes come by value,
// from the executor's copy of the record.  The walk is eval_list's; its
// pairs are read without checks for as long as no watched rest has changed,
// and from then on as eval_list reads them.
[[gnu::noinline]] cell bind_arguments(cell params, cell captured, int count,
                                      element_kinds kinds, cell args,
                                      cell env) {
  const change_check check;
  cell passed[3];
  list_end values;
  cell p = args;
  for (int i = 0; i < count; ++i) {
    values = add_at_end(values, element_value(pair_of(p).car_e, kinds.of[i],
                                              env));
    passed[i] = p;
    if (check.changed()) {
      list_walk w(args);
      for (int j = 1; j <= i; ++j) w.next_to(passed[j]);
      w.next();
      return bind_params(params, eval_rest(w, values, env), captured, env);
    }
    p = pair_of(p).cdr_e;
  }
  if (captured != nil) return bind_params(params, values.first, captured, env);
  // The parameter list is watched, so it is still the proper list of
  // `count` elements the route was decided for, as is the list of values.
  return bind_short(params, count, values.first, env);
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

// A body and the environment it is evaluated in.
struct body_call {
  cell body;
  cell env;
};

// The application of the closure or macro object fbody, the value of the
// operator expression func, up to its body: the count checked, then the
// arguments (a closure's evaluated first to last) bound to the parameters
// in front of the captured environment and env.  Its elements after the
// tag are the parameters, the body and the captured environment.
template <bool listening = false>
body_call enter_body(cell func, cell fbody, cell args, cell env) {
  const cell rest = pair_of(fbody).cdr_e;
  const cell params = car(rest);
  const cell body = car(cdr(rest));
  const cell captured = car(cdr(cdr(rest)));
  if (!same_length(params, args)) {
    // params first: the walk of args may fail too.
    const int required = list_len(params);
    check_arg_count(func, required, list_len(args));
  }
  const cell values = pair_of(fbody).car_e == lambda_sym
                          ? eval_values<listening>(args, env)
                          : args;
  const int pairs_before = cons_pt;
  const body_call b{body, bind_params(params, values, captured, env)};
  if constexpr (listening) tell_bindings(params, values, pairs_before);
  return b;
}

inline bool is_closure_or_macro(cell fbody) {
  if (!is_pair(fbody)) return false;
  const cell tag = pair_of(fbody).car_e;
  return tag == lambda_sym || tag == macro_sym;
}

// What the general application of the closure or macro object fbody goes
// on with: a closure's body in its environment, or a macro's expansion in
// the caller's env.  Out of the frame of the form, which stays small.
// Listening, e is the form applied, whose macro expansion is told.
template <bool listening>
[[gnu::noinline]] body_call next_of_body(cell func, cell fbody, cell args,
                                         cell env, cell e) {
  interrupt_check();
  const body_call b = enter_body<listening>(func, fbody, args, env);
  if (pair_of(fbody).car_e == lambda_sym) return b;
  const cell expansion = eval_in<listening>(b.body, b.env);
  if constexpr (listening) {
    tell(eval_event_kind::macro_expanded, e, expansion);
  }
  return body_call{expansion, env};
}

// ---------------------------------------------------------------------------
// Application

// The general application of fbody, the value of the operator expression
// func, to the argument list args.
template <bool listening = false>
cell apply_value(cell func, cell fbody, cell args, cell env) {
  if (!is_pair(fbody)) not_function(func);
  const cell ftype = pair_of(fbody).car_e;
  if (ftype == func_sym) {
    return apply_function<listening>(func, fbody, args, env);
  }
  if (ftype == sform_sym) return apply_special_form(func, fbody, args, env);
  if (!is_closure_or_macro(fbody)) not_function(func);
  interrupt_check();
  const body_call b = enter_body<listening>(func, fbody, args, env);
  const cell value = eval_in<listening>(b.body, b.env);
  return ftype == lambda_sym ? value : eval_in<listening>(value, env);
}

// The special form that fbody, a special-form descriptor, names, or null.
routine2 special_form_of(cell fbody) {
  if (!is_pair(fbody) || pair_of(fbody).car_e != sform_sym) return nullptr;
  const routine* r =
      find_routine(pair_of(fbody).cdr_e, routine_kind::special_form);
  return r == nullptr ? nullptr : std::get<routine2>(*r);
}

// cond_choice for the cond form e of the clause list clauses, listening:
// the clause chosen is told with its position.
cell listening_choice(cell e, cell clauses, cell env) {
  int i = 0;
  for (list_walk w(clauses); !w.done(); w.next(), ++i) {
    const cell clause = w.element();
    if (eval_in<true>(car(clause), env) != nil) {
      tell(eval_event_kind::clause_chosen, e, clause, nil, i);
      return car(cdr(clause));
    }
  }
  return nil;
}

// ---------------------------------------------------------------------------
// The executor

// The general application of fbody, the value of the operator func of the
// form e, to the argument list args, for the executor: true with the value
// in out, or false with the form in tail position in out and its
// environment in env.  Listening, what the routes would do for cond,
// lambda and macro is done here, and told.
template <bool listening>
[[gnu::always_inline]] inline bool apply_general(cell e, cell func, cell fbody,
                                                 cell args, cell& env,
                                                 cell& out) {
  if constexpr (listening) {
    if (const routine2 form = special_form_of(fbody); form == cond) {
      out = listening_choice(e, args, env);
      return false;
    } else if (form == lambda_f || form == macro_f) {
      out = apply_value(func, fbody, args, env);
      tell(eval_event_kind::closure_made, e, out);
      return true;
    }
  }
  if (!is_closure_or_macro(fbody)) {
    out = apply_value<listening>(func, fbody, args, env);
    return true;
  }
  const body_call b = next_of_body<listening>(func, fbody, args, env, e);
  out = b.body;
  env = b.env;
  return false;
}

// The instances of the executor: the one of every form, the leaf path's
// (see form_value), and the listening one.
enum class instance { form, leaf, listening };

// What the leaf instance of the executor does with a route that no leaf
// record holds: the evaluation of the form e.
inline bool not_a_leaf(cell e, cell env, cell& out) {
  out = eval_pair(e, env);
  return true;
}

// The routine of the route how, of class in_place, on the values a and b:
// a direct call for each such route of the list (routes.h).
template <route how>
[[gnu::always_inline]] inline cell compute(cell a, cell b) {
  if constexpr (in_place_routine(how) != nullptr) {
    return in_place_routine(how)(a, b);
  } else {
    __builtin_unreachable();  // the executor computes only those
  }
}

[[gnu::always_inline]] inline cell compute_in_place(route how, cell a,
                                                    cell b) {
  switch (how) {
#define LISP_ROUTE_COMPUTED(name, class_name, routine) \
  case route::name:                                     \
    return compute<route::name>(a, b);
    LISP_ROUTES(LISP_ROUTE_COMPUTED)
#undef LISP_ROUTE_COMPUTED
  }
  __builtin_unreachable();
}

// A route of class in_place: its routine computed here on the values of
// the two arguments, the second evaluated first.
template <mode m>
[[gnu::always_inline]] inline cell in_place(route how, cell first,
                                            cell second, element_kinds kinds,
                                            cell env) {
  const cell v2 = element_value<m>(second, kinds.of[1], env);
  return compute_in_place(how, element_value<m>(first, kinds.of[0], env), v2);
}

// A route of class call: the routine called with the values of its count
// arguments, one of them computed here, more out of line.
template <mode m>
[[gnu::always_inline]] inline cell call(const routine* fn, int count,
                                        cell arg0, cell arg1, cell arg2,
                                        element_kinds kinds, cell env) {
  if (count == 1) {  // the commonest, as car and cdr, in place
    const cell value = element_value<m>(arg0, kinds.of[0], env);
    // A leaf record's routine takes one cell: decided so (forms.cpp).
    if constexpr (m == mode::leaf) return (*std::get_if<routine1>(fn))(value);
    return invoke<1>(*fn, env, [value](int) { return value; });
  }
  // The count goes where a call's record has no class, in the fourth.
  kinds.of[3] = static_cast<element_kind>(count);
  return call_routine(fn, arg0, arg1, arg2, kinds, env);
}

// The closure route up to the body: the arguments bound, or none to bind.
// The environment of the body is the result.
inline cell enter_closure(cell params, cell captured, int count,
                          element_kinds kinds, cell args, cell env) {
  interrupt_check();
  // Without parameters or a captured environment there is nothing to
  // evaluate or bind: the body's environment is the caller's.
  if (params == nil && captured == nil) return env;
  return bind_arguments(params, captured, count, kinds, args, env);
}

// True in a build with the address sanitizer, whose frames are several
// times larger: the frame of a level of nesting is kept small there by
// sharing code between the routes computed in place (see in_place_route).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif
#else
constexpr bool sanitized_build = false;
#endif

// A route of class in_place for the executor: a direct call of its
// routine, or in the leaf instance, which the leaf path repeats, the
// evaluation of the arguments that every such route shares.  In a
// sanitized build all instances share one evaluation among all such routes
// (see execute), which keeps the frame of a level of nesting small.
template <route how, mode m>
[[gnu::always_inline]] inline bool in_place_route(const form_record& r,
                                                  element_kinds kinds,
                                                  cell env, cell& out) {
  const cell first = r.call.arg[0], second = r.call.arg[1];
  if constexpr (m == mode::leaf) {
    out = in_place<m>(r.how, first, second, kinds, env);
  } else {
    const cell v2 = element_value<m>(second, kinds.of[1], env);
    out = compute<how>(element_value<m>(first, kinds.of[0], env), v2);
  }
  return true;
}

// The one executor: applies fbody, the value of the operator func of the
// form e with the argument list args, along the route of r, the form's
// record.  Each case takes the parts its route needs as single cells, by
// value, before anything is evaluated (the routes computed in place at the
// top of in_place_route), so an evaluation that empties the records cannot
// change what the route goes on with.  True with the value in out;
// false with the form in tail position in out, to be evaluated in env.
// The leaf instance serves the routes of a leaf record, whose elements are
// constants and symbols; any other is evaluated as a form.
template <instance m>
[[gnu::always_inline]] inline bool execute(const form_record& r, cell e,
                                           cell func, cell fbody, cell args,
                                           cell& env, cell& out) {
  // The arguments of a call are rarely leaves: evaluated plainly.
  constexpr mode inner = m == instance::listening ? mode::listening
                         : m == instance::leaf      ? mode::leaf
                                                    : mode::plain;
  constexpr bool shared = sanitized_build;
  const element_kinds kinds = kinds_of(r);
  // A record holds one of the routes, so the switch needs no range check.
  if (static_cast<int>(r.how) >= route_count) __builtin_unreachable();
  switch (r.how) {
    case route::general:
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      return apply_general<m == instance::listening>(e, func, fbody, args, env,
                                                 out);
    case route::call:
      out = call<inner>(r.call.function, r.count, r.call.arg[0], r.call.arg[1],
                        r.call.arg[2], kinds, env);
      return true;
    case route::call_list:
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      out = std::get<routine1>(*r.call.function)(eval_list(args, env));
      return true;
    // The routes of class in_place: each its own direct call, or where
    // the code is shared (see in_place_route) one evaluation for them all.
    case route::add:
      if constexpr (!shared) {
        return in_place_route<route::add, inner>(r, kinds, env, out);
      }
      [[fallthrough]];
    case route::subtract:
      if constexpr (!shared) {
        return in_place_route<route::subtract, inner>(r, kinds, env, out);
      }
      [[fallthrough]];
    case route::multiply:
      if constexpr (!shared) {
        return in_place_route<route::multiply, inner>(r, kinds, env, out);
      }
      [[fallthrough]];
    case route::greater:
      if constexpr (!shared) {
        return in_place_route<route::greater, inner>(r, kinds, env, out);
      }
      [[fallthrough]];
    case route::same:
      if constexpr (!shared) {
        return in_place_route<route::same, inner>(r, kinds, env, out);
      }
      out = in_place<inner>(r.how, r.call.arg[0], r.call.arg[1], kinds, env);
      return true;
    case route::quote:
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      out = r.call.arg[0];
      return true;
    case route::setq: {
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      out = assign(r.call.arg[0], r.call.arg[1], env);
      return true;
    }
    case route::cond:
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      out = choice_of(args, env);
      return false;
    case route::cond_clauses:
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      out = recorded_choice(r.clause[0].test, r.clause[0].value,
                            r.clause[1].test, r.clause[1].value, kinds, args,
                            env);
      return false;
    case route::closure:
      if constexpr (m == instance::leaf) return not_a_leaf(e, env, out);
      out = r.closure.body;
      env = enter_closure(r.closure.params, r.closure.captured, r.count, kinds,
                          args, env);
      return false;
  }
  __builtin_unreachable();  // every route has its case above
}

// The record of every form while listening: no route, the general
// application.
const form_record general_record{};

// The value of the form e: its record's route when it has one for the
// operator's value, else the general application.  A form in tail position
// is evaluated in the same frame, as the next form, up to a bound: an
// endless recursion still runs into the stack guard, a frame for every
// `tail_depth` steps.
//
// Listening, every form goes the general application's way, and the forms
// entered are kept in entered.
template <bool listening = false>
[[gnu::always_inline]] inline cell eval_form(cell e, cell env,
                                             entered_forms* entered = nullptr) {
  constexpr mode m = listening ? mode::listening : mode::fast;
  constexpr instance which = listening ? instance::listening : instance::form;
  for (int depth = 0;; ++depth) {
    // The operator and the argument list are taken before anything is
    // evaluated: the operator's evaluation may give the form another rest.
    const cell func = pair_of(e).car_e;
    const cell args = pair_of(e).cdr_e;
    const form_record* r = &general_record;
    cell fbody;
    if constexpr (listening) {
      ++listening_depth;
      error_told = false;
      entered->form[entered->count++] = e;
      tell(eval_event_kind::form_entered, e, nil);
      fbody = eval_operand<m>(func, env);
      tell(eval_event_kind::operator_value, e, fbody);
    } else {
      form_record* record = &record_of(e);
      if (record->op_kind == element_kind::symbol) {
        fbody = symbol_value(func, env);
      } else {
        fbody = eval_operand(func, env);
        if (pair_of(e).cdr_e != args) [[unlikely]] {
          // The record is of the form as it is now; this application is of
          // the arguments as they were.
          return apply_value(func, fbody, args, env);
        }
        record = &record_of(e);  // the evaluation may have emptied them
      }
      if (fbody != record->fbody) decide_route(*record, e, fbody);
      r = record;
    }
    cell next;  // the form in tail position, to be evaluated in env
    if (execute<which>(*r, e, func, fbody, args, env, next)) return next;
    if (!is_pair(next)) return eval_in<listening>(next, env);
    if (depth == (listening ? listening_tail_depth : tail_depth)) {
      if constexpr (listening) return eval_pair_listening(next, env);
      return eval_pair(next, env);
    }
    e = next;
  }
}

// The value of the form e when its record holds a leaf route for its
// operator's current value: computed by the executor's leaf instance,
// without a frame of its own, as it evaluates no form.  Else the
// evaluation of the form.
[[gnu::always_inline]] inline cell form_value(cell e, cell env) {
  const form_record& r = record_of(e);
  if (r.leaf) {
    const cell func = pair_of(e).car_e;
    const cell fbody = symbol_value(func, env);
    if (fbody == r.fbody) {
      cell value;
      cell leaf_env = env;
      execute<instance::leaf>(r, e, func, fbody, pair_of(e).cdr_e, leaf_env,
                          value);
      return value;
    }
  }
  return eval_pair(e, env);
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

// The value of the pair e, listening: the forms entered in this frame told
// with their value, or the error told at the innermost form it leaves.
[[gnu::noinline]] cell eval_pair_listening(cell e, cell env) {
  stack_check();
  entered_forms entered;
  try {
    const cell value = eval_form<true>(e, env, &entered);
    while (entered.count > 0) {
      tell(eval_event_kind::value_returned, entered.form[--entered.count],
           value);
      --listening_depth;
    }
    return value;
  } catch (const lisp_error&) {
    if (!error_told) {
      error_told = true;
      tell(eval_event_kind::error_raised,
           entered.count > 0 ? entered.form[entered.count - 1] : e, nil);
    }
    listening_depth -= entered.count;
    throw;
  }
}

template <bool listening>
[[gnu::noinline]] cell eval_in(cell e, cell env) {
  if (is_pair(e)) {
    if constexpr (listening) return eval_pair_listening(e, env);
    return eval_pair(e, env);
  }
  if (e == nil || is_number(e)) return e;
  if (is_symbol(e)) return symbol_value(e, env);
  not_a_list(e);
}

// eval while listening, where an error outside every form is told too.
[[gnu::noinline]] cell eval_listening(cell e, cell env) {
  if (is_pair(e) || listening_depth > 0) return eval_in<true>(e, env);
  try {
    return eval_in<true>(e, env);
  } catch (const lisp_error&) {
    error_told = true;
    tell(eval_event_kind::error_raised, nil, nil);
    throw;
  }
}

}  // namespace

cell eval(cell e, cell env) {
  if (eval_events != nullptr) [[unlikely]] {
    return eval_listening(e, env);
  }
  // Here, not through eval_in: a frame less for each level of nesting
  // through eval, as the built-in eval nests.  A pair first, the commonest.
  if (is_pair(e)) return eval_pair(e, env);
  return eval_operand<mode::plain>(e, env);
}

cell apply(cell func, cell args, cell env) {
  return apply_value(func, eval_operand(func, env), args, env);
}

cell eval_list(cell list, cell env) {
  if (eval_events != nullptr) [[unlikely]] {
    return eval_values<true>(list, env);
  }
  return eval_values<false>(list, env);
}

void check_arg_count(cell f, int required, int arg_count) {
  if (arg_count != required) {
    throw_error("Wrong number of arguments '%s' requires %d, but %d",
                sprint_e(f), required, arg_count);
  }
}

}  // namespace lisp
