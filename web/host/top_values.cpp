// The values the console prints, kept for the page, so that a value
// clicked in the transcript can be drawn from the store (site/src/stepper.js).
//
// The interactive loop prints the value of every expression read at the
// top, typed or loaded, through `print_e` (printer/printer.h), and nothing
// else calls it.  The playground's link wraps that function
// (web/CMakeLists.txt: --wrap): the loop's call comes here, which notes
// the value and prints it as before.  Watching the evaluator instead would
// cost every evaluation the listening evaluator's slower application.

#include <emscripten.h>

#include "memory/cell.h"

namespace {

// The values kept between two readings by the page: a load may print many.
constexpr int values_kept = 4096;

lisp::cell values[values_kept];
int printed = 0;  // the values printed since the page last took them

}  // namespace

// The printer's own print_e, and the loop's call of it, by their linker names.
extern "C" void __real__ZN4lisp7print_eEm(lisp::cell e);

extern "C" void __wrap__ZN4lisp7print_eEm(lisp::cell e) {
  if (printed < values_kept) values[printed] = e;
  ++printed;
  __real__ZN4lisp7print_eEm(e);
}

extern "C" {

// The values printed since the last call of lisp_top_values_taken: the
// first of them, as many as were kept, and how many there were in all.
EMSCRIPTEN_KEEPALIVE const lisp::cell* lisp_top_values() { return values; }
EMSCRIPTEN_KEEPALIVE int lisp_top_values_kept() { return printed < values_kept ? printed : values_kept; }
EMSCRIPTEN_KEEPALIVE int lisp_top_values_printed() { return printed; }

// Forgets the values printed so far.
EMSCRIPTEN_KEEPALIVE void lisp_top_values_taken() { printed = 0; }

}  // extern "C"
