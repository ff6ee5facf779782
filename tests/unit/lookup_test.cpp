// The lookup of names and its caches: every answer must be the one the
// plain search gives, whatever happened to the environment since it was
// made, and whatever sessions ran before.

#include "eval/eval.h"
#include "toplevel/session.h"
#include "eval/lookup.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"

namespace lisp::testing {
namespace {

class lookup_test : public interpreter_test {};

TEST_F(lookup_test, global_bindings_come_from_the_front) {
  const cell x = make_symbol("x");
  EXPECT_EQ(find_binding(x, nil), nil);
  bind_global(x, make_number(1));
  const cell first = car(top_env);
  EXPECT_EQ(find_binding(x, nil), first);
  bind_global(x, make_number(2));
  EXPECT_EQ(find_binding(x, nil), car(top_env));
  EXPECT_EQ(eval_text("x\n"), "2");
  EXPECT_EQ(assoc(x, top_env), find_binding(x, nil));
}

TEST_F(lookup_test, local_bindings_from_application) {
  const cell x = make_symbol("x");
  const cell y = make_symbol("y");
  const cell outer = bind_params(read_text("(y)"), read_text("(20)"), nil, nil);
  const cell env = bind_params(read_text("(x)"), read_text("(10)"),
                               read_text("((w.5))"), outer);
  EXPECT_EQ(printed(env), "((x.10) (w.5) (y.20))");
  EXPECT_EQ(find_binding(x, env), car(env));
  EXPECT_EQ(find_binding(y, env), assoc(y, env));
  EXPECT_EQ(eval_text("w\n", env), "5");
  EXPECT_EQ(eval_text("car\n", env), "(*func* 1.1)");
  EXPECT_EQ(eval_text("zz\n", env), "ERROR: Undefined symbol 'zz'");
}

// A destructive append onto the last pair of an environment (lambda does
// that to its form) adds entries that the environment's key summaries do
// not know of.
TEST_F(lookup_test, entries_joined_onto_an_environment_are_found) {
  const cell y = make_symbol("y");
  const cell env = bind_params(read_text("(x)"), read_text("(1)"), nil, nil);
  concat2(env, acons(y, make_number(2), nil));
  EXPECT_EQ(printed(find_binding(y, env)), "(y.2)");
  EXPECT_EQ(eval_text("y\n", env), "2");

  // The same through an environment that application built on top of it.
  const cell inner = bind_params(read_text("(z)"), read_text("(3)"), nil, env);
  const cell v = make_symbol("v");
  concat2(inner, acons(v, make_number(4), nil));
  EXPECT_EQ(eval_text("v\n", inner), "4");
  EXPECT_EQ(eval_text("y\n", inner), "2");
}

// Pairs and symbols are handed out again after a reset, at the same
// addresses: nothing remembered of the earlier session may show.
TEST_F(lookup_test, a_new_session_remembers_nothing) {
  eval_text("(setq x 1)\n");
  EXPECT_EQ(eval_text("x\n"), "1");
  const cell summarised =
      bind_params(read_text("(p)"), read_text("(1)"), nil, nil);
  const std::ptrdiff_t at = &pair_of(summarised) - &cons_cell[0];

  reset_interpreter();
  init();
  // q takes the slot of x, whose key bit p's does not share.
  const cell q = make_symbol("q");
  EXPECT_EQ(eval_text("x\n"), "ERROR: Undefined symbol 'x'");
  // An environment made by hand whose first pair lies where the summarised
  // one lay.
  while (cons_pt < at - 1) cons(nil, nil);
  const cell env = acons(q, make_number(2), nil);
  ASSERT_EQ(&pair_of(env) - &cons_cell[0], at);
  EXPECT_EQ(eval_text("q\n", env), "2");
}

}  // namespace
}  // namespace lisp::testing
