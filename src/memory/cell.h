// The cell: the one word that every value of the interpreter is.
//
// 0 is nil, the empty list and the only false value.  An odd word is a
// tagged number: the integer n is held as 2n+1, and numbers span the 31-bit
// range -1073741824 to 1073741823 whatever the width of the word.  Every
// other word is the address of a symbol slot or a pair (see store.h), or of
// no class at all.
#pragma once

#include <cstdint>

namespace lisp {

using cell = std::uintptr_t;

inline constexpr cell nil = 0;

inline constexpr std::int32_t number_min = -1073741824;
inline constexpr std::int32_t number_max = 1073741823;

inline constexpr bool is_number(cell e) { return (e & 1) != 0; }

// The tagged number of n's low 31 bits: results wrap within the range, so
// number_max + 1 gives number_min.
inline constexpr cell make_number(std::int32_t n) {
  // Shifting the low 31 bits up to the top and back sign-extends bit 30.
  const std::int32_t low31 =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 1) >> 1;
  return static_cast<cell>(static_cast<std::intptr_t>(low31)) * 2 + 1;
}

// The integer of a tagged number, by an arithmetic shift; nil decodes as 0.
inline constexpr std::int32_t number_value(cell e) {
  return static_cast<std::int32_t>(static_cast<std::intptr_t>(e) >> 1);
}

}  // namespace lisp
