// The distinguished symbols: t, *func*, *sform*, lambda, macro and quote.
//
// The start-up bindings intern them and set these variables once; the
// evaluator recognises descriptors, closures and macro objects by identity
// with them, and the reader builds (quote x) with `quote_sym`.  Until then
// they are nil.
#pragma once

#include "memory/cell.h"

namespace lisp {

extern cell t_sym;
extern cell func_sym;
extern cell sform_sym;
extern cell lambda_sym;
extern cell macro_sym;
extern cell quote_sym;

}  // namespace lisp
