// The start-up bindings: the global environment every session starts with.
#pragma once

namespace lisp {

// Builds the global environment: nil, the self-valued symbols t, *func*,
// *sform* and macro, every built-in function and every special form, in a
// fixed order (24 bindings, 81 pairs, 23 symbols).  Runs once per session,
// on an empty global environment.
void make_start_up_bindings();

}  // namespace lisp
