// The playground's host (base/host.h): the interpreter inside a page.
//
// At a terminal the program reads console lines through the line editor,
// takes Ctrl-C as a signal, runs on a thread with a stack of its own and
// ends as a process does (src/host/native/).  In the playground these four
// are the page's business, reached through the functions of
// web/host/page.js: the page is the terminal, and its console the line
// editor.  All the rest is the same program, standard output included,
// which reaches the page's transcript whenever it is flushed.
//
// A page runs one thing at a time: while the interpreter works, the page
// cannot take a click.  The build's Asyncify transformation lets a call of
// the page suspend the interpreter, with all its nesting, and resume it
// later, so the interpreter waits for a line, and a long evaluation lets
// the page run now and then, without the page ever being blocked.

#include <emscripten.h>
#include <emscripten/stack.h>

#include <cstdint>
#include <cstdio>

#include "base/host.h"
#include "base/interrupt.h"
#include "base/limits.h"
#include "memory/store.h"

// The page's side, in web/host/page.js.  The first two suspend the
// interpreter until the page calls back.
extern "C" {
// Waits for the next piece of a console line, at most size - 1 bytes, and
// stores it in buffer with a terminator; returns its length, 0 at the end
// of console input, -1 when the person abandoned the line (Ctrl-C).
int lisp_page_read_line(char* buffer, int size);
// Lets the page run; returns 1 when the person asked for a stop.
int lisp_page_yield();
// Shows that the session ended with status.
void lisp_page_end(int status);

// For the page's store meters, called between two evaluations: the pairs
// and the symbols in use, the counts that the fatal stops "No memory" and
// "Symbol overflow" compare with the stores' sizes.
int lisp_pairs_used() { return lisp::cons_pt; }
int lisp_symbols_used() { return lisp::symbol_pt; }
}

namespace lisp {

namespace {

// How long evaluation may keep the page waiting, and how many evaluation
// steps pass between two looks at the clock.
constexpr double time_slice_ms = 25;
constexpr int steps_per_look = 1000;

double slice_start_ms = 0;
int steps_to_look = steps_per_look;

// Starts a slice of evaluation, with the host's request to be asked at
// every step armed again: the shared code clears it whenever it raises
// "Interrupted".
void start_slice() {
  slice_start_ms = emscripten_get_now();
  steps_to_look = steps_per_look;
  interrupt_pending = 1;
}

}  // namespace

bool console_is_terminal() { return true; }

edited_line read_edited_line(const char* prompt, char* buffer, int size) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  const int length = lisp_page_read_line(buffer, size);
  start_slice();
  if (length > 0) return edited_line::read;
  if (length < 0) return edited_line::abandoned;  // it shows as typed
  std::fputs("\n", stdout);  // what follows the session starts a line
  return edited_line::end_of_input;
}

// Asked at every evaluation step and every line of a load file: now and
// then a look at the clock, and when the slice is spent the page runs.
void write_output(const char* text, std::size_t n) {
  std::fwrite(text, 1, n, stdout);  // the page's console
}

void serve_interrupt() {
  if (--steps_to_look > 0) return;
  steps_to_look = steps_per_look;
  if (emscripten_get_now() - slice_start_ms < time_slice_ms) return;
  std::fflush(stdout);  // output so far shows while the evaluation goes on
  const bool stop = lisp_page_yield() != 0;
  start_slice();
  if (stop) interrupted();
}

namespace {

// What ends a session: thrown by `exit_process`, caught by
// `run_on_own_stack` alone, so that the module's run returns from main to
// the page, which has been told the session's status.
struct session_ended {};

}  // namespace

void exit_process(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    status = write_error_status;
  }
  lisp_page_end(status);
  throw session_ended{};
}

// The interpreter runs on the module's own stack, of the size the build
// sets (web/CMakeLists.txt); the guard stops nesting once the budget is
// spent, with the rest of that stack free for the error that follows.
// Returns when the session has ended.
void run_on_own_stack(void (*body)(void*), void* arg, std::size_t) {
  stack_limit = emscripten_stack_get_base() - web_stack_budget;
  start_slice();
  try {
    body(arg);
  } catch (const session_ended&) {
  }
}

}  // namespace lisp
