// The arithmetic, comparison, identity and list built-ins.
//
// Numbers are 31-bit and results wrap; nil counts as 0.  Any other value
// that is not a number raises "Not a number %s", and dividing by zero
// raises "Division by zero".  The true value is the symbol t.
#pragma once

#include "memory/cell.h"

namespace lisp {

cell add(cell a, cell b);
cell subtract(cell a, cell b);
cell multiply(cell a, cell b);
cell divide(cell a, cell b);  // truncated toward zero

// t if a and b are the same word, else nil.  Bound as eq and as =.
cell eq(cell a, cell b);

// t if a is greater than b, else nil.
cell gt(cell a, cell b);

// The list of argument values itself.
cell list_f(cell list);

}  // namespace lisp
