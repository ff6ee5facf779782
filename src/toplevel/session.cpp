/*
 * Builds a session's starting state and clears it away again; after reset_interpreter(), init()
 * must run before the start-up names are bound.
 */
#include "toplevel/session.h"

#include "eval/lookup.h"
#include "eval/start_up.h"
#include "memory/store.h"
#include "reader/input.h"

namespace lisp {

void init() {
  flush_read_buffer();
  make_start_up_bindings();
}

void reset_interpreter() {
  reset_stores();
  reset_input();
  forget_bindings();
}

}  // namespace lisp
