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

// nil for nil, else the first element (the rest) of the pair e.
cell car(cell e);
cell cdr(cell e);

// The number of pairs in a proper list; 0 for nil.
int list_len(cell list);

// Destructive append: joins b onto the last pair of a and returns a; returns
// b when a is nil, and a unchanged when b is nil.
cell concat2(cell a, cell b);

// Copying append: a new list of the elements of a, ending in b itself.  The
// copy of a's last element is made first.
cell append2(cell a, cell b);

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

 private:
  void arrive();

  // Cycle detection after Brent: the walk compares each pair with a marked
  // one and moves the mark forward after 1, 2, 4, ... steps, so a cycle is
  // found within a few rounds of it while a list that merely grows during
  // the walk never is.
  cell pair_;
  cell mark_ = nil;
  int steps_ = 0;
  int round_ = 1;
};

}  // namespace lisp
