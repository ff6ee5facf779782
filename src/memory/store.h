// The two fixed stores from which every pair and every symbol is taken.
//
// Pairs and symbol slots are handed out in index order and never freed, so
// a value's word stays valid for the life of the process.  A full store is
// a fatal stop: "No memory" for pairs, "Symbol overflow" for symbols.  This
// module also owns the class decision: nil, number, symbol, pair, or no
// class, tested in that order.
#pragma once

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
// handed out.  Numbers are odd and never pass these tests.  The offset from
// the start of the store is taken unsigned, so that one comparison tests
// both ends: a word below the store wraps around to a huge offset.
inline bool is_symbol(cell e) {
  const cell offset = e - reinterpret_cast<cell>(&symbol[0]);
  return !is_number(e) &&
         offset < static_cast<cell>(symbol_pt) * sizeof(symbol_t);
}

inline bool is_pair(cell e) {
  const cell offset = e - reinterpret_cast<cell>(&cons_cell[0]);
  return !is_number(e) && offset < static_cast<cell>(cons_pt) * sizeof(cons_t);
}

// The pair or the name behind a word already known to be of that class.
inline cons_t& pair_of(cell e) { return *reinterpret_cast<cons_t*>(e); }
inline const char* symbol_name(cell e) {
  return reinterpret_cast<const symbol_t*>(e)->name;
}

// The index in its store of a pair or symbol word already known to be one.
inline std::size_t pair_index(cell p) {
  return (p - reinterpret_cast<cell>(&cons_cell[0])) / sizeof(cons_t);
}
inline std::size_t symbol_slot(cell s) {
  return (s - reinterpret_cast<cell>(&symbol[0])) / sizeof(symbol_t);
}

// A new pair (car_a . cdr_a); calls `gc` when the store is full.
cell cons(cell car_a, cell cdr_a);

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
