#include "eval/lookup.h"

#include <cstring>

#include "base/error.h"
#include "memory/list.h"

namespace lisp {

cell top_env = nil;

namespace lookup_detail {

std::uint32_t summaries[cons_store_size];
cell first_binding[symbol_store_size];  // kept by bind_global

void undefined_symbol(cell s) {
  throw_error("Undefined symbol '%s'", symbol_name(s));
}

}  // namespace lookup_detail

using namespace lookup_detail;

namespace {

// Gives the new pair p its summary, where it can have one: its element is an
// entry (a pair) and its rest is nil or a summarised pair.  The summary
// relies on the rest of p, and on those the rest's summary relies on.
inline void note_summary(cell p) {
  const cons_t& pair = pair_of(p);
  if (!is_pair(pair.car_e)) return;
  const std::uint32_t bit = key_bit(pair_of(pair.car_e).car_e);
  std::uint32_t rest = 0;
  if (pair.cdr_e != nil) {
    if (!is_pair(pair.cdr_e)) return;
    rest = summaries[pair_index(pair.cdr_e)];
    if (rest == 0) return;
  }
  summaries[pair_index(p)] = bit | rest;
  watch_rest(p);
}

void forget_summaries() { std::memset(summaries, 0, sizeof summaries); }

[[maybe_unused]] const bool summaries_rely_on_rests =
    (rely_on_rests<rest_cache::key_summaries>(forget_summaries), true);

// False once a change of `top_env`'s spine has left it a list the index
// cannot follow to its end (one that is circular, or ends in something
// other than nil, or has an element that is neither nil nor a pair): names
// the index does not hold are then searched for in `top_env` itself, which
// reports the fault as the plain search does.
bool index_complete = true;

// Builds the index again from `top_env` as it is now, after a change of a
// watched rest, watching the rests of its spine.
void index_globals() {
  std::memset(first_binding, 0, sizeof first_binding);
  index_complete = false;
  cell e = top_env;
  for (int n = 0; n < cons_pt && is_pair(e); ++n, e = pair_of(e).cdr_e) {
    watch_rest(e);
    const cell entry = pair_of(e).car_e;
    if (entry == nil) continue;
    if (!is_pair(entry)) return;
    const cell key = pair_of(entry).car_e;
    if (is_symbol(key) && first_binding[symbol_slot(key)] == nil) {
      first_binding[symbol_slot(key)] = entry;
    }
  }
  index_complete = e == nil;
}

[[maybe_unused]] const bool index_relies_on_rests =
    (rely_on_rests<rest_cache::global_index>(index_globals), true);

}  // namespace

namespace lookup_detail {

// assoc, stopping where a key summary rules the key out: the plain search
// would have walked to the end and found nothing, and since a summarised
// list is well formed and ends in nil, the skipped walk skips no error.
//
// A summarised pair's entry is a pair and its rest nil or a summarised pair,
// so from a summarised environment the search needs no checked walk.
cell local_binding(cell key, cell env) {
  const std::uint32_t bit = key_bit(key);
  if (is_pair(env) && summaries[pair_index(env)] != 0) {
    for (cell p = env; p != nil; p = pair_of(p).cdr_e) {
      if ((summaries[pair_index(p)] & bit) == 0) return nil;
      const cell entry = pair_of(p).car_e;
      if (pair_of(entry).car_e == key) return entry;
    }
    return nil;
  }
  for (list_walk w(env); !w.done(); w.next()) {
    if (summary_excludes(w.pair(), bit)) return nil;
    const cell entry = w.element();
    if (car(entry) == key) return entry;
  }
  return nil;
}

[[gnu::noinline]] cell unindexed_binding(cell s) {
  return index_complete ? nil : assoc(s, top_env);
}

}  // namespace lookup_detail

void bind_global(cell s, cell value) {
  top_env = acons(s, value, top_env);
  watch_rest(top_env);
  // Only symbols are ever bound here, but the index guards its own bounds.
  if (is_symbol(s)) {
    first_binding[symbol_slot(s)] = pair_of(top_env).car_e;
  }
}

namespace {

// The number of elements of list when it is a proper list of at most
// three, else -1.
inline int short_length(cell list) {
  int n = 0;
  for (cell p = list; p != nil; p = pair_of(p).cdr_e) {
    if (n == 3 || !is_pair(p)) return -1;
    ++n;
  }
  return n;
}

// True when list is a proper list of n elements.
inline bool proper_of_length(cell list, int n) {
  for (; n > 0; --n) {
    if (!is_pair(list)) return false;
    list = pair_of(list).cdr_e;
  }
  return list == nil;
}

}  // namespace

cell bind_params(cell params, cell values, cell captured, cell env) {
  if (captured == nil) {
    const int n = short_length(params);
    if (n >= 0 && proper_of_length(values, n)) [[likely]] {
      return bind_short(params, n, values, env);
    }
  }
  // pairlis, keeping the entries in the order they are made, in
  // copy_scratch (memory/list.h) ahead of the captured environment's pairs.
  int n = 0;
  cell bindings = nil;
  cell last = nil;
  for (list_walk w(params); !w.done(); w.next()) {
    const cell entry = cons(w.element(), car(values));
    bindings = cons(entry, bindings);
    values = cdr(values);
    if (last == nil) last = bindings;
    copy_scratch[n++] = entry;  // two new pairs each: n stays in bounds
  }
  // concat2: the captured environment goes after the last binding.
  if (last != nil && captured != nil) set_new_cdr(last, captured);
  // append2: a copy of that list ending in env, its last element copied
  // first: the captured environment's from its end, then the entries from
  // the one made first.
  const int end =
      captured == nil ? n : collect_pairs(captured, copy_scratch, n);
  cell r = env;
  for (int i = end; i > n;) {
    r = cons(pair_of(copy_scratch[--i]).car_e, r);
    note_summary(r);
  }
  for (int i = 0; i < n; ++i) {
    r = cons(copy_scratch[i], r);
    note_summary(r);
  }
  return r;
}

void forget_bindings() {
  top_env = nil;
  index_complete = true;
  std::memset(first_binding, 0, sizeof first_binding);
  forget_summaries();
}

}  // namespace lisp
