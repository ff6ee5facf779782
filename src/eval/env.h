// Environments and the registration of built-ins.
//
// A binding is a pair (symbol . value); an environment is an association
// list of bindings.  `top_env` is the global environment, which only grows
// at its front.  A symbol's binding for a local environment is its first
// binding there, else its first binding in `top_env`.
//
// Built-ins are ordinary values: a function descriptor (*func* F . A) holds
// the routine identifier F and the arity code A; a special-form descriptor
// is (*sform* . F).  Closures (lambda params body env) and macro objects
// (macro params body env) are made by the special forms.
#pragma once

#include "eval/routine.h"
#include "memory/cell.h"

namespace lisp {

extern cell top_env;

// The binding pair of the symbol s for the local environment env, or nil.
// s must be a symbol: its callers, the evaluator and setq, have tested that.
cell find_binding(cell s, cell env);

// Interns name, stores the symbol in *var and binds it to itself.
void make_self_value_symbol(const char* name, cell* var);

// Binds name to a function descriptor of func with arity code n_args.
void make_func(const char* name, routine func, int n_args);

// Binds name to a special-form descriptor of func.
void make_sform(const char* name, routine2 func);

// As make_sform, also storing the interned symbol in *s.
void make_special_sform(cell* s, const char* name, routine2 func);

}  // namespace lisp
