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
// Nothing here is cached: a descriptor is decoded where it is applied, and
// a form's route that keeps the decoded routine watches the pairs it came
// from (see forms.h).
#pragma once

#include "eval/routine.h"
#include "memory/cell.h"
#include "memory/store.h"

namespace lisp {

// Interns name, stores the symbol in *var and binds it to itself.
void make_self_value_symbol(const char* name, cell* var);

// Binds name to a function descriptor of func with arity code n_args, whose
// forms take the route fast.
void make_func(const char* name, routine func, int n_args,
               route fast = route::call);

// Binds name to a special-form descriptor of func, whose forms take the
// route fast.
void make_sform(const char* name, routine2 func, route fast = route::general);

// As make_sform, also storing the interned symbol in *s.
void make_special_sform(cell* s, const char* name, routine2 func,
                        route fast = route::general);

// A function descriptor's routine as application calls it: the arity code,
// the routine, which takes as many cells as the code hands over, and the
// route of its forms.
struct function_routine {
  const routine* fn;  // null: the descriptor names no routine to call
  arity_code code;
  route fast;
};

// What the rest code, (F . A), of a function descriptor names: the routine
// of identifier F when A is a served arity code and the routine takes as
// many cells as that code hands over; else fn is null.  Any word may be
// passed; nothing is raised.
function_routine decode_function(cell code);

}  // namespace lisp
