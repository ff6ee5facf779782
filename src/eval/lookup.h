// Environments and the lookup of names: the global environment, the
// bindings that application makes, and the caches that make a lookup cheap.
//
// A binding is a pair (symbol . value); an environment is an association
// list of bindings.  A name's binding for a local environment is its first
// binding there, else its first binding in the global environment `top_env`.
// Every cache in this module gives exactly the answer of that plain search,
// errors included; each says below what invalidates it.
//
//  - The global index: for every symbol, its first binding in `top_env`.
//    `top_env` grows at its front through `bind_global`, which updates the
//    index and watches the new pair's rest; a change of any watched rest
//    builds the index again from `top_env` as it is then; `forget_bindings`
//    empties both.
//  - Key summaries: every pair of an environment that `bind_params` builds
//    carries a 32-bit summary of the keys from there to the end, so that a
//    search for a name the summary rules out stops at once.  A summary
//    relies on the rests of the pairs it covers, which it watches (store.h);
//    a change of any watched rest, and a new session, drop every summary.
#pragma once

#include <bit>
#include <cstdint>

#include "memory/cell.h"
#include "memory/store.h"

namespace lisp {

// The global environment.  Changed only by `bind_global` and
// `forget_bindings`.
extern cell top_env;

// Adds the binding (s . value) in front of `top_env`.  Two pairs.
void bind_global(cell s, cell value);

// The binding pair of the symbol s for the local environment env, or nil.
// s must be a symbol: its callers, the evaluator and setq, have tested that.
// Inline, below.
cell find_binding(cell s, cell env);

// The local environment of a closure or macro body: the parameters bound to
// the values by position (nil once values run out), then the captured
// environment, then the caller's env.  It is the copy
// append2(concat2(pairlis(params, values), captured), env), built in one
// pass with the same pairs in the same order and the same faults reported.
// Every binding of application is made here.
cell bind_params(cell params, cell values, cell captured, cell env);

// bind_params's fast path, which it takes itself wherever it fits: a proper
// list params of n parameters (at most three), no captured environment, and
// a proper list values of n values.  The same pairs in the same order, taken
// from the store at once.  The evaluator enters it directly where it knows
// that the lists fit.  Inline, at the end of this header.
cell bind_short(cell params, int n, cell values, cell env);

// Empties the global environment and forgets every cache, as at process
// start.  For tests and fuzzing, which run many sessions in one process.
void forget_bindings();

namespace lookup_detail {

// A pair's key summary: the bits of the keys of the entries from the pair
// to the end of its list, which ended in nil when the summary was made.
// 0: no summary.
extern std::uint32_t summaries[cons_store_size];

// The summary bit of a key.  Symbols lie sizeof(symbol_t) apart, so up to 32
// symbols made one after another get bits of their own; any word gives some
// bit, which is all that correctness needs.
inline std::uint32_t key_bit(cell key) {
  return std::uint32_t{1} << (key / sizeof(symbol_t) % 32);
}

// True when the summary of the pair p shows that no entry from p to the end
// has a key with the given bit.
inline bool summary_excludes(cell p, std::uint32_t bit) {
  const std::uint32_t bits = summaries[pair_index(p)];
  return bits != 0 && (bits & bit) == 0;
}

// The global index: for every symbol slot, the symbol's first binding in
// top_env, or nil.
extern cell first_binding[symbol_store_size];

// The first binding in top_env of a symbol the index does not hold, or nil.
cell unindexed_binding(cell s);

// The first binding of the symbol s in top_env, or nil.
[[gnu::always_inline]] inline cell global_binding(cell s) {
  const cell b = first_binding[symbol_slot(s)];
  if (b == nil) [[unlikely]] {
    return unindexed_binding(s);
  }
  return b;
}

[[noreturn]] void undefined_symbol(cell s);

// The first binding of the symbol s in the local environment env, a pair,
// or nil.
cell local_binding(cell s, cell env);

}  // namespace lookup_detail

inline cell find_binding(cell s, cell env) {
  const cell local = env == nil ? nil : lookup_detail::local_binding(s, env);
  return local != nil ? local : lookup_detail::global_binding(s);
}

// The value of the symbol s for env; raises "Undefined symbol '%s'" when it
// has no binding.  Inline, for the evaluator's every name.
[[gnu::always_inline]] inline cell symbol_value(cell s, cell env) {
  using namespace lookup_detail;
  cell binding;
  if (env == nil) {
    binding = global_binding(s);
  } else if (const cell index = std::rotr(
                 env - reinterpret_cast<cell>(&cons_cell[0]), pair_shift);
             index < static_cast<cell>(cons_pt)) [[likely]] {
    // One computation has both tested that env is a pair (is_pair) and
    // given its index (pair_index): a pair's offset has no low bits to turn
    // round.
    if (const std::uint32_t bits = summaries[index]; bits != 0) {
      // A summarised environment, whose entries are pairs.  Most names in
      // a body are global ones, which the summary rules out first, before
      // any entry is read; a body's first parameter has the environment's
      // first entry.
      if ((bits & key_bit(s)) == 0) {
        binding = global_binding(s);
      } else {
        const cell entry = pair_of(env).car_e;
        if (pair_of(entry).car_e == s) return pair_of(entry).cdr_e;
        // The second entry, as the plain search reads it next: a
        // summarised pair's rest is nil or a summarised pair.
        if (const cell rest = pair_of(env).cdr_e; rest != nil) {
          const cell second = pair_of(rest).car_e;
          if (pair_of(second).car_e == s) return pair_of(second).cdr_e;
        }
        binding = find_binding(s, env);
      }
    } else {
      const cell entry = pair_of(env).car_e;
      if (is_pair(entry) && pair_of(entry).car_e == s) {
        return pair_of(entry).cdr_e;
      }
      binding = find_binding(s, env);
    }
  } else {
    binding = find_binding(s, env);  // which reports the environment
  }
  if (binding == nil) undefined_symbol(s);
  return pair_of(binding).cdr_e;
}

// The 3n pairs that the general way below makes, in its order: each entry
// followed by the pair of the bound list made before it is copied, then the
// copy, the first entry's first.
[[gnu::always_inline]] inline cell bind_short(cell params, int n, cell values,
                                              cell env) {
  cons_t* const made = new_pairs(3 * n);
  cons_t* const copy = made + 2 * n;
  cell bound = nil;
  for (int i = 0; i < n; ++i) {
    made[2 * i] = cons_t{pair_of(params).car_e, pair_of(values).car_e};
    made[2 * i + 1] = cons_t{reinterpret_cast<cell>(&made[2 * i]), bound};
    bound = reinterpret_cast<cell>(&made[2 * i + 1]);
    params = pair_of(params).cdr_e;
    values = pair_of(values).cdr_e;
  }
  // The copy's summaries, as note_summary gives them: none where env is
  // neither nil nor summarised.
  std::uint32_t bits = 0;
  const bool summarised =
      env == nil || (is_pair(env) && (bits = lookup_detail::summaries[pair_index(env)]) != 0);
  cell r = env;
  for (int i = 0; i < n; ++i) {
    copy[i] = cons_t{reinterpret_cast<cell>(&made[2 * i]), r};
    r = reinterpret_cast<cell>(&copy[i]);
    if (summarised) {
      bits |= lookup_detail::key_bit(made[2 * i].car_e);
      lookup_detail::summaries[pair_index(r)] = bits;
      watch_rest(r);
    }
  }
  return r;
}

}  // namespace lisp
