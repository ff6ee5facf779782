// The store as the page sees it: the class, the number, the pair or the
// symbol behind a word, and the two elements of a pair by its store index,
// for the playground's stepper and its box-and-pointer pictures
// (site/src/diagram.js).  They only read, and the page calls them between
// two evaluations, or after one that recorded its steps, while the
// interpreter waits for a line.  A word is a cell of this build, 32 bits.

#include <emscripten.h>

#include <cstring>

#include "base/error.h"
#include "eval/lookup.h"
#include "memory/store.h"
#include "printer/printer.h"

namespace {

// The classes of a word, as the page numbers them.
enum word_class : int { nil_class, number_class, symbol_class, pair_class, other_class };

char atom_buffer[lisp::symbol_name_size + lisp::print_scratch_size];

}  // namespace

extern "C" {

// The class of the word w: 0 nil, 1 number, 2 symbol, 3 pair, 4 no class.
EMSCRIPTEN_KEEPALIVE int lisp_word_class(lisp::cell w) {
  if (w == lisp::nil) return nil_class;
  if (lisp::is_number(w)) return number_class;
  if (lisp::is_symbol(w)) return symbol_class;
  return lisp::is_pair(w) ? pair_class : other_class;
}

// The store index of the pair w, or -1 when w is no pair.
EMSCRIPTEN_KEEPALIVE int lisp_word_pair(lisp::cell w) {
  return lisp::is_pair(w) ? static_cast<int>(lisp::pair_index(w)) : -1;
}

// The word of the pair at index, or nil when no such pair has been made.
EMSCRIPTEN_KEEPALIVE lisp::cell lisp_pair_word(int index) {
  if (index < 0 || index >= lisp::cons_pt) return lisp::nil;
  return reinterpret_cast<lisp::cell>(&lisp::cons_cell[index]);
}

// The first element of the pair at index (nil for no pair).
EMSCRIPTEN_KEEPALIVE lisp::cell lisp_pair_first(int index) {
  if (index < 0 || index >= lisp::cons_pt) return lisp::nil;
  return lisp::cons_cell[index].car_e;
}

// The rest of the pair at index (nil for no pair).
EMSCRIPTEN_KEEPALIVE lisp::cell lisp_pair_rest(int index) {
  if (index < 0 || index >= lisp::cons_pt) return lisp::nil;
  return lisp::cons_cell[index].cdr_e;
}

// The text of a word that is no pair, as the printer writes it: "nil", the
// number, the symbol's name, or "*%x*"; a pair gives the empty text.  Valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* lisp_word_text(lisp::cell w) {
  atom_buffer[0] = 0;
  if (lisp::is_pair(w)) return atom_buffer;
  char scratch[lisp::print_scratch_size];
  const char* text = lisp::atom_text(w, scratch);
  std::strncpy(atom_buffer, text, sizeof atom_buffer - 1);
  atom_buffer[sizeof atom_buffer - 1] = 0;
  return atom_buffer;
}

// The printed form of the word w, as the interpreter prints a value (cut
// where the printer cuts it).  Valid until the next call.  A value nested
// too deep for the stack left gives the empty text.
EMSCRIPTEN_KEEPALIVE const char* lisp_word_printed(lisp::cell w) {
  try {
    return lisp::sprint_e(w);
  } catch (const lisp::lisp_error&) {
    lisp::print_buffer[0] = 0;
    return lisp::print_buffer;
  }
}

// The global environment now: the list of its bindings, newest first.
EMSCRIPTEN_KEEPALIVE lisp::cell lisp_global_environment() { return lisp::top_env; }

}  // extern "C"
