#include "eval/routine.h"

#include <cstdint>
#include <variant>

#include "base/error.h"
#include "base/limits.h"

namespace lisp {

namespace {

routine_entry routine_table[routine_table_size];
int routine_count = 0;

// For each entry, the address of its routine, whatever its type: a
// registration compares these words rather than the routines themselves.
std::uintptr_t routine_address[routine_table_size];

std::uintptr_t address_of(const routine& fn) {
  return std::visit(
      [](auto f) { return reinterpret_cast<std::uintptr_t>(f); }, fn);
}

}  // namespace

cell routine_id(routine fn, routine_kind kind, route fast) {
  const std::uintptr_t address = address_of(fn);
  int i = 0;
  // The same address and type is the same routine.
  while (i < routine_count &&
         !(routine_address[i] == address &&
           routine_table[i].fn.index() == fn.index() &&
           routine_table[i].kind == kind)) {
    ++i;
  }
  if (i == routine_count) {
    if (routine_count == routine_table_size) panic("Routine table full");
    routine_address[routine_count] = address;
    routine_table[routine_count++] = routine_entry{fn, kind, fast};
  }
  return make_number(i + 1);
}

const routine_entry* find_entry(cell id, routine_kind kind) {
  if (!is_number(id)) return nullptr;
  const int i = number_value(id) - 1;
  if (i < 0 || i >= routine_count || routine_table[i].kind != kind) {
    return nullptr;
  }
  return &routine_table[i];
}

}  // namespace lisp
