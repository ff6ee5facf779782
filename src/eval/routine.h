// Built-in routines, their arity codes, and the identifiers that name them
// in descriptors.
//
// A descriptor names its routine by a routine identifier, a tagged number.
// Identifiers are handed out from 1 in the order routines are first
// registered; a routine registered under two names keeps one identifier,
// and the route (routes.h) of its first registration.
// A function descriptor also holds an arity code, which says what the
// routine is handed: the values of a fixed number of arguments, or the list
// of them, and for codes from 100 up the caller's local environment after
// the values.
#pragma once

#include <variant>

#include "eval/routes.h"
#include "memory/cell.h"

namespace lisp {

enum arity_code : int {
  arity_list = -1,  // the list of the argument values, any number of them
  arity_0 = 0,      // that many argument values
  arity_1 = 1,
  arity_2 = 2,
  arity_3 = 3,
  arity_env_0 = 100,  // that many values, then the caller's environment
  arity_env_1 = 101,
  arity_env_2 = 102,
  arity_env_3 = 103,
};

using routine0 = cell (*)();
using routine1 = cell (*)(cell);
using routine2 = cell (*)(cell, cell);
using routine3 = cell (*)(cell, cell, cell);
using routine4 = cell (*)(cell, cell, cell, cell);

// A routine by the number of cells it takes.
using routine = std::variant<routine0, routine1, routine2, routine3, routine4>;

// True for the arity codes that application serves: -1 to 3, 100 to 103.
constexpr bool is_served(int code) {
  return (code >= arity_list && code <= arity_3) ||
         (code >= arity_env_0 && code <= arity_env_3);
}

// The number of argument values a served code hands over (-1: the list).
constexpr int values_taken(arity_code code) {
  return code >= arity_env_0 ? code - arity_env_0 : code;
}

// The number of cells a routine of that arity code takes.
constexpr int cells_taken(arity_code code) {
  if (code == arity_list) return 1;
  return code >= arity_env_0 ? code - arity_env_0 + 1 : code;
}

// The routine type that takes as many cells as the code hands over.
template <arity_code code>
using routine_of = std::variant_alternative_t<cells_taken(code), routine>;

enum class routine_kind { function, special_form };

// A registered routine and the route that a form applying it takes.
struct routine_entry {
  routine fn;
  routine_kind kind;
  route fast;
};

// The identifier of fn as a routine of the given kind, registering it first,
// with the route fast, if it has none.  A full routine table is a fatal stop.
cell routine_id(routine fn, routine_kind kind, route fast);

// The entry of the routine of the given kind that identifier id names, or
// null.
const routine_entry* find_entry(cell id, routine_kind kind);

// The routine of the given kind that identifier id names, or null.
inline const routine* find_routine(cell id, routine_kind kind) {
  const routine_entry* found = find_entry(id, kind);
  return found == nullptr ? nullptr : &found->fn;
}

}  // namespace lisp
