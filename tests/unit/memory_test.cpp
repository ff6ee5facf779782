// Cells, the two stores, interning and the list primitives.

#include <unistd.h>

#include <string>

#include "toplevel/session.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"

namespace lisp::testing {
namespace {

// Checks the cells of the interpreter and the two stores they come from: how numbers are packed
// into words, how a word is told to be a pair, a symbol or a number, how names are interned, and
// how the list primitives build, share and walk pairs. Many checks compare the fill marks cons_pt
// and symbol_pt before and after a call, so they also fix how much store an operation takes. Both
// stores are global, so tests that need a count take it just before the calls they measure.
class memory_test : public interpreter_test {};

// A number n is held as the word 2n + 1, which keeps the lowest bit set: 11 gives 23, and -56
// gives -111.
TEST(number_encoding, words_and_wrapping) {
  struct row {
    std::int32_t n;
    std::intptr_t word;
  };
  for (const row r : {row{0, 1}, row{1, 3}, row{2, 5}, row{11, 23},
                      row{123, 247}, row{-1, -1}, row{-56, -111}}) {
    EXPECT_EQ(make_number(r.n), static_cast<cell>(r.word)) << r.n;
    EXPECT_EQ(number_value(make_number(r.n)), r.n);
  }
  // One bit goes to the tag, so values wrap at 31 bits: 2^30 comes back as -2^30, the smallest
  // number.
  EXPECT_EQ(number_value(make_number(number_max + 1)), number_min);
  EXPECT_EQ(number_value(make_number(number_min - 1)), number_max);
  EXPECT_EQ(number_value(make_number(std::int32_t{1} << 30)), number_min);
  // nil is read as zero rather than raising an error.
  EXPECT_EQ(number_value(nil), 0);
}

TEST_F(memory_test, class_decision_follows_the_order) {
  const cell p = cons(nil, nil);
  const cell s = make_symbol("abc");
  EXPECT_TRUE(is_pair(p));
  EXPECT_FALSE(is_symbol(p));
  EXPECT_TRUE(is_symbol(s));
  EXPECT_FALSE(is_pair(s));
  // An odd word inside a store is a number, never a pair or a symbol.
  EXPECT_TRUE(is_number(p | 1));
  EXPECT_FALSE(is_pair(p | 1));
  EXPECT_FALSE(is_symbol(s | 1));
  // A pair not yet handed out is of no class.
  const cell unused = reinterpret_cast<cell>(&cons_cell[cons_pt]);
  EXPECT_FALSE(is_pair(unused));
  EXPECT_EQ(printed(unused).front(), '*');
  // nil and the symbol named nil are different words that print alike.
  EXPECT_NE(make_symbol("nil"), nil);
  EXPECT_EQ(printed(make_symbol("nil")), printed(nil));
}

// The counts are exact: a name or binding added to what init() sets up changes them.
TEST_F(memory_test, start_up_uses_81_pairs_and_23_symbols) {
  reset_interpreter();
  init();
  EXPECT_EQ(cons_pt, 81);
  EXPECT_EQ(symbol_pt, 23);
}

TEST_F(memory_test, interning) {
  const int before = symbol_pt;
  const cell a = make_symbol("a");
  EXPECT_EQ(make_symbol("a"), a);
  EXPECT_EQ(symbol_pt, before + 1);
  EXPECT_STREQ(symbol_name(a), "a");
  EXPECT_NE(make_symbol("A"), a);
  EXPECT_EQ(find_symbol("a"), a);

  EXPECT_EQ(find_symbol("absent"), nil);
  // Two slots by now, for "a" and "A"; the failed search for "absent" took none.
  EXPECT_EQ(symbol_pt, before + 2);

  const std::string longest(255, 'x');
  const cell l = make_symbol(longest.c_str());
  EXPECT_EQ(symbol_name(l), longest);
  EXPECT_EQ(find_symbol(longest.c_str()), l);
  const std::string too_long(256, 'x');
  EXPECT_EQ(error_of([&] { make_symbol(too_long.c_str()); }),
            "Symbol name too long");
  // The name of 255 characters took the third slot; the one of 256 raised its error without taking
  // any.
  EXPECT_EQ(symbol_pt, before + 3);
}

TEST_F(memory_test, empty_name_is_interned_like_any_other) {
  EXPECT_EQ(find_symbol(""), nil);
  const cell e = make_symbol("");
  EXPECT_TRUE(is_symbol(e));
  EXPECT_EQ(find_symbol(""), e);
}

// The death tests send standard output to the captured standard error, so
// that the message of the fatal stop can be compared.
TEST_F(memory_test, pair_store_exhaustion_is_fatal) {
  // The statement runs in a child process, so the store filled there stays as it was for the tests
  // that follow.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        while (cons_pt < cons_store_size - 1) cons(nil, nil);
        cons(nil, nil);  // the last pair is still handed out
        fprintf(stderr, "last pair ok\n");
        cons(nil, nil);
      },
      ::testing::ExitedWithCode(1), "^last pair ok\nNo memory\n$");
}

