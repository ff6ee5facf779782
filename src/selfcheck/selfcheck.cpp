// The checks, in their fixed order.  Every group works on the live global
// state that start-up and the groups before it have left, and the later
// checks of a group rely on what the earlier ones changed.  Where one check
// makes several values, they are made one statement at a time so that the
// order of allocation does not depend on the compiler.


#include "base/error.h"
#include "base/host.h"
#include "eval/builtins.h"
#include "eval/descriptors.h"
#include "eval/eval.h"
#include "eval/lookup.h"
#include "eval/special_forms.h"
#include "memory/list.h"
#include "memory/store.h"
#include "printer/printer.h"
#include "reader/input.h"
#include "reader/reader.h"
#include "reader/tokenizer.h"
#include "selfcheck/selfcheck.h"

namespace lisp {

namespace {

void test_make_symbol() {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  assert_str_eq("a", symbol_name(a), "make symbol - name");
  assert_str_eq("b", symbol_name(b), "make symbol - name");
  // Compares the cells themselves, not their names: a second request for "a" must give back the
  // same symbol.
  assert_bool(make_symbol("a") == a, "make symbol - ident");
}

void test_print() {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  assert_str_eq("123", sprint_e(make_number(123)), "print(number)");
  assert_str_eq("abc", sprint_e(make_symbol("abc")), "print(symbol)");
  assert_str_eq("(a)", sprint_e(cons(a, nil)), "print((a))");
  assert_str_eq("(a.b)", sprint_e(cons(a, b)), "print((a.b))");
  assert_str_eq("(a b)", sprint_e(cons(a, cons(b, nil))), "print((a b))");
  assert_str_eq("(a 123 b)",
                sprint_e(cons(a, cons(make_number(123), cons(b, nil)))),
                "print((a 123 b))");
}

// Walks one line through the tokenizer. The returned pointer is the same on every call, so the
// fields of one token must be checked before the next get_token overwrites them.
void test_token() {
  set_read_buffer("(123 abcd\t-56 .-)\n");
  token_t* tk = get_token();
  assert_char_eq("(", tk->kind, "get_token (");
  tk = get_token();
  assert_char_eq("N", tk->kind, "get_token 123 (tk)");
  assert_int_eq(123, tk->number, "get_token 123 (number)");
  tk = get_token();
  assert_char_eq("S", tk->kind, "get_token abcd (tk)");
  assert_str_eq("abcd", tk->name, "get_token abcd (name)");
  tk = get_token();
  assert_char_eq("N", tk->kind, "get_token -56 (tk)");
  // The "-" counts as a sign because a digit follows it directly; the digits are read as 56 and
  // then negated.
  assert_int_eq(-56, tk->number, "get_token -56 number)");
  tk = get_token();
  assert_char_eq(".", tk->kind, "get_token .");
  tk = get_token();
  // Here ")" follows the "-", so get_token puts the ")" back and reads "-" as a name; the ")" then
  // comes out as the next token.
  assert_char_eq("S", tk->kind, "get_token - (tk)");
  assert_str_eq("-", tk->name, "get_token - (name)");
  tk = get_token();
  assert_char_eq(")", tk->kind, "get_token )");
}

// Reads just the first expression of the text and compares its printed form, so differences in
// spacing between text and expected do not matter.
void check_read(const char* text, const char* expected, const char* label) {
  set_read_buffer(text);
  assert_lisp_eq(expected, read_next(get_token()), label);
}

void test_read() {
  check_read("12345\n", "12345", "read 12345");
  check_read("ab+cd\n", "ab+cd", "read ab+cd");
  // The ")" comes before any element, so read_list returns the first pair of a list that has none,
  // which is nil.
  check_read("( )\n", "nil", "read ()");
  check_read("( a )\n", "(a)", "read (a)");
  check_read("( a . b )\n", "(a.b)", "read (a.b)");
  check_read("( a  b )\n", "(a b)", "read (a b)");
  check_read("( a  b )\n", "(a b)", "read (a b)");
  check_read("( a  b c)\n", "(a b c)", "read (a b c)");
  check_read("((a)  (b c))\n", "((a) (b c))", "read ((a) (b c))");
  check_read("(( a ( b (c  d) ) ) e)\n", "((a (b (c d))) e)",
             "read ((a (b (c d))) e)");
  check_read("'a\n", "(quote a)", "read 'a");
  check_read("'(a b c)\n", "(quote (a b c))", "read '(a b c)");
  // No newline is needed here: the last ")" completes the list without a look at the next
  // character, whereas a bare number or name ends only at the character after it.
  check_read("((a.1)(b.1))", "((a.1) (b.1))", "read ((a.1) (b.1))");
  // The dotted tail is itself a list, so its elements simply continue the outer one and the dot
  // disappears in print.
  check_read("(c.(= n 0))", "(c = n 0)", "read (c.(= n 0))");
}

void test_function() {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  const cell c = make_symbol("c");
  const cell d = make_symbol("d");
  const cell l = cons(a, cons(b, nil));
  cell alist = nil;
  assert_lisp_eq("(a b)", l, "cons(a (cons b nil))");
  assert_lisp_eq("(a)", concat2(nil, cons(a, nil)), "concat2(nil, (a))");
  // Changes l itself: (c) is joined to its last pair. From here on l is (a b c), which is why the
  // checks below expect (b c) for its cdr and 3 for its length.
  assert_lisp_eq("(a b c)", concat2(l, cons(c, nil)), "concat2((a b), (c))");
  assert_lisp_eq("a", car(l), "car((abc))");
  assert_lisp_eq("(b c)", cdr(l), "cdr((abc))");
  assert_int_eq(3, list_len(l), "list_len((a b))");
  const cell xy = lisp_obj("(x y)");
  assert_lisp_eq("(x y a b c)", append2(xy, l), "append2((x y), (a b c))");
  // Each acons puts its pair in front, so the list ends up in the reverse order of these
  // statements, with c first.
  alist = acons(a, make_number(1), alist);
  alist = acons(b, make_number(2), alist);
  alist = acons(c, make_number(3), alist);
  assert_lisp_eq("((c.3) (b.2) (a.1))", alist, "acons()");
  assert_lisp_eq("(b.2)", assoc(b, alist), "asooc(ok)");
  assert_lisp_eq("nil", assoc(d, alist), "asooc(nil)");
  const cell keys = lisp_obj("(a b)");
  const cell values = lisp_obj("(1 2)");
  // The pairs come out in reverse order of the keys: b, the second key, stands first.
  assert_lisp_eq("((b.2) (a.1))", pairlis(keys, values), "pairlis");
  assert_lisp_eq("(11 22 33)", list_f(lisp_obj("(11 22 33)")), "list");
  cell x = lisp_obj("2");
  assert_lisp_eq("5", add(x, lisp_obj("3")), "add()");
  x = lisp_obj("3");
  assert_lisp_eq("1", subtract(x, lisp_obj("2")), "subtract()");
  x = lisp_obj("2");
  assert_lisp_eq("6", multiply(x, lisp_obj("3")), "multiply()");
  x = lisp_obj("10");
  // Integer division drops the fraction: 10 / 4 gives 2.
  assert_lisp_eq("2", divide(x, lisp_obj("4")), "divide()");
  x = lisp_obj("3");
  assert_lisp_eq("t", gt(x, lisp_obj("2")), "gt():t");
  x = lisp_obj("2");
  assert_lisp_eq("nil", gt(x, lisp_obj("3")), "gt():nil");
  assert_lisp_eq("t", eq(a, a), "eq():t");
  assert_lisp_eq("nil", eq(a, b), "eq():nil");
}

void test_special_form() {
  const cell a = make_symbol("a");
  const cell b = make_symbol("b");
  const cell c = make_symbol("c");
  cell env = top_env;
  // The local bindings go in front of the global ones, and top_env itself is left as it was.
  env = acons(a, lisp_obj("11"), env);
  env = acons(b, nil, env);

  // The argument list is the unevaluated (b a). setq evaluates a in env, which gives 11, and
  // replaces the nil in b's existing pair, so assoc on the same env sees the new value.
  setq(cons(b, cons(a, nil)), env);
  assert_lisp_eq("11", cdr(assoc(b, env)), "setq(b a)");
  // With nil as the environment there is no local binding to change, so c becomes a global one. It
  // keeps the value 22 for the groups that follow.
  setq(cons(c, cons(make_number(22), nil)), nil);
  assert_lisp_eq("22", cdr(assoc(c, top_env)), "setq(c 22) top level");

  // The three cond checks take one clause each: 4 > 3 stops at the first, 3 = 3 at the second, and
  // with 1 against 3 both tests give nil, so the t clause answers -1.
  assert_lisp_eq("1", cond(lisp_obj("(((> 4 3) 1) ((= 4 3) 0) (t -1))"), env),
                 "cond 1");
  assert_lisp_eq("0", cond(lisp_obj("(((> 3 3) 1) ((= 3 3) 0) (t -1))"), env),
                 "cond 2");
  assert_lisp_eq("-1", cond(lisp_obj("(((> 1 3) 1) ((= 1 3) 0) (t -1))"), env),
                 "cond 3");

  // lambda_f gets the parameters and body as one list and the environment separately; the closure
  // is a plain list with that environment as its last element.
  cell form = lisp_obj("((x y) (+ x y))");
  assert_lisp_eq("(lambda (x y) (+ x y) ((x.1) (y.2)))",
                 lambda_f(form, lisp_obj("((x.1) (y.2))")), "lambda");
  // The expected text differs from the input in two places: 'cond is read as (quote cond), and the
  // pair (c.(= n 0)) prints as (c = n 0).
  form = lisp_obj("((c th el) (list 'cond (list c th) (list t el)))");
  assert_lisp_eq(
      "(macro (c th el) (list (quote cond) (list c th) (list t el)) "
      "((c = n 0) (th.1) (el.5)))",
      macro_f(form, lisp_obj("((c.(= n 0)) (th.1) (el.5))")), "macro");
}

void test_apply_eval() {
  cell a;
  cell b;
  // a and b become symbols whose value is themselves, so the checks below can pass them as
  // arguments and still find a and b in the result.
  make_self_value_symbol("a", &a);
  make_self_value_symbol("b", &b);
  const cell l = cons(a, cons(b, nil));
  const cell env = top_env;
  const char* const mbody = "((c th el) (list 'cond (list c th) (list t el)))";

  assert_lisp_eq("(a.b)", apply(lisp_obj("cons"), l, env), "apply(func)");
  cell f = lisp_obj("quote");
  // The list l is wrapped once more because it is the single argument; quote hands it back
  // unevaluated.
  assert_lisp_eq("(a b)", apply(f, cons(l, nil), env), "apply(sform)");

  f = lambda_f(lisp_obj("((x y) (+ x y))"), env);
  assert_lisp_eq("3", apply(f, lisp_obj("(1 2)"), env), "apply(lambda)");

  // Only the captured environment supplies n here, since the call passes just x = 3 and the plain
  // env. The result 3 + 5 = 8 shows that the body sees the bindings of the closure.
  cell captured = cons(lisp_obj("(n.5)"), env);
  f = lambda_f(lisp_obj("((x) (+ x n))"), captured);
  assert_lisp_eq("8", apply(f, lisp_obj("(3)"), env), "apply(lambda+closure)");

  // The arguments reach the macro unevaluated: c is the form (= n 0), th is 1 and el is 5, so the
  // body builds (cond ((= n 0) 1) (t 5)). That expansion is evaluated with the caller's n, giving
  // 5 for n = 2 and 1 for n = 0 below. The parameter c has to hide the global c, which still holds
  // 22.
  f = macro_f(lisp_obj(mbody), env);
  cell args = lisp_obj("((= n 0) 1 5)");
  assert_lisp_eq("5", apply(f, args, cons(lisp_obj("(n.2)"), env)),
                 "macro 1");
  f = macro_f(lisp_obj(mbody), env);
  args = lisp_obj("((= n 0) 1 5)");
  assert_lisp_eq("1", apply(f, args, cons(lisp_obj("(n.0)"), env)),
                 "macro 2");

  assert_lisp_eq("nil", eval(nil, env), "eval(nil)");
  assert_lisp_eq("11", eval(make_number(11), env), "eval(number)");
  assert_lisp_eq("a", eval(a, env), "eval(symbol value)");
  // The a in the given environment wins over the global a, whose value is the symbol itself.
  assert_lisp_eq("2", eval(a, lisp_obj("((b.1)(a.2))")), "eval(bind value)");
}

}  // namespace

void test() {
  write_text("** Testing **\n");
  try {
    test_make_symbol();
    test_print();
    test_token();
    test_read();
    test_function();
    test_special_form();
    test_apply_eval();
  } catch (const lisp_error&) {
    // The arguments of an assertion are evaluated before its label is written, so an error raised
    // there leaves the error line without a label; the last line reported OK tells how far the run
    // came.
    error_print();
    exit_process(1);
  }
  write_text("** Test end **\n");
  exit_process(0);
}

}  // namespace lisp
