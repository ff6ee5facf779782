// Descriptors of built-ins, and the operations that bind them.
//
// Built-ins are ordinary values: a function descriptor (*func* F . A) holds
// the routine identifier F and the arity code A (see routine.h); a
// special-form descriptor is (*sform* . F).  Closures (lambda params body
// env) and macro objects (macro params body env) are made by the special
// forms.  Each operation here adds one binding in front of the global
// environment.
#pragma once

#include "eval/routine.h"
#include "memory/cell.h"

namespace lisp {

// Interns name, stores the symbol in *var and binds it to itself.
void make_self_value_symbol(const char* name, cell* var);

// Binds name to a function descriptor of func with arity code n_args.
void make_func(const char* name, routine func, int n_args);

// Binds name to a special-form descriptor of func.
void make_sform(const char* name, routine2 func);

// As make_sform, also storing the interned symbol in *s.
void make_special_sform(cell* s, const char* name, routine2 func);

}  // namespace lisp
