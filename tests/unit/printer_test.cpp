// The printed form of values, its length guard and its cut.

#include <string>

#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"
#include "printer/printer.h"

namespace lisp::testing {
namespace {

class printer_test : public interpreter_test {};

// A list of n copies of the number 1.
cell ones(int n) {
  cell l = nil;
  for (int i = 0; i < n; ++i) l = cons(make_number(1), l);
  return l;
}

// Beyond the self-check: signs, limits, nil inside lists, dotted tails.
TEST_F(printer_test, canonical_forms) {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  struct row {
    cell value;
    const char* text;
  };
  const row rows[] = {
      {make_number(0), "0"},
      {make_number(-56), "-56"},
      {make_number(number_max), "1073741823"},
      {make_number(number_min), "-1073741824"},
      {nil, "nil"},
      {make_symbol("a'b\"c"), "a'b\"c"},
      {cons(nil, nil), "(nil)"},
      {cons(a, cons(b, make_symbol("z"))), "(a b.z)"},
      {cons(a, make_number(-5)), "(a.-5)"},
      {read_text("'(a b c)"), "(quote (a b c))"},
  };
  for (const row& r : rows) EXPECT_EQ(printed(r.value), r.text);
}

TEST_F(printer_test, guard_stops_elements_but_keeps_separators) {
  // 500 ones fill 1000 characters; the five elements after them leave only
  // their separating blanks, and the list still gets its ")".
  const std::string text = printed(ones(505));
  std::string expected = "(1";
  for (int i = 1; i < 500; ++i) expected += " 1";
  expected += "     )";
  EXPECT_EQ(text, expected);
}

TEST_F(printer_test, text_is_cut_at_1015_characters) {
  const std::string text = printed(ones(600));
  EXPECT_EQ(text.size(), 1015u);
  EXPECT_EQ(text.back(), ' ');

  // A long name appended when the text holds 999 characters is cut.
  const std::string name(255, 'n');
  cell l = cons(make_symbol(name.c_str()), nil);
  for (int i = 0; i < 499; ++i) l = cons(make_number(1), l);
  const std::string cut = printed(l);
  EXPECT_EQ(cut.size(), 1015u);
  EXPECT_EQ(cut.substr(999), std::string(16, 'n'));
}

TEST_F(printer_test, circular_values_print_and_end) {
  const cell l = read_text("(1 2)");
  set_cdr(cdr(l), l);  // a cycle through the rests
  const std::string text = printed(l);
  EXPECT_EQ(text.size(), 1015u);
  EXPECT_EQ(text.substr(0, 8), "(1 2 1 2");

  const cell m = read_text("(1)");
  set_car(m, m);  // a cycle through the first elements
  const std::string nested = printed(m);
  EXPECT_EQ(nested, std::string(1000, '(') + std::string(15, ')'));
}

TEST_F(printer_test, a_text_lasts_until_the_next_one) {
  const char* first = sprint_e(make_number(1));
  sprint_e(make_number(2));
  EXPECT_STREQ(first, "2");

  sprint_e(make_symbol("abc"));
  sprint_next(print_buffer, cons(make_number(1), nil));
  EXPECT_STREQ(print_buffer, "abc(1)");
}

}  // namespace
}  // namespace lisp::testing
