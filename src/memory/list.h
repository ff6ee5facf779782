// List primitives shared by the reader, the evaluator and the self-check.
//
// A list is a chain of pairs linked through cdr_e and ended by nil; an
// association list is a list of (key . value) pairs, searched from the
// front with keys compared as words.  No word that is not a pair is ever
// read as one: `car` or `cdr` of anything but nil or a pair raises the
// recoverable error "Not a list %s", and a walk that comes back to a pair it
// has passed raises "Circular list".
#pragma once

#include "memory/cell.h"
#include "memory/store.h"

namespace lisp {

// Raises "Not a list %s" for e, a word that should have been a list.
[[noreturn]] void not_a_list(cell e);

// Raises "Circular list".
[[noreturn]] void circular_list();

// nil for nil, else the first element (the rest) of the pair e.
inline cell car(cell e) {
  if (is_pair(e)) return pair_of(e).car_e;
  if (e != nil) not_a_list(e);
  return nil;
}

inline cell cdr(cell e) {
  if (is_pair(e)) return pair_of(e).cdr_e;
  if (e != nil) not_a_list(e);
  return nil;
}

// Makes value the rest of the pair p: the one way to change a rest after
// the pair is made, which keeps every cache true (see the rules in
// store.h).
void set_cdr(cell p, cell value);

// Makes value the first element of the pair p: the one way to change it,
// which empties every cache, as caches rely on first elements without
// watching them (store.h, rule 1).
void set_car(cell p, cell value);

// set_cdr for a pair that the caller is still building a list of, which
// nothing else can reach yet, so that no cache can be watching its rest:
// the reader's lists, the lists of values and the bindings of application.
inline void set_new_cdr(cell p, cell value) {
  store_detail::pair_to_change(p).cdr_e = value;
}

// A new list being built at its end: its first pair and its last (nil
// while it is empty).  Nothing else can reach it until it is handed out.
// It is passed by value, so that the reader, which nests one per level,
// keeps its two cells in registers.
//   list_end b{}; b = add_at_end(b, x); b = add_at_end(b, y); b.first
struct list_end {
  cell first = nil;
  cell last = nil;
};

// b with element added at its end, in one new pair linked with set_new_cdr.
inline list_end add_at_end(list_end b, cell element) {
  const cell p = cons(element, nil);
  if (b.last == nil) {
    b.first = p;
  } else {
    set_new_cdr(b.last, p);
  }
  b.last = p;
  return b;
}

// The number of pairs in a proper list; 0 for nil.
int list_len(cell list);

// Destructive append: joins b onto the last pair of a and returns a; returns
// b when a is nil, and a unchanged when b is nil.
cell concat2(cell a, cell b);

// Copying append: a new list of the elements of a, ending in b itself.  The
// copy of a's last element is made first.
cell append2(cell a, cell b);

// Room for the pairs of a list being copied, so that the copy can be made
// from its last element back without recursing: append2 and the building
// of a body's environment use it, one copy at a time.  A walk never passes
// more pairs than are in use.
extern cell copy_scratch[cons_store_size];

// Puts the pairs of list, front first, into pairs after the first n and
// returns the new count.  Raises what a walk raises, and "Circular list"
// for a list longer than the pairs in use.
int collect_pairs(cell list, cell (&pairs)[cons_store_size], int n);

// The first entry of the association list whose key is the word key, or nil.
cell assoc(cell key, cell list);

// A new association list: (key . value) in front of alist.  Two pairs.
cell acons(cell key, cell value, cell alist);

// A new association list pairing each key with the value at its position
// (nil once values run out), in reverse key order.  Two pairs per key.
cell pairlis(cell keys, cell values);

// Steps along a list one pair at a time, with the checks described above.
//   for (list_walk w(list); !w.done(); w.next()) use(w.pair());
class list_walk {
 public:
  explicit list_walk(cell list) : pair_(list) { arrive(); }
  bool done() const { return pair_ == nil; }
  cell pair() const { return pair_; }
  cell element() const { return pair_of(pair_).car_e; }
  void next() {
    pair_ = pair_of(pair_).cdr_e;
    arrive();
  }
  // Moves on to rest, the rest of the current pair as it was read before
  // (next() would read it again).
  void next_to(cell rest) {
    pair_ = rest;
    arrive();
  }

 private:
  // Cycle detection after Brent: the walk compares each pair with a marked
  // one and moves the mark forward after 1, 2, 4, ... steps, so a cycle is
  // found within a few rounds of it while a list that merely grows during
  // the walk never is.
  void arrive() {
    if (pair_ == nil) return;
    if (!is_pair(pair_)) not_a_list(pair_);
    if (pair_ == mark_) circular_list();
    if (++steps_ == round_) {
      mark_ = pair_;
      steps_ = 0;
      round_ *= 2;
    }
  }

  cell pair_;
  cell mark_ = nil;
  int steps_ = 0;
  int round_ = 1;
};

}  // namespace lisp
