// Descriptors of built-ins: the operations that bind them, and the decoding
// of function descriptors for application.
//
// Built-ins are ordinary values: a function descriptor (*func* F . A) holds
// the routine identifier F and the arity code A (see routine.h); a
// special-form descriptor is (*sform* . F).  Closures (lambda params body
// env) and macro objects (macro params body env) are made by the special
// forms.  Each registration operation here adds one binding in front of the
// global environment.
//
// The decoded-function cache: for the rest (F . A) of a function
// descriptor that has been applied, the routine F names and the code A, so
// that later applications need not decode and check them again.  It is
// keyed by the pair index of (F . A) and holds only pairs whose two fields
// are numbers, and such a pair never changes: setq changes only the rest of
// a binding, whose first field is a symbol, and a destructive append only a
// rest that is nil.  So nothing a program does invalidates an entry; only a
// new session, which hands the same pairs out again, does, and
// `forget_functions` empties the cache for it.
#pragma once

#include "eval/routine.h"
#include "memory/cell.h"
#include "memory/store.h"

namespace lisp {

// Interns name, stores the symbol in *var and binds it to itself.
void make_self_value_symbol(const char* name, cell* var);

// Binds name to a function descriptor of func with arity code n_args.
void make_func(const char* name, routine func, int n_args);

// Binds name to a special-form descriptor of func.
void make_sform(const char* name, routine2 func);

// As make_sform, also storing the interned symbol in *s.
void make_special_sform(cell* s, const char* name, routine2 func);

// A function descriptor's routine as application calls it: the arity code,
// and the routine, which takes as many cells as the code hands over.
struct function_routine {
  const routine* fn;  // null: an empty entry of the cache
  arity_code code;
};

namespace descriptor_detail {
extern function_routine known_functions[cons_store_size];
}  // namespace descriptor_detail

// The decoded routine of the descriptor rest code, if it has been
// remembered; else null.  Any word may be passed.
inline const function_routine* known_function(cell code) {
  if (!is_pair(code)) return nullptr;
  const function_routine& f =
      descriptor_detail::known_functions[pair_index(code)];
  return f.fn != nullptr ? &f : nullptr;
}

// Remembers fn and the code as what the descriptor rest code, a pair of two
// numbers, names; returns the entry.
const function_routine& remember_function(cell code, const routine* fn,
                                          arity_code arity);

// Empties the decoded-function cache, as at process start.
void forget_functions();

}  // namespace lisp
