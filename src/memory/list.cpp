#include "memory/list.h"

#include <cstdint>
#include <cstring>

#include "toplevel/error.h"

namespace lisp {

namespace {

// The pairs of the list being copied by append2, so that the copy can be
// made from the last element back without recursing.  A walk never passes
// more pairs than are in use.
cell copy_scratch[cons_store_size];

}  // namespace

// Key summaries.  The summary of a pair is a set of 32 bits holding, for
// every entry of the association list that starts at the pair, the bit of
// the entry's key (`key_bit`).  A bit that is clear says that no entry from
// there to the end has a key with that bit, so a search for such a key can
// stop at once: the plain search would have walked to the end and found
// nothing.  0 means the pair has no summary.
//
// Only `append2` gives summaries, and only to a pair whose element is a pair
// (a well-formed entry) and whose rest is nil or a pair with a summary, so a
// summarised list is well formed, ends in nil and has no cycle: skipping its
// walk skips no error either.  Keys never change (nothing writes a pair's
// car_e after `cons`), but the chain of a list can, through `set_cdr`.  That
// happens to a summarised pair only when a program hands an environment it
// took from a closure to lambda as a form; from then on no summary is
// trusted and searches walk as they always did.
std::uint32_t key_summary[cons_store_size];
bool summaries_trusted = true;

namespace {

std::size_t pair_index(cell p) {
  return (p - reinterpret_cast<cell>(&cons_cell[0])) / sizeof(cons_t);
}

// Gives the new pair p its summary, where it can have one.
void note_summary(cell p) {
  const cons_t& pair = pair_of(p);
  if (!is_pair(pair.car_e)) return;
  std::uint32_t rest = 0;
  if (pair.cdr_e != nil) {
    if (!is_pair(pair.cdr_e)) return;
    rest = key_summary[pair_index(pair.cdr_e)];
    if (rest == 0) return;
  }
  key_summary[pair_index(p)] = key_bit(pair_of(pair.car_e).car_e) | rest;
}

// True when the summary of the pair p shows that no entry from p on has a
// key with the given bit.
bool summary_excludes(cell p, std::uint32_t bit) {
  const std::uint32_t summary = key_summary[pair_index(p)];
  return summary != 0 && (summary & bit) == 0 && summaries_trusted;
}

}  // namespace

void not_a_list(cell e) {
  char scratch[print_scratch_size];
  throw_error("Not a list %s", atom_text(e, scratch));
}

void circular_list() { throw_error("Circular list"); }

void set_cdr(cell p, cell value) {
  if (key_summary[pair_index(p)] != 0) summaries_trusted = false;
  pair_of(p).cdr_e = value;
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
  set_cdr(w.pair(), b);
  return a;
}

namespace {

// Puts the pairs of list into copy_scratch after the first n, and returns
// the new count.
int collect_pairs(cell list, int n) {
  for (list_walk w(list); !w.done(); w.next()) {
    if (n == cons_pt) circular_list();  // more pairs than are in use
    copy_scratch[n++] = w.pair();
  }
  return n;
}

// A new list of the elements of the first n pairs in copy_scratch, ending in
// tail; the copy of the last element is made first.
cell copy_collected(int n, cell tail) {
  cell r = tail;
  while (n > 0) {
    r = cons(pair_of(copy_scratch[--n]).car_e, r);
    note_summary(r);
  }
  return r;
}

}  // namespace

cell append2(cell a, cell b) { return copy_collected(collect_pairs(a, 0), b); }

cell assoc(cell key, cell list) {
  const std::uint32_t bit = key_bit(key);
  for (list_walk w(list); !w.done(); w.next()) {
    if (summary_excludes(w.pair(), bit)) return nil;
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

cell bind_onto(cell keys, cell values, cell rest, cell tail) {
  // pairlis, keeping the entries for the copy, front first.  The first
  // spine pair made is the last of the new list.
  int n = 0;
  cell bindings = nil;
  cell last = nil;
  for (list_walk w(keys); !w.done(); w.next()) {
    bindings = acons(w.element(), car(values), bindings);
    values = cdr(values);
    if (last == nil) last = bindings;
    ++n;
  }
  for (int i = 0; i < n; ++i, bindings = pair_of(bindings).cdr_e) {
    copy_scratch[i] = bindings;
  }
  // concat2: rest goes after the last binding.
  if (last != nil && rest != nil) set_cdr(last, rest);
  // append2: the rest's pairs join the bindings' in the copy.
  return copy_collected(collect_pairs(rest, n), tail);
}

void forget_key_summaries() {
  std::memset(key_summary, 0, sizeof key_summary);
  summaries_trusted = true;
}

}  // namespace lisp
