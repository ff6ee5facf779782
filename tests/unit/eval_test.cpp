// Evaluation, application, the special forms and the built-ins, called
// directly with hand-built environments where the prompt cannot make them.

#include <unistd.h>

#include <string>
#include <utility>

#include "eval/builtins.h"
#include "eval/descriptors.h"
#include "eval/eval.h"
#include "eval/lookup.h"
#include "eval/special_forms.h"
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

// Application allocates 4p+k pairs for a closure of p parameters whose
// captured environment has k entries, 3p+k for a macro, one per argument
// for list, and nothing for a built-in of fixed arity.
TEST_F(eval_test, pairs_used_by_application) {
  eval_text("(setq f '(lambda (x y) x ((p.1) (q.2) (r.3))))\n");  // k = 3
  eval_text("(setq m '(macro (x y) x ()))\n");                    // k = 0
  eval_text("(setq g (lambda (x y) x))\n");  // made at the prompt: k = 0
  struct row {
    const char* call;
    int pairs;
  };
  const row rows[] = {
      {"(f 1 2)", 4 * 2 + 3},
      {"(g 1 2)", 4 * 2},
      {"(g (g 1 2) 2)", 2 * 4 * 2},
      {"(m 1 2)", 3 * 2 + 0},
      {"(list 1 2 3)", 3},
      {"(+ 1 2)", 0},
  };
  for (const row& r : rows) {
    const cell call = read_text(r.call);
    const int before = cons_pt;
    eval(call, nil);
    EXPECT_EQ(cons_pt - before, r.pairs) << r.call;
  }
}

// The count is checked before any argument is evaluated, also on a form's
// first evaluation, and for too few arguments as for too many.
TEST_F(eval_test, argument_counts_of_built_ins) {
  struct row {
    const char* text;
    const char* result;
  };
  const row rows[] = {
      {"(car '(1))", "1"},
      {"(car)", "ERROR: Wrong number of arguments 'car' requires 1, but 0"},
      {"(cons 1)", "ERROR: Wrong number of arguments 'cons' requires 2, but 1"},
      {"(acons 1 2)",
       "ERROR: Wrong number of arguments 'acons' requires 3, but 2"},
      {"(eval)", "ERROR: Wrong number of arguments 'eval' requires 1, but 0"},
      {"(+ 1 zz)", "ERROR: Undefined symbol 'zz'"},
      {"(+ zz)", "ERROR: Wrong number of arguments '+' requires 2, but 1"},
      {"(cdr 1 zz)",
       "ERROR: Wrong number of arguments 'cdr' requires 1, but 2"},
  };
  for (const row& r : rows) EXPECT_EQ(eval_text(r.text), r.result) << r.text;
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

// The cases the self-check does not make: wrapping, truncation, nil as 0.
TEST_F(eval_test, built_ins_called_directly) {
  struct row {
    cell value;
    const char* printed;
  };
  const cell a = make_symbol("a");
  const row rows[] = {
      {divide(make_number(-7), make_number(2)), "-3"},
      {add(make_number(number_max), make_number(1)), "-1073741824"},
      {subtract(make_number(number_min), make_number(1)), "1073741823"},
      {multiply(make_number(65536), make_number(65536)), "0"},
      {divide(make_number(number_min), make_number(-1)), "-1073741824"},
      {add(nil, make_number(1)), "1"},
      {gt(make_number(3), make_number(3)), "nil"},
      {gt(make_number(-1), make_number(number_min)), "t"},
      {eq(nil, nil), "t"},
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

template <int n>
cell constant(cell) {
  return make_number(n);
}

template <int... n>
void register_constants(std::integer_sequence<int, n...>) {
  (make_func("constant", constant<n>, arity_1), ...);
}

TEST_F(eval_test, a_full_routine_table_is_a_fatal_stop) {
  // Start-up has registered 18 routines; 14 more fill the table.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        register_constants(std::make_integer_sequence<int, 15>{});
      },
      ::testing::ExitedWithCode(1), "^Routine table full\n$");
}

}  // namespace
}  // namespace lisp::testing
