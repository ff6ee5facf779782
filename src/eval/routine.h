// Built-in routines and the identifiers that name them in descriptors.
//
// A descriptor names its routine by a routine identifier, a tagged number.
// Identifiers are handed out from 1 in the order routines are first
// registered; a routine registered under two names keeps one identifier.
#pragma once

#include <variant>

#include "memory/cell.h"

namespace lisp {

using routine0 = cell (*)();
using routine1 = cell (*)(cell);
using routine2 = cell (*)(cell, cell);
using routine3 = cell (*)(cell, cell, cell);
using routine4 = cell (*)(cell, cell, cell, cell);

// A routine by the number of cells it takes.
using routine = std::variant<routine0, routine1, routine2, routine3, routine4>;

enum class routine_kind { function, special_form };

// The identifier of fn as a routine of the given kind, registering it first
// if it has none.
cell routine_id(routine fn, routine_kind kind);

// The routine of the given kind that identifier id names, or null.
const routine* find_routine(cell id, routine_kind kind);

}  // namespace lisp
