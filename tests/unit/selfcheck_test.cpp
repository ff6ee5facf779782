// The failure paths of the self-check mode, each in a process of its own.
// Standard output is sent to the captured standard error so that the report
// can be compared.

#include <unistd.h>

#include "eval/lookup.h"
#include "fixture.h"
#include "memory/store.h"
#include "selfcheck/selfcheck.h"

namespace lisp::testing {
namespace {

class selfcheck_test : public interpreter_test {};

TEST_F(selfcheck_test, passing_assertions_write_ok_and_return) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        assert_str_eq("abc", "abc", "str");
        assert_int_eq(3, 3, "int");
        assert_bool(1, "bool");
        assert_lisp_eq("(1.2)", cons(make_number(1), make_number(2)), "lisp");
        assert_char_eq("N", 'N', "char");
        fflush(stdout);
        _exit(7);
      },
      ::testing::ExitedWithCode(7),
      "^ str --  OK\n int --  OK\n bool --  OK\n lisp --  OK\n char --  OK\n$");
}

TEST_F(selfcheck_test, a_failing_assertion_shows_value_then_expected) {
  struct row {
    void (*check)();
    const char* report;
  };
  const row rows[] = {
      {[] { assert_str_eq("a", "b", "label"); },
       "^ label --  NG value = b, expected = a\n$"},
      {[] { assert_int_eq(3, 2, "list_len((a b))"); },
       "^ list_len\\(\\(a b\\)\\) --  NG value = 2, expected = 3\n$"},
      {[] { assert_bool(0, "ident"); }, "^ ident --  NG\n$"},
      {[] { assert_lisp_eq("(a)", make_number(5), "print"); },
       "^ print --  NG value = 5, expected = \\(a\\)\n$"},
      {[] { assert_char_eq("S", 'N', "kind"); },
       "^ kind --  NG value = N, expected = S\n$"},
  };
  for (const row& r : rows) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          r.check();
        },
        ::testing::ExitedWithCode(1), r.report);
  }
}

TEST_F(selfcheck_test, a_failing_check_ends_the_run_with_status_1) {
  // With t bound to nil the last clause of "cond 3" is never taken: the
  // check finds nil where it expects -1, and the run stops there.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        eval_text("(setq t nil)\n");
        test();
      },
      ::testing::ExitedWithCode(1),
      "^\\*\\* Testing \\*\\*\n.* cond 2 --  OK\n"
      " cond 3 --  NG value = nil, expected = -1\n$");
}

TEST_F(selfcheck_test, an_error_inside_a_check_ends_with_status_1) {
  // Without the global bindings the first check that evaluates (> 4 3)
  // fails with an error; the checks before it still pass.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        forget_bindings();
        test();
      },
      ::testing::ExitedWithCode(1),
      "^\\*\\* Testing \\*\\*\n.* setq\\(c 22\\) top level --  OK\n"
      "\\*\\* ERROR : Undefined symbol '>'\n\n$");
}

TEST_F(selfcheck_test, a_fatal_stop_inside_a_check_ends_with_status_1) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        while (cons_pt < cons_store_size - 3) cons(nil, nil);
        test();
      },
      ::testing::ExitedWithCode(1),
      "^\\*\\* Testing \\*\\*\n.* print\\(\\(a\\.b\\)\\) --  OK\nNo memory\n$");
}

TEST_F(selfcheck_test, lisp_obj_reads_its_text_and_refuses_long_ones) {
  EXPECT_EQ(printed(lisp_obj("(x y)")), "(x y)");
  const std::string longest(254, 'x');
  EXPECT_EQ(printed(lisp_obj(longest.c_str())), longest);
  const std::string too_long(255, 'x');
  EXPECT_EQ(error_of([&] { lisp_obj(too_long.c_str()); }),
            "Text too long for lisp_obj");
}

}  // namespace
}  // namespace lisp::testing
