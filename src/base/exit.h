// The end of the process.
//
// Every exit of the program goes through `exit_process`.  Its definition,
// exit.cpp, is linked on its own, so that a harness running many sessions
// in one process can link a definition that returns control to it instead.
#pragma once

namespace lisp {

// Flushes standard output and ends the process with the given status.
[[noreturn]] void exit_process(int status);

}  // namespace lisp
