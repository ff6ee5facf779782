// Completion for the page's console: the same candidates as at a terminal
// (reader/completion.h), the names bound right now or, in a load command,
// the load files of the module's file system, asked for by the page while
// the interpreter waits for a line.
//
// The page writes the text before the cursor, as UTF-8, into the buffer
// that lisp_completion_buffer gives, and calls lisp_complete, whose answer
// is text: the word being completed, then each candidate, each on a line
// of its own.  The three functions are exported as they are marked.

#include <emscripten.h>

#include <cstddef>
#include <string>

#include "base/limits.h"
#include "reader/completion.h"

namespace {

char before_cursor[lisp::read_buffer_size];
std::string answer;

}  // namespace

extern "C" {

// Where the page puts the text before the cursor, of
// lisp_completion_buffer_size bytes at most, its terminator included.
EMSCRIPTEN_KEEPALIVE char* lisp_completion_buffer() { return before_cursor; }
EMSCRIPTEN_KEEPALIVE int lisp_completion_buffer_size() { return static_cast<int>(sizeof before_cursor); }

// The candidates for the text in the buffer, ended by a terminator.
EMSCRIPTEN_KEEPALIVE const char* lisp_complete() {
  before_cursor[sizeof before_cursor - 1] = '\0';
  const lisp::completions found = lisp::complete(before_cursor);
  answer = found.typed;
  answer += '\n';
  for (const std::string& name : found.names) {
    answer += name;
    answer += '\n';
  }
  return answer.c_str();
}

}  // extern "C"
