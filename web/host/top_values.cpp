// The values the console prints, kept for the page, so that a value
// clicked in the transcript can be drawn from the store (site/src/stepper.js).
//
// The interactive loop tells the host the value of every expression read
// at the top, typed or loaded, just before it prints it (`note_top_value`,
// base/host.h).  Watching the evaluator instead would cost every
// evaluation the listening evaluator's slower application.

#include <emscripten.h>

#include <cstdint>

#include "base/host.h"
#include "memory/cell.h"

namespace {

// The values kept between two readings by the page: a load may print many.
constexpr int values_kept = 4096;

lisp::cell values[values_kept];
int printed = 0;  // the values printed since the page last took them

}  // namespace

namespace lisp {

void note_top_value(std::uintptr_t value) {
  if (printed < values_kept) values[printed] = value;
  ++printed;
}

}  // namespace lisp

extern "C" {

// The values printed since the last call of lisp_top_values_taken: the
// first of them, as many as were kept, and how many there were in all.
EMSCRIPTEN_KEEPALIVE const lisp::cell* lisp_top_values() { return values; }
EMSCRIPTEN_KEEPALIVE int lisp_top_values_kept() { return printed < values_kept ? printed : values_kept; }
EMSCRIPTEN_KEEPALIVE int lisp_top_values_printed() { return printed; }

// Forgets the values printed so far.
EMSCRIPTEN_KEEPALIVE void lisp_top_values_taken() { printed = 0; }

}  // extern "C"
