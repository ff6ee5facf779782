// Evaluation, application, the special forms and the built-ins, called
// directly with hand-built environments where the prompt cannot make them.

#include <string>

#include "eval/builtins.h"
#include "eval/env.h"
#include "eval/eval.h"
#include "eval/special_operators.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp::testing {
namespace {

class eval_test : public interpreter_test {};

TEST_F(eval_test, global_environment_after_start_up) {
  EXPECT_EQ(list_len(top_env), 24);
  std::string names;
  for (list_walk w(top_env); !w.done(); w.next()) {
    names += symbol_name(car(w.element()));
    names += ' ';
  }
  EXPECT_EQ(names,
            "cond setq macro lambda quote eval list acons assoc > = / * - + "
            "eq cons cdr car macro *sform* *func* t nil ");
  EXPECT_EQ(eval_text("car\n"), "(*func* 1.1)");
  EXPECT_EQ(eval_text("=\n"), eval_text("eq\n"));
  EXPECT_EQ(eval_text("eval\n"), "(*func* 13.101)");
  EXPECT_EQ(eval_text("quote\n"), "(*sform*.14)");
  EXPECT_EQ(eval_text("macro\n"), "(*sform*.16)");
  for (const char* self : {"t\n", "*func*\n", "*sform*\n"}) {
    EXPECT_EQ(eval_text(self) + "\n", self);
  }
}

TEST_F(eval_test, local_bindings_come_first) {
  const cell env = read_text("((b.1)(a.2))");
  EXPECT_EQ(eval_text("a\n", env), "2");
  EXPECT_EQ(eval_text("car\n", env), "(*func* 1.1)");
  EXPECT_EQ(eval_text("zz\n", env), "ERROR: Undefined symbol 'zz'");
}

TEST_F(eval_test, setq_in_a_local_environment) {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  cell env = acons(a, make_number(11), top_env);
  env = acons(b, nil, env);
  const int globals = list_len(top_env);
  EXPECT_EQ(setq(read_text("(b a)"), env), b);
  EXPECT_EQ(printed(cdr(assoc(b, env))), "11");
  EXPECT_EQ(error_of([&] { setq(read_text("(z 1)"), env); }),
            "unbound variable: z");
  EXPECT_EQ(list_len(top_env), globals);
  // Where env is nil, a new global binding goes in front.
  setq(read_text("(c 22)"), nil);
  EXPECT_EQ(printed(car(top_env)), "(c.22)");
}

TEST_F(eval_test, closures_and_macros_are_lists) {
  EXPECT_EQ(printed(lambda_f(read_text("((x y) (+ x y))"),
                             read_text("((x.1) (y.2))"))),
            "(lambda (x y) (+ x y) ((x.1) (y.2)))");
  EXPECT_EQ(
      printed(macro_f(read_text("((c th el) (list 'cond (list c th) (list t el)))"),
                      read_text("((c.(= n 0)) (th.1) (el.5))"))),
      "(macro (c th el) (list (quote cond) (list c th) (list t el)) "
      "((c = n 0) (th.1) (el.5)))");
}

TEST_F(eval_test, apply_by_kind_of_operator) {
  cell a;
  cell b;
  make_self_value_symbol("a", &a);
  make_self_value_symbol("b", &b);
  const cell env = top_env;
  EXPECT_EQ(printed(apply(read_text("cons\n"), read_text("(a b)"), env)),
            "(a.b)");
  EXPECT_EQ(printed(apply(read_text("quote\n"), read_text("((a b))"), env)),
            "(a b)");
  const cell add_closure = lambda_f(read_text("((x y) (+ x y))"), env);
  EXPECT_EQ(printed(apply(add_closure, read_text("(1 2)"), env)), "3");
  const cell captured = cons(read_text("(n.5)"), env);
  const cell plus_n = lambda_f(read_text("((x) (+ x n))"), captured);
  EXPECT_EQ(printed(apply(plus_n, read_text("(3)"), env)), "8");
  const char* body = "((c th el) (list 'cond (list c th) (list t el)))";
  EXPECT_EQ(printed(apply(macro_f(read_text(body), env),
                          read_text("((= n 0) 1 5)"),
                          cons(read_text("(n.2)"), env))),
            "5");
  EXPECT_EQ(printed(apply(macro_f(read_text(body), env),
                          read_text("((= n 0) 1 5)"),
                          cons(read_text("(n.0)"), env))),
            "1");
}

// Application allocates exactly these pairs: 4p+k pairs for a
// closure call, 3p+k for a macro, one per argument for list.
TEST_F(eval_test, pairs_used_by_application) {
  const cell closure = eval(read_text("(lambda (x y) x)"), nil);
  setq(cons(make_symbol("f"), cons(cons(quote_sym, cons(closure, nil)), nil)),
       nil);
  const cell captured = read_text("((p.1) (q.2) (r.3))");
  pair_of(cdr(cdr(cdr(closure)))).car_e = captured;  // k = 3
  const cell call = read_text("(f 1 2)");
  int before = cons_pt;
  eval(call, nil);
  EXPECT_EQ(cons_pt - before, 4 * 2 + 3);

  const cell m = eval(read_text("(macro (x y) x)"), nil);
  setq(cons(make_symbol("m"), cons(cons(quote_sym, cons(m, nil)), nil)), nil);
  const cell macro_call = read_text("(m 1 2)");
  before = cons_pt;
  eval(macro_call, nil);
  EXPECT_EQ(cons_pt - before, 3 * 2 + 0);

  const cell list_call = read_text("(list 1 2 3)");
  before = cons_pt;
  eval(list_call, nil);
  EXPECT_EQ(cons_pt - before, 3);

  const cell add_call = read_text("(+ 1 2)");
  before = cons_pt;
  eval(add_call, nil);
  EXPECT_EQ(cons_pt, before);
}

TEST_F(eval_test, arguments_are_evaluated_in_dispatch_order) {
  // Each argument records itself at the front of a global list.
  eval_text("(setq log nil)\n");
  eval_text("(setq note (lambda (x) (cond ((setq log (cons x log)) x))))\n");
  eval_text("(acons (note 1) (note 2) (note 3))\n");
  EXPECT_EQ(eval_text("log\n"), "(1 2 3)");  // third first
  eval_text("(setq log nil)\n");
  eval_text("(list (note 1) (note 2) (note 3))\n");
  EXPECT_EQ(eval_text("log\n"), "(3 2 1)");  // first first
  eval_text("(setq log nil)\n");
  eval_text("((lambda (a b) a) (note 1) (note 2))\n");
  EXPECT_EQ(eval_text("log\n"), "(2 1)");
}

TEST_F(eval_test, built_ins_called_directly) {
  struct row {
    cell value;
    const char* printed;
  };
  const cell a = make_symbol("a");
  const row rows[] = {
      {add(make_number(2), make_number(3)), "5"},
      {subtract(make_number(3), make_number(2)), "1"},
      {multiply(make_number(2), make_number(3)), "6"},
      {divide(make_number(10), make_number(4)), "2"},
      {divide(make_number(-7), make_number(2)), "-3"},
      {add(make_number(number_max), make_number(1)), "-1073741824"},
      {subtract(make_number(number_min), make_number(1)), "1073741823"},
      {multiply(make_number(65536), make_number(65536)), "0"},
      {divide(make_number(number_min), make_number(-1)), "-1073741824"},
      {add(nil, make_number(1)), "1"},
      {gt(make_number(3), make_number(2)), "t"},
      {gt(make_number(3), make_number(3)), "nil"},
      {gt(make_number(-1), make_number(number_min)), "t"},
      {eq(a, a), "t"},
      {eq(a, make_symbol("b")), "nil"},
      {eq(nil, nil), "t"},
      {list_f(read_text("(11 22 33)")), "(11 22 33)"},
  };
  for (const row& r : rows) EXPECT_EQ(printed(r.value), r.printed);
  EXPECT_EQ(t_sym, make_symbol("t"));
  EXPECT_EQ(error_of([&] { add(a, make_number(1)); }), "Not a number a");
  EXPECT_EQ(error_of([&] { gt(read_text("(1)"), nil); }), "Not a number (1)");
  EXPECT_EQ(error_of([] { divide(make_number(1), nil); }), "Division by zero");
}

TEST_F(eval_test, hand_built_descriptors) {
  struct row {
    const char* text;
    const char* result;
  };
  const row rows[] = {
      {"('(*func* 1 . 1) '(5 6))", "5"},                 // car by hand
      {"('(*func* 99 . 1) 1)", "ERROR: Unknown routine (quote (*func* 99.1))"},
      {"('(*func* 14 . 2) 1 2)", "ERROR: Unknown routine (quote (*func* 14.2))"},
      {"('(*func* 1 . 2) 1 2)",
       "ERROR: Arity 2 does not fit (quote (*func* 1.2))"},
      {"('(*func* 1 . 7) 1)",
       "ERROR: Wrong number of arguments '(quote (*func* 1.7))' requires 7, "
       "but 1"},
      {"('(*func* 1 . 4) 1 2 3 4)", "ERROR: Not function (quote (*func* 1.4))"},
      {"('(*func* 1 . a) 1)", "ERROR: Not function (quote (*func* 1.a))"},
      {"('(*func*) 1)", "ERROR: Not function (quote (*func*))"},
      {"('(*sform* . 1) 1)", "ERROR: Unknown routine (quote (*sform*.1))"},
      {"('(*sform* . 14) x)", "x"},                      // quote by hand
      {"('(lambda) 1)", "ERROR: Wrong number of arguments '(quote (lambda))' "
                        "requires 0, but 1"},
      {"('(lambda))", "nil"},
      {"('(lambda . 5))", "ERROR: Not a list 5"},
      {"('(lambda (x . y) x) 1)", "ERROR: Not a list y"},
      {"(car 1 . 2)", "ERROR: Not a list 2"},
      {"(list 1 . 2)", "ERROR: Not a list 2"},
  };
  for (const row& r : rows) EXPECT_EQ(eval_text(r.text), r.result) << r.text;
}

}  // namespace
}  // namespace lisp::testing
