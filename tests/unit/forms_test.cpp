// Form records and the decoded-function cache: whatever happens to the
// pairs a route relies on, before an evaluation or during it, and whatever
// sessions ran before, the answer is the general application's.
//
// The built-in (poke p x) makes x the rest of the pair p with set_cdr and
// gives nil: the one change a program can make, to any pair.  Programs
// themselves reach only some pairs that way (the transcript form_records
// shows how); poke reaches every pair a route watches.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "eval/descriptors.h"
#include "eval/eval.h"
#include "eval/forms.h"
#include "toplevel/session.h"
#include "eval/lookup.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

#if defined(__SANITIZE_ADDRESS__)
#define LISP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LISP_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef LISP_ADDRESS_SANITIZER
#define LISP_ADDRESS_SANITIZER 0
#endif

namespace lisp::testing {
namespace {

cell poke(cell p, cell x) {
  if (!is_pair(p)) throw_error("poke needs a pair");
  set_cdr(p, x);
  return nil;
}

class forms_test : public interpreter_test {
 protected:
  void SetUp() override {
    interpreter_test::SetUp();
    make_func("poke", poke, arity_2);
  }
};

// A program: each line and the printed value it must give, in order.
using program = std::vector<std::pair<const char*, const char*>>;

void run(const program& lines) {
  for (const auto& [text, value] : lines) {
    EXPECT_EQ(eval_text(text), value) << text;
  }
}

// Each form is evaluated twice (a descriptor is decoded at its first
// application, and the form's route decided at the next), a rest its route
// relies on is changed, and the form is evaluated again.
TEST_F(forms_test, routes_follow_changes_of_the_rests_they_rely_on) {
  const program programs[] = {
      // The rests of a call's own pairs: the form's, a middle argument's,
      // and the last one's, which ends the list.
      {{"(setq f '(car '(1 2)))\n", "f"},
       {"(eval f)\n", "1"},
       {"(eval f)\n", "1"},
       {"(poke f '('(5 6)))\n", "nil"},
       {"(eval f)\n", "5"}},
      {{"(setq h '(cons 1 2))\n", "h"},
       {"(eval h)\n", "(1.2)"},
       {"(eval h)\n", "(1.2)"},
       {"(poke (cdr h) '(3))\n", "nil"},
       {"(eval h)\n", "(1.3)"},
       {"(poke (cdr (cdr h)) '(4))\n", "nil"},
       {"(eval h)\n",
        "ERROR: Wrong number of arguments 'cons' requires 2, but 3"}},
      // The rest of a descriptor's first pair.
      {{"(setq d (cons '*func* (cdr car)))\n", "d"},
       {"(setq use (lambda () (d '(1 2))))\n", "use"},
       {"(use)\n", "1"},
       {"(use)\n", "1"},
       {"(poke d (cdr cdr))\n", "nil"},
       {"(use)\n", "(2)"}},
      {{"(setq q (cons '*sform* (cdr quote)))\n", "q"},
       {"(setq use (lambda () (q (t 1))))\n", "use"},
       {"(use)\n", "(t 1)"},
       {"(use)\n", "(t 1)"},
       {"(poke q (cdr cond))\n", "nil"},
       {"(use)\n", "1"}},
      // The rests of a closure's first three pairs and of its parameter
      // list; not the rest of its fourth pair, which lambda changes.
      {{"(setq c '(lambda (x) (car x) ()))\n", "c"},
       {"(setq use (lambda () (c '(1 2))))\n", "use"},
       {"(use)\n", "1"},
       {"(use)\n", "1"},
       {"(poke c '((x) (cdr x) ()))\n", "nil"},
       {"(use)\n", "(2)"},
       {"(poke (cdr c) '((car (cdr x)) ()))\n", "nil"},
       {"(use)\n", "2"},
       {"(poke (car (cdr c)) '(w))\n", "nil"},
       {"(use)\n", "ERROR: Wrong number of arguments 'c' requires 2, but 1"}},
      {{"(setq c '(lambda (x) y ((y . 1))))\n", "c"},
       {"(setq use (lambda () (c 0)))\n", "use"},
       {"(use)\n", "1"},
       {"(use)\n", "1"},
       {"(poke (cdr (cdr c)) '(((y . 2))))\n", "nil"},
       {"(use)\n", "2"}},
      // The rests of a cond form, of the pairs of its clause list and of
      // its clauses.
      {{"(setq k '(cond (nil 1) (t 2)))\n", "k"},
       {"(eval k)\n", "2"},
       {"(eval k)\n", "2"},
       {"(poke (car (cdr (cdr k))) '(3))\n", "nil"},
       {"(eval k)\n", "3"},
       {"(poke (cdr k) '((t 4)))\n", "nil"},
       {"(eval k)\n", "4"},
       {"(poke (cdr (cdr k)) '((t 5)))\n", "nil"},
       {"(eval k)\n", "4"},
       {"(poke k '((nil 6) (nil 7)))\n", "nil"},
       {"(eval k)\n", "nil"},
       {"(poke (cdr (cdr k)) '((t 8)))\n", "nil"},
       {"(eval k)\n", "8"}},
      // A cond of more clauses than its record holds: the rest of the
      // second clause's pair, which the record does not rely on, and the
      // second clause itself.
      {{"(setq k '(cond (nil 1) (nil 2) (nil 3) (t 4)))\n", "k"},
       {"(eval k)\n", "4"},
       {"(eval k)\n", "4"},
       {"(poke (cdr (cdr k)) '((t 5)))\n", "nil"},
       {"(eval k)\n", "5"},
       {"(poke (car (cdr (cdr k))) '(6))\n", "nil"},
       {"(eval k)\n", "5"},
       {"(poke (cdr (cdr k)) nil)\n", "nil"},
       {"(eval k)\n", "nil"},
       {"(setq k (list 'cond '(nil 1) '((poke (cdr (cdr k)) '((t 7))) 2) "
        "'(t 3)))\n",
        "k"},
       {"(eval k)\n", "7"}},
      // setq and quote forms.
      {{"(setq s '(setq x 5))\n", "s"},
       {"(eval s)\n", "x"},
       {"(eval s)\n", "x"},
       {"(poke (cdr s) '(6))\n", "nil"},
       {"(eval s)\n", "x"},
       {"x\n", "6"},
       {"(poke s '(y 7))\n", "nil"},
       {"(eval s)\n", "y"},
       {"y\n", "7"}},
      // A form evaluated again within one evaluation, with no new form in
      // between that would make a record.
      {{"(setq g '(car '(1 2)))\n", "g"},
       {"(setq twice (lambda (x) (list (eval g) (poke g x) (eval g))))\n",
        "twice"},
       {"(twice '('(3 4)))\n", "(1 nil 3)"},
       {"(twice '('(5 6)))\n", "(3 nil 5)"}},
      // Forms computed in place without a frame of their own, the test of
      // a cond and a closure's argument: their operators rebound, and the
      // test's argument list changed.
      {{"(setq g (lambda (n) (cond ((> n 0) (g (- n 1))) (t n))))\n", "g"},
       {"(g 3)\n", "0"},
       {"(g 3)\n", "0"},
       {"(setq > =)\n", ">"},
       {"(g 3)\n", "3"},
       {"(setq > car)\n", ">"},
       {"(g 3)\n", "ERROR: Wrong number of arguments '>' requires 1, but 2"},
       {"(setq > eq)\n", ">"},
       {"(poke (car (car (cdr (car (cdr (cdr g)))))) '(n 3))\n", "nil"},
       {"(g 3)\n", "2"},
       {"(setq - (lambda (a b) 7))\n", "-"},
       {"(g 3)\n", "7"}},
      {{"(setq qq '(quote a))\n", "qq"},
       {"(eval qq)\n", "a"},
       {"(eval qq)\n", "a"},
       {"(poke qq '(b))\n", "nil"},
       {"(eval qq)\n", "b"}},
  };
  for (const program& p : programs) run(p);
}

// Every cache that relies on the rest of a pair, after set_cdr has changed
// that rest: the answer is the one a reading of the pairs gives.
TEST_F(forms_test, every_cache_follows_set_cdr) {
  const program programs[] = {
      // The key summaries of a body's environment, whose first pair the
      // body reaches as the environment that a closure made from a new
      // lambda form captures: a binding joined on behind it is found.  The
      // environment built without a captured one, and the one built with
      // it.
      {{"(setq env-of (lambda (c) (car (cdr (cdr (cdr c))))))\n", "env-of"},
       {"(setq here '(eval (list 'lambda () 'a)))\n", "here"},
       {"(setq probe (lambda (a) (cond ((poke (env-of (eval here)) "
        "'((b . 2))) 0) (t b))))\n",
        "probe"},
       {"(probe 1)\n", "2"},
       {"(probe 1)\n", "2"},
       {"(setq outer ((lambda (o) (lambda (a) (cond ((poke (env-of (eval "
        "here)) '((b . 3))) 0) (t b)))) 0))\n",
        "outer"},
       {"(outer 1)\n", "3"}},
      // A route's closure: its parameter list, on which the bound
      // environment relies, made one longer.
      {{"(setq c '(lambda (x) x ()))\n", "c"},
       {"(setq use (lambda () (c 1)))\n", "use"},
       {"(use)\n", "1"},
       {"(use)\n", "1"},
       {"(poke (car (cdr c)) '(y))\n", "nil"},
       {"(use)\n", "ERROR: Wrong number of arguments 'c' requires 2, but 1"}},
      // Last, as car is of no use after it.  A route keeps the routine and
      // arity it decoded from car's descriptor: its rest (F . A) given the
      // arity 2.
      {{"(setq f '(car '(1 2)))\n", "f"},
       {"(eval f)\n", "1"},
       {"(eval f)\n", "1"},
       {"(poke (cdr car) 2)\n", "nil"},
       {"(eval f)\n",
        "ERROR: Wrong number of arguments 'car' requires 2, but 1"},
       {"(car '(1 2))\n",
        "ERROR: Wrong number of arguments 'car' requires 2, but 1"}},
  };
  for (const program& p : programs) run(p);
}

// The global index follows changes of the spine of the global environment:
// a binding put in behind its first pair hides a later one; a spine that
// no longer ends in nil is reported as the plain search reports it.
TEST_F(forms_test, the_global_index_follows_set_cdr) {
  eval_text("(setq first 1)\n");  // the first pair of top_env
  const cell rest = cdr(top_env);
  poke(top_env, acons(make_symbol("car"), make_number(7), rest));
  EXPECT_EQ(eval_text("car\n"), "7");
  poke(top_env, acons(make_symbol("fresh"), make_number(8), rest));
  EXPECT_EQ(eval_text("fresh\n"), "8");
  EXPECT_EQ(eval_text("car\n"), "(*func* 1.1)");
  poke(top_env,
       cons(cons(make_symbol("broken"), make_number(9)), make_number(5)));
  EXPECT_EQ(eval_text("first\n"), "1");
  EXPECT_EQ(eval_text("broken\n"), "9");
  EXPECT_EQ(eval_text("car\n"), "ERROR: Not a list 5");
  poke(top_env, rest);
  EXPECT_EQ(eval_text("car\n"), "(*func* 1.1)");
  EXPECT_EQ(eval_text("broken\n"), "ERROR: Undefined symbol 'broken'");
}

// Changes made by the evaluation of a part of the form itself.
TEST_F(forms_test, changes_while_a_form_is_evaluated) {
  run({
      // cond: a false first test changes the second clause's value, then
      // the clause list; a true test changes its own clause.
      {"(setq second '(t 2))\n", "second"},
      {"(setq k (list 'cond '((poke second '(3)) 1) second))\n", "k"},
      {"(eval k)\n", "3"},
      {"(setq k (list 'cond '((poke (cdr k) '((nil 4) (t 5))) 1) second))\n",
       "k"},
      {"(eval k)\n", "5"},
      {"(setq first (list '(cdr (list (poke first '(5)) t)) 1))\n", "first"},
      {"(eval (list 'cond first))\n", "5"},
      {"(setq last (list '(cdr (list (poke last '(6)) t)) 1))\n", "last"},
      {"(eval (list 'cond '(nil 0) last))\n", "6"},
      {"(setq k (list 'cond '(nil 0) '((poke (cdr (cdr k)) '((t 7))) 1)))\n",
       "k"},
      {"(eval k)\n", "7"},
      // The second test changes the rest of the clause list's first pair,
      // which the walk over the clauses has passed.
      {"(setq k (list 'cond '(nil 0) '((poke (cdr k) '((nil 8) (t 9))) 1)))\n",
       "k"},
      {"(eval k)\n", "nil"},
      // A closure call: the first argument lengthens the argument list; the
      // second changes the rest of the first argument's pair, which the
      // evaluation of the arguments has passed; the first changes the
      // parameter list into one that does not end in nil.
      {"(setq two (lambda (a b) b))\n", "two"},
      {"(setq call (list 'two '(poke (cdr (cdr call)) '(zz)) 1))\n", "call"},
      {"(eval call)\n", "ERROR: Undefined symbol 'zz'"},
      {"(setq three (lambda (a b c) c))\n", "three"},
      {"(setq call (list 'three 1 '(poke (cdr call) '(zz zz)) 3))\n", "call"},
      {"(eval call)\n", "3"},
      {"(setq one '(lambda (x) x ()))\n", "one"},
      {"(setq call '(one (poke (car (cdr one)) 5)))\n", "call"},
      {"(eval call)\n", "ERROR: Not a list 5"},
      // The operator's evaluation gives the form another argument list, at
      // the third evaluation, when the form has a route: the application
      // is of the arguments the form had before.
      {"(setq flag nil)\n", "flag"},
      {"(setq f (list '(cond ((cond (flag (poke f '(1 2)))) 0) (t +)) 3 4))\n",
       "f"},
      {"(eval f)\n", "7"},
      {"(eval f)\n", "7"},
      {"(setq flag t)\n", "flag"},
      {"(eval f)\n", "7"},
      {"(eval f)\n", "3"},
      {"(setq f (list '(cond ((cond (flag (poke f '(1)))) 0) (t car)) "
       "''(5)))\n",
       "f"},
      {"(eval f)\n", "5"},
      {"(eval f)\n", "ERROR: Not a list 1"},
  });
}

// The operator expression of a form is evaluated before the form's route is
// looked at; when that evaluation empties the records, the record looked up
// before it may by then belong to another form.  Here it would belong to
// (car (list car)), the first form evaluated after the records were
// emptied inside grab, as the form itself was the first record before.
TEST_F(forms_test, a_record_is_looked_up_again_after_the_operator) {
  run({
      {"(setq f '(car '(1 2)))\n", "f"},
      {"(eval f)\n", "1"},
      {"(eval f)\n", "1"},
      {"(setq grab (lambda () (cond ((poke grab (cdr grab)) 0) "
       "(t (car (list car))))))\n",
       "grab"},
      {"(poke f (cdr f))\n", "nil"},  // empties the records
      {"((grab) '(1 2))\n", "1"},
  });
}

// Runs the program under an address-space limit of what the process uses
// now and 256 KiB more; 0 when every value was the one expected and the
// records could not be allocated.
int run_without_room(const program& lines) {
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t room =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
      (rlim_t{256} << 10);
  const rlimit limit{room, room};
  bool same = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
  for (const auto& [text, value] : lines) {
    same = same && eval_text(text) == value;
  }
  return same && form_detail::records == nullptr ? 0 : 1;
}

// Where the memory for the records cannot be had, every form shares one
// record, decided at each evaluation, and the answers stay the same.  The
// program runs in a process started afresh, as the records of earlier tests
// would be there already, under an address-space limit that leaves no room
// for the records; then here, with them.
TEST_F(forms_test, without_records_the_answers_are_the_same) {
#if LISP_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's own memory does not fit under the limit";
#endif
  const program p = {
      {"(setq fib (lambda (n) (cond ((> 2 n) n) "
       "(t (+ (fib (- n 1)) (fib (- n 2)))))))\n",
       "fib"},
      {"(fib 15)\n", "610"},
      {"(setq mk (lambda (n) (lambda () (setq n (+ n 1)))))\n", "mk"},
      {"(setq c (mk 0))\n", "c"},
      {"(list (c) (c) c)\n", "(n n (lambda nil (setq n (+ n 1)) ((n.2))))"},
      {"(setq if (macro (c th el) (list 'cond (list c th) (list t el))))\n",
       "if"},
      {"(if (= 1 1) 'yes 'no)\n", "yes"},
      {"(setq L '(lambda () (cdr (cons (eval L) list))))\n", "L"},
      {"(eval (cdr (cdr L)))\n", "nil"},
      {"(setq f '(car '(1 2)))\n", "f"},
      {"(list (eval f) (poke f '('(3))) (eval f))\n", "(1 nil 3)"},
      {"(car 1 2)\n",
       "ERROR: Wrong number of arguments 'car' requires 1, but 2"},
      {"(setq n 100000)\n", "n"},
      {"((lambda () (cond ((= n 0) 'done) ((setq n (- n 1)) (loop)))))\n",
       "ERROR: Undefined symbol 'loop'"},
      {"(setq loop (lambda () (cond ((= n 0) 'done) ((setq n (- n 1)) "
       "(loop)))))\n",
       "loop"},
      {"(loop)\n", "done"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(run_without_room(p)), ::testing::ExitedWithCode(0),
              "");
  run(p);
  EXPECT_NE(form_detail::records, nullptr);
}

// Pairs are handed out again after a reset, at the same addresses, and the
// start-up bindings put the same descriptors in the same pairs: neither a
// decoded function nor a form record of the earlier session may show.
TEST_F(forms_test, a_new_session_remembers_nothing) {
  const char* const call = "((cons '*func* code) '(5 6))\n";
  const cell code = read_text("(1 . 1)");  // car's identifier and code
  EXPECT_EQ(eval_text(call, acons(make_symbol("code"), code, nil)), "5");
  for (int i = 0; i < 8; ++i) cons(nil, nil);  // room for g's parts below
  const cell f = read_text("(car '(1 2))");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(printed(eval(f, nil)), "1");
  const std::ptrdiff_t code_at = &pair_of(code) - &cons_cell[0];
  const std::ptrdiff_t form_at = &pair_of(f) - &cons_cell[0];

  reset_interpreter();
  init();
  make_func("poke", poke, arity_2);
  while (cons_pt < code_at) cons(nil, nil);
  const cell other = read_text("(2 . 1)");  // cdr's
  ASSERT_EQ(&pair_of(other) - &cons_cell[0], code_at);
  EXPECT_EQ(eval_text(call, acons(make_symbol("code"), other, nil)), "(6)");
  // A form of the same operator at the same pair, whose argument lies
  // elsewhere, made with cons alone: no set_cdr meets a pair that was
  // watched in the earlier session.
  while (cons_pt < form_at - 8) cons(nil, nil);
  const cell numbers =
      cons(make_number(7), cons(make_number(5), cons(make_number(6), nil)));
  const cell quoted = cons(quote_sym, cons(numbers, nil));
  const cell rest = cons(make_symbol("cdr"), cons(quoted, nil));
  const cell g = cons(make_symbol("car"), cons(rest, nil));
  ASSERT_EQ(&pair_of(g) - &cons_cell[0], form_at);
  EXPECT_EQ(printed(eval(g, nil)), "5");
}

}  // namespace
}  // namespace lisp::testing
