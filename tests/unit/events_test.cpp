// The evaluation events a listener is told: their kinds, their parts and
// their order, and the values of an evaluation that is listened to.

#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/events.h"
#include "fixture.h"

namespace lisp::testing {
namespace {

std::vector<eval_event> heard;

void listener(const eval_event& event) { heard.push_back(event); }

class events_test : public interpreter_test {
 protected:
  void SetUp() override {
    interpreter_test::SetUp();
    heard.clear();
  }
  void TearDown() override { eval_events = nullptr; }

  // The value of text, evaluated with the listener set; the events heard are
  // those of this evaluation only.
  std::string listened(const char* text) {
    const cell e = read_text(text);
    heard.clear();
    eval_events = listener;
    std::string value;
    try {
      value = printed(eval(e, nil));
    } catch (const lisp_error&) {
      value = std::string("ERROR: ") + error_message;
    }
    eval_events = nullptr;
    return value;
  }

  std::vector<eval_event> of_kind(eval_event_kind kind) const {
    std::vector<eval_event> found;
    for (const eval_event& event : heard) {
      if (event.kind == kind) found.push_back(event);
    }
    return found;
  }
};

constexpr const char* fact =
    "(setq fact (lambda (n) (cond ((= n 0) 1) (t (* n (fact (- n 1)))))))\n";

TEST_F(events_test, a_recursion_step_by_step) {
  eval_text(fact);
  ASSERT_EQ(listened("(fact 3)\n"), "6");

  std::vector<std::string> calls;
  for (const eval_event& event : of_kind(eval_event_kind::form_entered)) {
    const std::string form = printed(event.form);
    if (form.rfind("(fact ", 0) == 0) {
      calls.push_back(form + " at " + std::to_string(event.depth));
    }
  }
  // Each call is entered from the product of the call before, in the cond
  // of the body, both in tail position and so in progress too: three deeper.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "(fact 3) at 1", "(fact (- n 1)) at 4",
                       "(fact (- n 1)) at 7", "(fact (- n 1)) at 10"}));

  std::vector<std::string> bindings;
  for (const eval_event& event : of_kind(eval_event_kind::binding_made)) {
    bindings.push_back(printed(event.symbol) + "=" + printed(event.value) +
                       " " + std::to_string(event.index));
  }
  EXPECT_EQ(bindings, (std::vector<std::string>{"n=3 3", "n=2 3", "n=1 3",
                                                "n=0 3"}));

  std::vector<int> clauses;
  for (const eval_event& event : of_kind(eval_event_kind::clause_chosen)) {
    EXPECT_EQ(printed(event.form).rfind("(cond ", 0), 0u);
    clauses.push_back(event.index);
  }
  EXPECT_EQ(clauses, (std::vector<int>{1, 1, 1, 0}));

  // The calls return 1, 1, 2 and 6, innermost first; the last event is the
  // value of the whole form, at depth 1.
  std::vector<std::string> returned;
  for (const eval_event& event : of_kind(eval_event_kind::value_returned)) {
    if (printed(event.form).rfind("(fact ", 0) == 0) {
      returned.push_back(printed(event.value));
    }
  }
  EXPECT_EQ(returned, (std::vector<std::string>{"1", "1", "2", "6"}));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().kind, eval_event_kind::value_returned);
  EXPECT_EQ(printed(heard.back().form), "(fact 3)");
  EXPECT_EQ(heard.back().depth, 1);
  EXPECT_EQ(heard.front().kind, eval_event_kind::form_entered);
  EXPECT_EQ(heard.front().depth, 1);

  // Every form entered returns once, at the depth it was entered at.
  EXPECT_EQ(of_kind(eval_event_kind::form_entered).size(),
            of_kind(eval_event_kind::value_returned).size());
}

