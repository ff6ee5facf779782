/*
 * Walks, copies and relinks lists held in the pair store. Traversals go through list_walk or the
 * checked car and cdr, so a malformed list raises an error. Changes to existing pairs pass through
 * set_cdr and set_car, which notify the caches.
 */
#include "memory/list.h"

#include "base/error.h"

namespace lisp {

cell copy_scratch[cons_store_size];

void not_a_list(cell e) {
  char scratch[print_scratch_size];
  throw_error("Not a list %s", atom_text(e, scratch));
}

void circular_list() { throw_error("Circular list"); }

void set_cdr(cell p, cell value) {
  const bool relied_on = is_watched(p);
  store_detail::pair_to_change(p).cdr_e = value;
  if (relied_on) [[unlikely]] {
    // The new rest is already stored, because a cache may rebuild itself from the pairs during
    // this call.
    store_detail::note_watched_change();
  }
}

void set_car(cell p, cell value) {
  store_detail::pair_to_change(p).car_e = value;
  store_detail::note_watched_change();
}

int list_len(cell list) {
  int n = 0;
  for (list_walk w(list); !w.done(); w.next()) ++n;
  return n;
}

cell concat2(cell a, cell b) {
  if (a == nil) return b;
  if (b == nil) return a;
  // Stops on the last pair; walking until done would leave nil, with nothing to link b to.
  list_walk w(a);
  while (pair_of(w.pair()).cdr_e != nil) w.next();
  set_cdr(w.pair(), b);
  return a;
}

int collect_pairs(cell list, cell (&pairs)[cons_store_size], int n) {
  for (list_walk w(list); !w.done(); w.next()) {
    if (n == cons_pt) circular_list();  // more pairs than are in use
    pairs[n++] = w.pair();
  }
  return n;
}

cell append2(cell a, cell b) {
  int n = collect_pairs(a, copy_scratch, 0);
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
    // Keys (a b) with values (1) give ((b . nil) (a . 1)), since car and cdr of nil are nil.
    result = acons(w.element(), car(values), result);
    values = cdr(values);
  }
  return result;
}

}  // namespace lisp
