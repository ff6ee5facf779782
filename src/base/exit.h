// The end of the process.
//
// Every exit of the program goes through `exit_process`.  Its definition,
// exit.cpp, is linked on its own, so that a harness running many sessions
// in one process can link a definition that returns control to it instead.
// The program's exit.cpp also makes standard output, before main, wait for
// its reader where it was left non-blocking, rather than fail.
#pragma once

namespace lisp {

// The status of a process whose output could not all be written (a full
// disk, a closed standard output): EX_IOERR of <sysexits.h>, apart from the
// 1 of a normal end of input so that lost output is never taken for a
// complete session.
inline constexpr int write_error_status = 74;

// Flushes standard output and ends the process with the given status, or
// with `write_error_status` when a write to standard output has failed,
// then or at any time before.
[[noreturn]] void exit_process(int status);

// What `exit_process` calls first, when set: the terminal layer puts back
// the terminal modes it changed (reader/terminal.h).  It must be safe to
// call at any moment.
inline void (*exit_cleanup)() = nullptr;

}  // namespace lisp
