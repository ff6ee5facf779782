// The start-up bindings.
#pragma once

namespace lisp {

// Discards any current input line and builds the global environment: nil,
// the self-valued symbols t, *func*, *sform* and macro, every built-in
// function and every special form, in a fixed order (24 bindings, 81 pairs,
// 23 symbols).  Runs once, on an empty global environment.
void init();

// Empties the stores, the input and the global environment and forgets
// every cache, as at process start, so that `init` can start a new session.
// For tests and fuzzing, which run many sessions in one process.
void reset_interpreter();

}  // namespace lisp
