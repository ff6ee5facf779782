// Character input from placed texts, the tokenizer and the expression reader.

#include <string>
#include <vector>

#include "fixture.h"
#include "memory/store.h"
#include "reader/input.h"
#include "reader/reader.h"
#include "reader/tokenizer.h"

namespace lisp::testing {
namespace {

class reader_test : public interpreter_test {};

// The tokens of a text, each written as its kind followed by its number or
// name where it has one.
std::vector<std::string> tokens(const char* text, int count) {
  set_read_buffer(text);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const token_t* t = get_token();
    std::string s(1, t->kind);
    if (t->kind == 'N') s += std::to_string(t->number);
    if (t->kind == 'S') s += t->name;
    out.push_back(s);
  }
  return out;
}

using strings = std::vector<std::string>;

// The cases the self-check does not make.
TEST_F(reader_test, tokens) {
  EXPECT_EQ(tokens("123abc 1-2 --5 a-1 - x;y\n", 8),
            (strings{"N123", "Sabc", "N1", "N-2", "S--5", "Sa-1", "S-",
                     "Sx;y"}));
  EXPECT_EQ(tokens("1073741824 2147483648 4294967297\n", 3),
            (strings{"N1073741824", "N-2147483648", "N1"}));
  EXPECT_EQ(tokens("'a\v\f\r.b\n", 4), (strings{"'", "Sa", ".", "Sb"}));
}

// Beyond the self-check: dotted tails, wrapping numbers, the name nil.
TEST_F(reader_test, expressions_print_back_canonically) {
  struct row {
    const char* text;
    const char* printed;
  };
  const row rows[] = {
      {"()\n", "nil"},
      {"(1 . 2)", "(1.2)"},
      {"((a) . b)", "((a).b)"},
      {"(1.5)", "(1.5)"},
      {"(x y . z)", "(x y.z)"},
      {"(x y.(z))", "(x y z)"},
      {"1073741824\n", "-1073741824"},
      {"2147483648\n", "0"},
      {"nil\n", "nil"},
  };
  for (const row& r : rows) EXPECT_EQ(printed(read_text(r.text)), r.printed);
}

TEST_F(reader_test, pairs_used_by_reading) {
  const int before = cons_pt;
  read_text("(a b c)");
  EXPECT_EQ(cons_pt, before + 3);
  read_text("'x\n");
  EXPECT_EQ(cons_pt, before + 5);
  read_text("(x y . z)");
  EXPECT_EQ(cons_pt, before + 7);
  read_text("12\n");
  EXPECT_EQ(cons_pt, before + 7);
}

TEST_F(reader_test, the_symbol_nil_and_the_empty_list_differ) {
  EXPECT_TRUE(is_symbol(read_text("nil\n")));
  EXPECT_EQ(read_text("( )\n"), nil);
}

TEST_F(reader_test, malformed_expressions_are_errors) {
  struct row {
    const char* text;
    const char* message;
  };
  const row rows[] = {
      {"(a . b c)", ") required after 'b'"},
      {"(a . (b c) d)", ") required after '(b c)'"},
      {")", "Unexpected ')'"},
      {".", "Unexpected '.'"},
      {"(. a)", "Unexpected '.'"},
      {"')", "Unexpected ')'"},
      {"(a . )", "Unexpected ')'"},
  };
  for (const row& r : rows) {
    reset_input();  // a failed read leaves its delimiter pushed back
    EXPECT_EQ(error_of([&] { read_text(r.text); }), r.message) << r.text;
  }
}

TEST_F(reader_test, overlong_names_are_read_whole_then_refused) {
  const std::string longest(255, 'n');
  EXPECT_EQ(symbol_name(read_text((longest + "\n").c_str())), longest);
  const std::string text = std::string(300, 'n') + " next\n";
  EXPECT_EQ(error_of([&] { read_text(text.c_str()); }), "Symbol name too long");
  // Reading goes on after the name.
  EXPECT_EQ(printed(read_next(get_token())), "next");
}

TEST_F(reader_test, pushed_back_character_survives) {
  // The newline that ends a number stays pushed back across a new text.
  read_text("12345\n");
  EXPECT_EQ(unget_c, '\n');
  EXPECT_EQ(printed(read_text("ab+cd\n")), "ab+cd");

  set_read_buffer("x");
  unget_one_char('(');
  flush_read_buffer();
  EXPECT_EQ(get_one_char(), '(');
}

TEST_F(reader_test, placed_text_is_cut_to_the_line_buffer) {
  const std::string text(2000, '7');
  set_read_buffer(text.c_str());
  EXPECT_EQ(std::string(read_buffer), text.substr(0, read_buffer_size - 1));
}

}  // namespace
}  // namespace lisp::testing
