#include "eval/builtins.h"

#include <cstdint>

#include "base/error.h"
#include "memory/store.h"
#include "memory/symbols.h"
#include "printer/printer.h"

namespace lisp {

namespace {

// An argument that is not a number: nil counts as 0, anything else is
// reported.
[[gnu::noinline]] std::uint32_t other_operand(cell v) {
  if (v != nil) throw_error("Not a number %s", sprint_e(v));
  return 0;
}

// The integer of a number argument, in unsigned form so that sums,
// differences and products wrap without overflowing.
inline std::uint32_t operand(cell v) {
  if (is_number(v)) [[likely]] {
    return static_cast<std::uint32_t>(number_value(v));
  }
  return other_operand(v);
}

cell result(std::uint32_t r) {
  return make_number(static_cast<std::int32_t>(r));
}

cell truth(bool b) { return b ? t_sym : nil; }

}  // namespace

// The operands are taken one statement at a time, the first first, so that
// which of two bad operands is reported does not depend on the compiler.

cell add(cell a, cell b) {
  const std::uint32_t x = operand(a);
  return result(x + operand(b));
}

cell subtract(cell a, cell b) {
  const std::uint32_t x = operand(a);
  return result(x - operand(b));
}

cell multiply(cell a, cell b) {
  const std::uint32_t x = operand(a);
  return result(x * operand(b));
}

cell divide(cell a, cell b) {
  const auto dividend = static_cast<std::int32_t>(operand(a));
  const auto divisor = static_cast<std::int32_t>(operand(b));
  if (divisor == 0) throw_error("Division by zero");
  // Both lie in the 31-bit range, so the quotient cannot overflow 32 bits.
  return make_number(dividend / divisor);
}

cell eq(cell a, cell b) { return truth(a == b); }

cell gt(cell a, cell b) {
  const auto x = static_cast<std::int32_t>(operand(a));
  return truth(x > static_cast<std::int32_t>(operand(b)));
}

cell list_f(cell list) { return list; }

}  // namespace lisp
