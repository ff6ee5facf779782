#include "eval/routine.h"

#include "base/error.h"
#include "base/limits.h"

namespace lisp {

namespace {

routine_entry routine_table[routine_table_size];
int routine_count = 0;

}  // namespace

cell routine_id(routine fn, routine_kind kind, route fast) {
  int i = 0;
  while (i < routine_count &&
         !(routine_table[i].fn == fn && routine_table[i].kind == kind)) {
    ++i;
  }
  if (i == routine_count) {
    if (routine_count == routine_table_size) panic("Routine table full");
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
