// Structures no program text can spell: circular lists in the places the
// evaluator walks, and expressions that contain themselves.  Each must end
// in a recoverable error, after which the interpreter works as before.

#include <string>

#include "eval/eval.h"
#include "eval/special_forms.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"

namespace lisp::testing {
namespace {

class robust_test : public interpreter_test {};

// The list read from text with its last pair joined back to its first.
cell circular(const char* text) {
  const cell l = read_text(text);
  cell last = l;
  while (cdr(last) != nil) last = cdr(last);
  set_cdr(last, l);
  return l;
}

TEST_F(robust_test, walks_of_circular_forms_end) {
  // Every clause's test is nil, so only the cycle check ends the cond.
  EXPECT_EQ(error_of([] { cond(circular("((nil 1) (nil 2))"), nil); }),
            "Circular list");
  // A circular environment holding no binding of the symbol looked up.
  EXPECT_EQ(eval_text("zz\n", circular("((a.1) (b.2))")),
            "ERROR: Circular list");
  // A closure whose captured environment is circular: building the body's
  // environment walks it.
  const cell closure = lambda_f(read_text("(() 1)"), circular("((a.1))"));
  EXPECT_EQ(error_of([&] { apply(closure, nil, nil); }), "Circular list");
  // A circular parameter list, paired with the arguments.
  EXPECT_EQ(error_of([] { pairlis(circular("(x y)"), read_text("(1 2)")); }),
            "Circular list");
  EXPECT_EQ(eval_text("(+ 1 2)\n"), "3");
}

TEST_F(robust_test, expressions_that_contain_themselves_end) {
  // ((((...)))) through the first element: the operator is the expression.
  const cell e = read_text("(1)");
  set_car(e, e);
  EXPECT_EQ(error_of([&] { eval(e, nil); }), "Stack overflow");
  // (car (car (car ...))) through the argument: the argument is the call.
  const cell call = read_text("(car x)");
  set_car(cdr(call), call);
  EXPECT_EQ(error_of([&] { eval(call, nil); }), "Stack overflow");
  EXPECT_EQ(eval_text("(+ 1 2)\n"), "3");
}

}  // namespace
}  // namespace lisp::testing
