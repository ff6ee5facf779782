// Evaluation and application.
//
// nil and numbers evaluate to themselves, a symbol to the value of its
// binding, and a pair applies its first element, the operator, to the rest.
// The operator is always evaluated; its value decides what happens:
// a function descriptor counts and evaluates the arguments as its arity
// code says, a special-form descriptor hands them over unevaluated, a
// closure evaluates them first to last and binds them to its parameters in
// front of its captured environment and the caller's, and a macro object
// binds them unevaluated and evaluates the expression its body returns in
// the caller's environment.
//
// Errors: "Undefined symbol '%s'", "Not function %s", "Wrong number of
// arguments '%s' requires %d, but %d", "Unknown routine %s", "Arity %d does
// not fit %s", "Stack overflow" for nesting deeper than the stack, and
// "Interrupted" when Ctrl-C was pressed at a terminal during evaluation.
#pragma once

#include "memory/cell.h"

namespace lisp {

// The value of e in the local environment env.
cell eval(cell e, cell env);

// The value of applying the operator expression func to the unevaluated
// argument list args, in the caller's local environment env.
cell apply(cell func, cell args, cell env);

// A fresh list of the values of the elements of list, evaluated first to
// last.
cell eval_list(cell list, cell env);

// Raises the wrong-number-of-arguments error, naming f, unless the counts
// agree.
void check_arg_count(cell f, int required, int arg_count);

}  // namespace lisp
