// One whole session of the interpreter inside the fuzz harness's process.
//
// A session is what a run of the program is: empty stores, no input line,
// the start-up bindings, then the interactive loop reading standard input
// until the end of console input or a fatal stop.  Where the program would
// end the process, the harness's own `exit_process` unwinds back to
// `run_session` instead, so that many sessions run one after another.
#pragma once

namespace lisp::fuzz {

// What the harness's `exit_process` throws: the session is over.
struct session_end {
  int status;
};

// Runs one session on a thread of its own, reading the console from
// standard input and writing to standard output; returns the exit status the
// program would have ended with.  Any load file left open is closed.
int run_session();

}  // namespace lisp::fuzz
