// The routes of the evaluator against the general application: each
// built-in computed in place, as a leaf and not, called again and again;
// the bindings of the closure route, pair for pair; a first element
// changed under a recorded form.

#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/lookup.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"

namespace lisp::testing {
namespace {

class routes_test : public interpreter_test {};

cell last_element(cell list) {
  cell last = nil;
  for (list_walk w(list); !w.done(); w.next()) last = w.element();
  return last;
}

// Every built-in that a form computes in place, in every place a form can
// be: the argument of a closure (a leaf), a cond's test (a leaf), and with
// a nested form as an argument (not a leaf).  Each is called three times,
// so that the form's route, decided at the first call, is taken at the
// next ones; each value is the one the general application gives.
TEST_F(routes_test, computed_in_place_as_the_general_application) {
  struct row {
    const char* op;
    const char* values;  // of (op n 3) for n = 2, 3 and 9
    const char* tests;   // of (cond ((op n 3) 'yes) (t 'no))
  };
  const row rows[] = {
      {"+", "5 6 12", "yes yes yes"},    {"-", "-1 0 6", "yes yes yes"},
      {"*", "6 9 27", "yes yes yes"},    {">", "nil nil t", "no no yes"},
      {"eq", "nil t nil", "no yes no"},  {"=", "nil t nil", "no yes no"},
  };
  eval_text("(setq id (lambda (x) x))\n");
  for (const row& r : rows) {
    const std::string op = r.op;
    eval_text(("(setq leaf (lambda (n) (id (" + op + " n 3))))\n").c_str());
    eval_text(("(setq test (lambda (n) (cond ((" + op +
               " n 3) 'yes) (t 'no))))\n")
                  .c_str());
    eval_text(("(setq nested (lambda (n) (" + op + " (id n) (id 3))))\n")
                  .c_str());
    for (int round = 0; round < 3; ++round) {
      std::string got[3];
      const char* names[3] = {"leaf", "nested", "test"};
      for (int i = 0; i < 3; ++i) {
        for (const char* n : {"2", "3", "9"}) {
          const std::string call = "(" + std::string(names[i]) + " " + n + ")\n";
          if (!got[i].empty()) got[i] += ' ';
          got[i] += eval_text(call.c_str());
        }
      }
      EXPECT_EQ(got[0], r.values) << op << " round " << round;
      EXPECT_EQ(got[1], r.values) << op << " round " << round;
      EXPECT_EQ(got[2], r.tests) << op << " round " << round;
    }
  }
}

// The closure route binds its arguments as the general application does:
// the same pairs, as many, in the same order, for a closure with and
// without a captured environment.  The inner closure ends in the
// environment of the body it was made in (its lambda form grows by one
// element at every call).
TEST_F(routes_test, the_closure_route_binds_as_the_general_application) {
  eval_text("(setq mk (lambda (a b c) (lambda () a)))\n");
  eval_text("(setq kept ((lambda (k) (lambda (a b) (lambda () k))) 5))\n");
  for (const char* call : {"(mk 1 2 3)\n", "(kept 1 2)\n"}) {
    const cell form = read_text(call);
    const cell args = cdr(form);
    const int before_general = cons_pt;
    const std::string general = printed(last_element(apply(car(form), args, nil)));
    const int general_pairs = cons_pt - before_general;
    for (int round = 0; round < 3; ++round) {
      const int before = cons_pt;
      EXPECT_EQ(printed(last_element(eval(form, nil))), general) << call;
      EXPECT_EQ(cons_pt - before, general_pairs) << call;
    }
  }
  EXPECT_EQ(printed(last_element(eval(read_text("(mk 1 2 3)\n"), nil))),
            "((c.3) (b.2) (a.1))");
  EXPECT_EQ(printed(last_element(eval(read_text("(kept 1 2)\n"), nil))),
            "((b.2) (a.1) (k.5))");
}

// A first element changed with set_car under a recorded form: the form's
// record, which relies on first elements without watching them, is
// forgotten, and the next evaluation reads the pairs as they are.
TEST_F(routes_test, a_first_element_changed_under_a_recorded_form) {
  const cell form = read_text("(car '(1 2))\n");
  EXPECT_EQ(printed(eval(form, nil)), "1");
  EXPECT_EQ(printed(eval(form, nil)), "1");
  // (car (quote (1 2))): the pair whose first element is the quoted list.
  const cell quoted = cdr(car(cdr(form)));
  set_car(quoted, read_text("(3 4)\n"));
  EXPECT_EQ(printed(form), "(car (quote (3 4)))");
  EXPECT_EQ(printed(eval(form, nil)), "3");

  const cell call = read_text("(cons 1 2)\n");
  EXPECT_EQ(printed(eval(call, nil)), "(1.2)");
  set_car(cdr(call), make_number(7));
  EXPECT_EQ(printed(eval(call, nil)), "(7.2)");
}

}  // namespace
}  // namespace lisp::testing
