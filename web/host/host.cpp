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
#include "reader/place.h"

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
// How much of the module's stack nesting may take in this browser, in
// bytes; 0 for the budget built in.
int lisp_page_stack_budget();
// Tell the page where an error's expression began, and that a load file
// ended inside an expression that began at file and line; file is null for
// the console.
void lisp_page_error_place(const char* file, int line);
void lisp_page_unfinished_load(const char* file, int line);

// For the page's store meters, called between two evaluations: the pairs
// and the symbols in use, the counts that the fatal stops "No memory" and
// "Symbol overflow" compare with the stores' sizes.
int lisp_pairs_used() { return lisp::cons_pt; }
int lisp_symbols_used() { return lisp::symbol_pt; }

// For the page's note on an open expression, such as before it hands over
// a console line (web/host/page.js): the parentheses open in the
// expression being read (0 between expressions), whether its first token
// has begun, and where it began, or the last one read did: the load
// file's name as opened, or null for the console, and the line, counted
// from 1 in that file or in the session's console lines.
EMSCRIPTEN_KEEPALIVE int lisp_open_parentheses() { return lisp::open_parentheses(); }
EMSCRIPTEN_KEEPALIVE int lisp_expression_open() { return lisp::expression_open() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* lisp_expression_file() {
  return lisp::expression_place().file;
}
EMSCRIPTEN_KEEPALIVE int lisp_expression_line() { return lisp::expression_place().line; }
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

// The notes go to the page, which shows them beside the transcript, never
// in it.  A fatal stop needs none: the page tells what ended the session
// from its status and last line.
void note_error_place(const char* file, int line) { lisp_page_error_place(file, line); }

void note_unfinished_load(const char* file, int line) {
  lisp_page_unfinished_load(file, line);
}

void note_fatal_stop() {}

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
// spent, with the rest of that stack free for the error that follows.  The
// page may give a larger budget for a browser whose own stack holds more
// (site/src/depth.js), never more than half the module's stack.
// Returns when the session has ended.
void run_on_own_stack(void (*body)(void*), void* arg, std::size_t) {
  const std::uintptr_t size = emscripten_stack_get_base() - emscripten_stack_get_end();
  std::uintptr_t budget = web_stack_budget;
  const int asked = lisp_page_stack_budget();
  if (asked > 0 && static_cast<std::uintptr_t>(asked) > budget) {
    budget = static_cast<std::uintptr_t>(asked) < size / 2 ? static_cast<std::uintptr_t>(asked)
                                                           : size / 2;
  }
  stack_limit = emscripten_stack_get_base() - budget;
  start_slice();
  try {
    body(arg);
  } catch (const session_ended&) {
  }
}

}  // namespace lisp
