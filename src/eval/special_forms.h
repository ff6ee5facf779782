// The special forms quote, setq, cond, lambda and macro.
//
// Each takes its form's argument list unevaluated and the caller's local
// environment, and decides itself what to evaluate.  Missing parts of a
// form read as nil.
#pragma once

#include "memory/cell.h"
#include "memory/list.h"

namespace lisp {

// (quote x): x as written.
cell quote_f(cell e, cell env);

// (setq v s): stores the value of s in v's binding, or, where env is nil,
// adds a global binding; the result is the symbol v.  Raises "setq require
// symbol for 1'st argument" and "unbound variable: %s".
cell setq(cell e, cell env);

// setq after its check: stores the value of s in the binding of the symbol
// v, or adds a global binding where env is nil; the result is v.
cell assign(cell v, cell s, cell env);

// (cond (test value) ...): the value of the first clause whose test is not
// nil, else nil.
cell cond(cell e, cell env);

// cond up to its choice, from the clause list's pair at w on: the tests in
// order, and the value expression of the first clause whose test is not
// nil; nil when there is none (whose value is nil too).
cell cond_choice(list_walk& w, cell env);

// (lambda params body): the closure (lambda params body env).  The form's
// own argument list is extended in place by the element env.
cell lambda_f(cell e, cell env);

// (macro params body): the macro object (macro params body env), made in
// the same way.
cell macro_f(cell e, cell env);

}  // namespace lisp
