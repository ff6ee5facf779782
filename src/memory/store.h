// The two fixed stores from which every pair and every symbol is taken.
//
// Pairs and symbol slots are handed out in index order and never freed, so
// a value's word stays valid for the life of the process.  A full store is
// a fatal stop: "No memory" for pairs, "Symbol overflow" for symbols.  This
// module also owns the class decision: nil, number, symbol, pair, or no
// class, tested in that order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/limits.h"
#include "memory/cell.h"

namespace lisp {

struct cons_t {
  cell car_e;
  cell cdr_e;
};

struct symbol_t {
  char name[symbol_name_size];  // a free slot holds the empty name
};

extern cons_t cons_cell[cons_store_size];
extern int cons_pt;  // pairs handed out so far
extern symbol_t symbol[symbol_store_size];
extern int symbol_pt;  // symbols made so far

// A word is a symbol (pair) when it is the address of a slot (pair) already
// handed out.  Both tests take the word's offset from the start of the
// store, unsigned, and turn it right by the bits of the record's size: the
// offset of a record's address becomes its index, while any offset with a
// low bit set (an odd word, which is a number, or an address inside a
// record) brings that bit round to the top and becomes too large, as does
// a word below the store, whose offset wraps around.  So one comparison
// with the count of records in use decides.
inline constexpr int symbol_shift = std::countr_zero(sizeof(symbol_t));
inline constexpr int pair_shift = std::countr_zero(sizeof(cons_t));
static_assert(sizeof(symbol_t) == std::size_t{1} << symbol_shift);
static_assert(sizeof(cons_t) == std::size_t{1} << pair_shift);

inline bool is_symbol(cell e) {
  const cell offset = e - reinterpret_cast<cell>(&symbol[0]);
  return std::rotr(offset, symbol_shift) < static_cast<cell>(symbol_pt);
}

inline bool is_pair(cell e) {
  const cell offset = e - reinterpret_cast<cell>(&cons_cell[0]);
  return std::rotr(offset, pair_shift) < static_cast<cell>(cons_pt);
}

namespace store_detail {
// The pair behind a pair word, to change: for this module and list.h, which
// keep the rules below.
inline cons_t& pair_to_change(cell e) { return *reinterpret_cast<cons_t*>(e); }
}  // namespace store_detail

// The pair or the name behind a word already known to be of that class.  A
// pair is read here; it is changed only as the rules below allow.
inline const cons_t& pair_of(cell e) {
  return *reinterpret_cast<const cons_t*>(e);
}
inline const char* symbol_name(cell e) {
  return reinterpret_cast<const symbol_t*>(e)->name;
}

// The index in its store of a pair or symbol word already known to be one.
inline std::size_t pair_index(cell p) {
  return (p - reinterpret_cast<cell>(&cons_cell[0])) >> pair_shift;
}
inline std::size_t symbol_slot(cell s) {
  return (s - reinterpret_cast<cell>(&symbol[0])) >> symbol_shift;
}

// Changes of pairs, and the caches that rely on them.  Every cache of what
// a pair holds keeps to these rules, so that no change of a pair can make
// one give another answer than reading the pairs would:
//
//  1. A pair's first element changes only through `set_car` (list.h),
//     which counts as a change of every watched rest (rule 4): a cache may
//     rely on first elements without watching them.
//  2. A pair's rest changes only through `set_cdr` (list.h), and through
//     `set_new_cdr` while the pair is new and only its builder can reach it
//     (so too the pairs of `new_pairs`, filled by their builder).
//  3. A cache that relies on the rest of a pair made earlier watches that
//     pair (`watch_rest`) when it relies on it.
//  4. `set_cdr` of a watched pair stores the new rest, clears every mark,
//     calls every cache that relies on rests (each registered in its slot
//     with `rely_on_rests`) and counts one change in `watched_changes`.
//     The form records (eval/forms.h) and the key summaries (eval/lookup.h)
//     empty themselves; the global index (eval/lookup.h) builds itself
//     again from the global environment as it is then.  A cache filled
//     again marks again what it relies on.  A new session counts as a
//     change too.
//  5. Whoever has read a cache and then evaluates (which can change any
//     pair) takes a `change_check` before, and afterwards, where it would
//     go on from what it read, asks it whether a change came in between.
extern std::uint64_t watched_changes;

namespace store_detail {
extern bool watched[cons_store_size];
void note_watched_change();
}  // namespace store_detail

// Marks the rest of the pair p as one that a cache relies on.
inline void watch_rest(cell p) { store_detail::watched[pair_index(p)] = true; }

// True when a cache relies on the rest of the pair p.
inline bool is_watched(cell p) { return store_detail::watched[pair_index(p)]; }

// The caches that rely on rests, one slot each: a cache is named here
// before it can register, and the registry has a slot for every name.
enum class rest_cache : unsigned char {
  form_records,
  key_summaries,
  global_index,
  slots,  // not a cache: the number of slots
};
inline constexpr int rest_cache_count = static_cast<int>(rest_cache::slots);

namespace store_detail {
void register_cache(int slot, void (*empty)());
}  // namespace store_detail

// Registers empty, which empties or rebuilds the cache of that slot, to be
// called at every change of a watched rest and at every new session.  The
// slot is checked when this compiles.
template <rest_cache slot>
void rely_on_rests(void (*empty)()) {
  static_assert(slot != rest_cache::slots, "not a cache");
  store_detail::register_cache(static_cast<int>(slot), empty);
}

// Rule 5: taken before an evaluation, says after it whether a watched rest
// changed meanwhile, so that what was read from a cache is out of date.
class change_check {
 public:
  bool changed() const { return watched_changes != at_; }

 private:
  std::uint64_t at_ = watched_changes;
};

// A new pair (car_a . cdr_a); calls `gc` when the store is full.
cell cons(cell car_a, cell cdr_a);

// n new pairs, one after another, for a builder that fills every one before
// anything else can reach it; calls `gc` when the store cannot hold them.
cons_t* new_pairs(int n);

// Reclaims nothing: makes the fatal stop "No memory".
[[noreturn]] void gc();

// The symbol of that name, or nil.  Changes nothing.
cell find_symbol(const char* symbol_name);

// The symbol of that name, made first if there is none.  A new name makes
// the fatal stop "Symbol overflow" when all slots are used, and a name of
// more than 255 characters the recoverable error "Symbol name too long".
cell make_symbol(const char* symbol_name);

// Empties both stores and forgets the distinguished symbols, as at process
// start.  For tests and fuzzing, which run many sessions in one process.
void reset_stores();

// The text of a value that is not a pair: "nil", the decimal number, the
// symbol's name, or "*%x*" for a word of no class.  Numbers and words of no
// class are formatted into scratch.
const char* atom_text(cell e, char (&scratch)[print_scratch_size]);

}  // namespace lisp
