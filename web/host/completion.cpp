// Completion for the page's console: the names bound right now, which the
// interactive loop tells (`set_bound_names`, base/host.h), handed to the
// page while the interpreter waits for a line.  The page completes the
// names of load files itself, from the files it writes into the module's
// file system.

#include <emscripten.h>

#include <string>
#include <vector>

#include "base/host.h"

namespace lisp {

namespace {

bound_names names_bound = nullptr;
std::string answer;

}  // namespace

void set_bound_names(bound_names source) { names_bound = source; }

}  // namespace lisp

// The names bound right now, each on a line of its own, in any order,
// repeats allowed; valid until the next call.  Exported as it is marked.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lisp_bound_names() {
  std::vector<std::string> names;
  if (lisp::names_bound != nullptr) lisp::names_bound(names);
  lisp::answer.clear();
  for (const std::string& name : names) {
    lisp::answer += name;
    lisp::answer += '\n';
  }
  return lisp::answer.c_str();
}
