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
#include "limits.h"
#include "memory/cell.h"
#include "memory/list.h"
#include "memory/store.h"

namespace lisp {

extern cell top_env;

// The index of top_env (see env.cpp): for each symbol slot, the symbol's
// first binding there, valid while top_env is `indexed_env` in the store
// generation `indexed_generation`.  It is visible here only so that
// `find_binding`, which every evaluated symbol goes through, can be inlined.
extern cell first_binding[symbol_store_size];
extern cell indexed_env;
extern int indexed_generation;

// Brings the index up to date with top_env; false when top_env is not a
// well-formed association list.
bool update_index();

// The first binding of s in top_env, the answer of assoc(s, top_env).
inline cell global_binding(cell s) {
  if ((top_env != indexed_env || indexed_generation != store_generation) &&
      !update_index()) {
    return assoc(s, top_env);  // which reports what is wrong with it
  }
  if (!is_symbol(s)) return assoc(s, top_env);
  return first_binding[(s - reinterpret_cast<cell>(&symbol[0])) /
                       sizeof(symbol_t)];
}

// The binding pair of symbol s for the local environment env, or nil.  Most
// names looked up in a body are global ones, which the key summary of the
// local environment rules out without a search.
inline cell find_binding(cell s, cell env) {
  if (env != nil && !lacks_key(env, s)) {
    const cell local = assoc(s, env);
    if (local != nil) return local;
  }
  return global_binding(s);
}

// Interns name, stores the symbol in *var and binds it to itself.
void make_self_value_symbol(const char* name, cell* var);

// Binds name to a function descriptor of func with arity code n_args.
void make_func(const char* name, routine func, int n_args);

// Binds name to a special-form descriptor of func.
void make_sform(const char* name, routine2 func);

// As make_sform, also storing the interned symbol in *s.
void make_special_sform(cell* s, const char* name, routine2 func);

}  // namespace lisp