TEST_F(events_test, operator_and_arguments) {
  ASSERT_EQ(listened("(cons 1 (car (quote (2 3))))\n"), "(1.2)");
  std::vector<std::string> steps;
  for (const eval_event& event : heard) {
    std::string step = std::to_string(static_cast<int>(event.kind)) + " " +
                       printed(event.form) + " " + printed(event.value) +
                       " " + std::to_string(event.index) + " " +
                       std::to_string(event.depth);
    steps.push_back(step);
  }
  // The last argument is evaluated first, as the routine's arguments are.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "0 (cons 1 (car (quote (2 3)))) nil 0 1",
                       "1 (cons 1 (car (quote (2 3)))) (*func* 3.2) 0 1",
                       "0 (car (quote (2 3))) nil 0 2",
                       "1 (car (quote (2 3))) (*func* 1.1) 0 2",
                       "0 (quote (2 3)) nil 0 3",
                       "1 (quote (2 3)) (*sform*.14) 0 3",
                       "7 (quote (2 3)) (2 3) 0 3",
                       "2 (quote (2 3)) (2 3) 0 2",
                       "7 (car (quote (2 3))) 2 0 2",
                       "2 (car (quote (2 3))) 2 1 1",
                       "2 1 1 0 1",
                       "7 (cons 1 (car (quote (2 3)))) (1.2) 0 1",
                   }));
}

TEST_F(events_test, closures_macros_and_errors) {
  ASSERT_EQ(listened("(setq m (macro (x) (list 'quote x)))\n"), "m");
  const auto made = of_kind(eval_event_kind::closure_made);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(printed(made[0].form).rfind("(macro (x)", 0), 0u);
  EXPECT_EQ(printed(made[0].value).rfind("(macro (x) (list (quote quote) x)", 0), 0u);

  ASSERT_EQ(listened("(m a)\n"), "a");
  const auto expanded = of_kind(eval_event_kind::macro_expanded);
  ASSERT_EQ(expanded.size(), 1u);
  EXPECT_EQ(printed(expanded[0].form), "(m a)");
  EXPECT_EQ(printed(expanded[0].value), "(quote a)");
  const auto bound = of_kind(eval_event_kind::binding_made);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(printed(bound[0].symbol), "x");
  EXPECT_EQ(printed(bound[0].value), "a");

  // An error is told once, at the innermost form, and the depth starts
  // afresh at the next evaluation.
  ASSERT_EQ(listened("(+ 1 (car zz))\n"), "ERROR: Undefined symbol 'zz'");
  const auto errors = of_kind(eval_event_kind::error_raised);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(printed(errors[0].form), "(car zz)");
  EXPECT_EQ(errors[0].depth, 2);
  EXPECT_EQ(heard.back().kind, eval_event_kind::error_raised);

  ASSERT_EQ(listened("zz\n"), "ERROR: Undefined symbol 'zz'");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, eval_event_kind::error_raised);
  EXPECT_EQ(heard[0].form, nil);

  ASSERT_EQ(listened("(car '(1))\n"), "1");
  EXPECT_EQ(heard.front().depth, 1);
}

// Listening changes no value: the same session gives the same values with
// and without a listener, in a long tail recursion too.
TEST_F(events_test, the_same_values) {
  const char* session[] = {
      fact,
      "(fact 10)\n",
      "(setq count (lambda (n) (cond ((= n 0) 'done) (t (count (- n 1))))))\n",
      "(count 1000)\n",
      "(setq f (lambda (x) (lambda (y) (+ x y))))\n",
      "((f 2) 3)\n",
      "(setq g (lambda (n) (cond ((> 5 n) 'small) (t 'big))))\n",
      "(list (g 1) (g 1) (g 9))\n",
      "(eval '(cons 1 2))\n",
      "(cdr 5)\n",
  };
  std::vector<std::string> quiet;
  for (const char* text : session) quiet.push_back(eval_text(text));
  SetUp();
  std::vector<std::string> loud;
  for (const char* text : session) loud.push_back(listened(text));
  EXPECT_EQ(loud, quiet);
  EXPECT_GT(heard.size(), 0u);
}

}  // namespace
}  // namespace lisp::testing
