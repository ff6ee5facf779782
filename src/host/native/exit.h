// The native host's end of the process: `exit_process` (base/host.h) ends
// it with _Exit, after a cleanup hook.  Its definition, exit.cpp, is linked
// on its own (see base/host.h).  The program's exit.cpp also makes standard
// output, before main, wait for its reader where it was left non-blocking,
// rather than fail.
#pragma once

namespace lisp {

// What `exit_process` calls first, when set: the terminal layer puts back
// the terminal modes it changed (host/native/terminal.h).  It must be safe
// to call at any moment.
inline void (*exit_cleanup)() = nullptr;

}  // namespace lisp
