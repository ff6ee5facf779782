#include "memory/store.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "memory/symbols.h"

namespace lisp {

cons_t cons_cell[cons_store_size];
int cons_pt = 0;
symbol_t symbol[symbol_store_size];
int symbol_pt = 0;

std::uint64_t watched_changes = 0;

namespace store_detail {

bool watched[cons_store_size];

namespace {
void (*caches[rest_cache_count])();
}  // namespace

void note_watched_change() {
  std::memset(watched, 0, sizeof watched);
  for (void (*empty)() : caches) {
    if (empty != nullptr) empty();
  }
  ++watched_changes;
}

void register_cache(int slot, void (*empty)()) { caches[slot] = empty; }

}  // namespace store_detail

cell t_sym = nil;
cell func_sym = nil;
cell sform_sym = nil;
cell lambda_sym = nil;
cell macro_sym = nil;
cell quote_sym = nil;

namespace {

// An index over the used slots, so that interning does not compare a name
// with every slot.  Open addressing with linear probing; each entry is a
// slot index plus one, 0 meaning empty.  Twice as many entries as slots
// keeps every probe sequence short and always ending at an empty entry.
constexpr std::size_t index_size = 2048;
static_assert(index_size >= 2 * symbol_store_size);
std::int16_t symbol_index[index_size];

std::size_t hash_name(const char* name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
       *p != 0; ++p) {
    h = (h ^ *p) * 16777619u;
  }
  return h & (index_size - 1);
}

// The index entry that holds name, or the empty entry where it belongs.
std::int16_t& index_entry(const char* name) {
  std::size_t i = hash_name(name);
  while (symbol_index[i] != 0 &&
         std::strcmp(symbol[symbol_index[i] - 1].name, name) != 0) {
    i = (i + 1) & (index_size - 1);
  }
  return symbol_index[i];
}

cell slot_word(int slot) { return reinterpret_cast<cell>(&symbol[slot]); }

}  // namespace

void gc() { panic("No memory"); }

cell cons(cell car_a, cell cdr_a) {
  if (cons_pt >= cons_store_size) gc();
  cons_t& p = cons_cell[cons_pt++];
  p.car_e = car_a;
  p.cdr_e = cdr_a;
  return reinterpret_cast<cell>(&p);
}

cons_t* new_pairs(int n) {
  if (cons_store_size - cons_pt < n) gc();
  cons_t* const made = &cons_cell[cons_pt];
  cons_pt += n;
  return made;
}

cell find_symbol(const char* symbol_name) {
  if (std::strlen(symbol_name) >= symbol_name_size) return nil;
  const std::int16_t entry = index_entry(symbol_name);
  return entry == 0 ? nil : slot_word(entry - 1);
}

cell make_symbol(const char* symbol_name) {
  const std::size_t length = std::strlen(symbol_name);
  if (length >= symbol_name_size) throw_error("Symbol name too long");
  std::int16_t& entry = index_entry(symbol_name);
  if (entry != 0) return slot_word(entry - 1);
  if (symbol_pt >= symbol_store_size) panic("Symbol overflow");
  std::memcpy(symbol[symbol_pt].name, symbol_name, length + 1);
  entry = static_cast<std::int16_t>(symbol_pt + 1);
  return slot_word(symbol_pt++);
}

void reset_stores() {
  std::memset(cons_cell, 0, sizeof cons_cell);
  std::memset(symbol, 0, sizeof symbol);
  std::memset(symbol_index, 0, sizeof symbol_index);
  cons_pt = 0;
  symbol_pt = 0;
  store_detail::note_watched_change();  // the pairs are handed out again
  t_sym = func_sym = sform_sym = lambda_sym = macro_sym = quote_sym = nil;
}

const char* atom_text(cell e, char (&scratch)[print_scratch_size]) {
  if (e == nil) return "nil";
  if (is_number(e)) {
    std::snprintf(scratch, sizeof scratch, "%d", number_value(e));
    return scratch;
  }
  if (is_symbol(e)) return symbol_name(e);
  std::snprintf(scratch, sizeof scratch, "*%" PRIxPTR "*", e);
  return scratch;
}

}  // namespace lisp
