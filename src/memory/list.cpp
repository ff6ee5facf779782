#include "memory/list.h"

#include "toplevel/error.h"

namespace lisp {

namespace {

[[noreturn]] void circular() { throw_error("Circular list"); }

[[noreturn]] void not_a_list(cell e) {
  char scratch[print_scratch_size];
  throw_error("Not a list %s", atom_text(e, scratch));
}

// The pairs of the list being copied by append2, so that the copy can be
// made from the last element back without recursing.  A proper list has no
// more pairs than are in use.
cell copy_scratch[cons_store_size];

}  // namespace

void list_walk::arrive() {
  if (pair_ == nil) return;
  if (!is_pair(pair_)) not_a_list(pair_);
  if (pair_ == mark_) circular();
  if (++steps_ == round_) {
    mark_ = pair_;
    steps_ = 0;
    round_ *= 2;
  }
}

cell car(cell e) {
  if (e == nil) return nil;
  if (!is_pair(e)) not_a_list(e);
  return pair_of(e).car_e;
}

cell cdr(cell e) {
  if (e == nil) return nil;
  if (!is_pair(e)) not_a_list(e);
  return pair_of(e).cdr_e;
}

int list_len(cell list) {
  int n = 0;
  for (list_walk w(list); !w.done(); w.next()) ++n;
  return n;
}

cell concat2(cell a, cell b) {
  if (a == nil) return b;
  if (b == nil) return a;
  list_walk w(a);
  while (pair_of(w.pair()).cdr_e != nil) w.next();
  pair_of(w.pair()).cdr_e = b;
  return a;
}

cell append2(cell a, cell b) {
  int n = 0;
  for (list_walk w(a); !w.done(); w.next()) {
    if (n == cons_pt) circular();  // more pairs than exist: a cycle
    copy_scratch[n++] = w.pair();
  }
  cell r = b;
  while (n > 0) r = cons(pair_of(copy_scratch[--n]).car_e, r);
  return r;
}

cell assoc(cell key, cell list) {
  for (list_walk w(list); !w.done(); w.next()) {
    const cell entry = w.element();
    if (car(entry) == key) return entry;
  }
  return nil;
}

cell acons(cell key, cell value, cell alist) {
  const cell entry = cons(key, value);
  return cons(entry, alist);
}

cell pairlis(cell keys, cell values) {
  cell result = nil;
  for (list_walk w(keys); !w.done(); w.next()) {
    result = acons(w.element(), car(values), result);
    values = cdr(values);
  }
  return result;
}

}  // namespace lisp
