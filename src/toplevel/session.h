// The start of a session: what every run of the interpreter does first.
//
// The program's entry, the fuzz harness and the tests all start a session
// here, and only here do the reader and the evaluator meet before the loop.
#pragma once

namespace lisp {

// The start-up bindings: discards any current input line and builds the
// global environment.  Runs once, at the start of a session.
void init();

// Empties the stores, the input and the global environment and forgets
// every cache, as at process start, so that `init` can start a new session.
// For tests and fuzzing, which run many sessions in one process.
void reset_interpreter();

}  // namespace lisp
