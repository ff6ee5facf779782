// The start-up bindings.
#pragma once

namespace lisp {

// Discards any current input line and builds the global environment: nil,
// the self-valued symbols t, *func*, *sform* and macro, every built-in
// function and every special form, in a fixed order (24 bindings, 81 pairs,
// 23 symbols).
void init();

}  // namespace lisp