TEST_F(memory_test, symbol_store_exhaustion_is_fatal) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        for (int i = 0; symbol_pt < symbol_store_size; ++i) {
          // Room for "s", the ten digits an int can have, and the closing null.
          char name[16];
          snprintf(name, sizeof name, "s%d", i);
          make_symbol(name);
        }
        if (make_symbol("car") == find_symbol("car") &&
            find_symbol("absent") == nil) {
          // A full store stops only new names, so this line appears only if both searches still
          // work.
          fprintf(stderr, "existing names still found\n");
        }
        make_symbol("absent");
      },
      ::testing::ExitedWithCode(1),
      "^existing names still found\nSymbol overflow\n$");
}

TEST_F(memory_test, accessors_and_length) {
  EXPECT_EQ(car(nil), nil);
  EXPECT_EQ(cdr(nil), nil);
  EXPECT_EQ(list_len(nil), 0);
  EXPECT_EQ(list_len(read_text("(1 2 3)")), 3);
  EXPECT_EQ(error_of([] { car(make_number(5)); }), "Not a list 5");
  EXPECT_EQ(error_of([] { cdr(make_symbol("abc")); }), "Not a list abc");
  // The error names the tail where the walk stopped, not the whole list.
  EXPECT_EQ(error_of([] { list_len(read_text("(1 . 2)")); }), "Not a list 2");
}

TEST_F(memory_test, concat2_joins_in_place) {
  const cell a = read_text("(a)");
  EXPECT_EQ(concat2(nil, a), a);
  EXPECT_EQ(concat2(a, nil), a);
  const cell l = read_text("(a b)");
  EXPECT_EQ(concat2(l, read_text("(c)")), l);
  EXPECT_EQ(printed(l), "(a b c)");
  EXPECT_EQ(printed(cdr(l)), "(b c)");
}

TEST_F(memory_test, append2_copies_the_first_list_only) {
  const cell xy = read_text("(x y)");
  const cell abc = read_text("(a b c)");
  // Taken after both lists are read, since reading uses up pairs too.
  const int before = cons_pt;
  const cell r = append2(xy, abc);
  EXPECT_EQ(cons_pt, before + 2);
  EXPECT_EQ(printed(r), "(x y a b c)");
  EXPECT_EQ(printed(xy), "(x y)");
  EXPECT_EQ(cdr(cdr(r)), abc);
  // The copy of the last element is made first.
  EXPECT_EQ(cdr(r), reinterpret_cast<cell>(&cons_cell[before]));
  EXPECT_EQ(append2(nil, abc), abc);
}

TEST_F(memory_test, association_lists) {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  const cell c = make_symbol("c");
  cell alist = nil;
  const int before = cons_pt;
  alist = acons(a, make_number(1), alist);
  alist = acons(b, make_number(2), alist);
  alist = acons(c, make_number(3), alist);
  // Two pairs for each entry: one holds key and value, the other links it in.
  EXPECT_EQ(cons_pt, before + 6);
  EXPECT_EQ(printed(alist), "((c.3) (b.2) (a.1))");
  EXPECT_EQ(printed(assoc(b, alist)), "(b.2)");
  EXPECT_EQ(assoc(make_symbol("d"), alist), nil);

  // Keys are compared as words.
  const cell numbers = read_text("((1.one) (2.two))");
  EXPECT_EQ(printed(assoc(make_number(2), numbers)), "(2.two)");
  const cell key = read_text("(k)");
  const cell by_pair = acons(key, make_number(1), nil);
  // Reading "(k)" again makes a new pair at another address, so it does not match the key.
  EXPECT_EQ(assoc(read_text("(k)"), by_pair), nil);
  EXPECT_EQ(assoc(key, by_pair), car(by_pair));
}

// Names without a value get nil, printed as (c), and surplus values are dropped.
TEST_F(memory_test, pairlis_pairs_in_reverse_order) {
  EXPECT_EQ(printed(pairlis(read_text("(a b)"), read_text("(1 2)"))),
            "((b.2) (a.1))");
  EXPECT_EQ(printed(pairlis(read_text("(a b c)"), read_text("(1)"))),
            "((c) (b) (a.1))");
  EXPECT_EQ(printed(pairlis(read_text("(a)"), read_text("(1 2 3)"))),
            "((a.1))");
}

TEST_F(memory_test, walks_of_a_circular_list_end) {
  const cell l = read_text("(1 2)");
  set_cdr(cdr(l), l);
  EXPECT_EQ(error_of([&] { list_len(l); }), "Circular list");
  // The first element, 1, is no key and value pair, so that error comes before the circle is
  // noticed.
  EXPECT_EQ(error_of([&] { assoc(make_number(3), l); }), "Not a list 1");
  EXPECT_EQ(error_of([&] { concat2(l, read_text("(3)")); }), "Circular list");
  EXPECT_EQ(error_of([&] { append2(l, nil); }), "Circular list");
  EXPECT_EQ(error_of([&] { pairlis(l, nil); }), "Circular list");
  const cell bindings = read_text("((a.1) (b.2))");
  set_cdr(cdr(bindings), bindings);
  EXPECT_EQ(error_of([&] { assoc(make_symbol("z"), bindings); }),
            "Circular list");
}

}  // namespace
}  // namespace lisp::testing
