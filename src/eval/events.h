// Evaluation events: what the evaluator tells a listener as it works.
//
// A host that wants to watch an evaluation (the playground's stepper, a
// test) sets `eval_events` to its listener; the evaluator then calls it at
// each step below, in the order the steps happen.  While it is null, as in
// the interactive program, no event is built and the evaluator does no more
// than test the pointer.  A listener only looks: it must not change the
// store, the environment or the reader, nor raise an error.  The counts of
// pairs and symbols in use after a step are the stores' own counters
// (memory/store.h), read by the listener when it is called.
#pragma once

#include "memory/cell.h"

namespace lisp {

enum class eval_event_kind : unsigned char {
  form_entered,    // form: the form about to be evaluated
  operator_value,  // form: the form applied; value: its operator's value
  argument_value,  // form: the argument expression; value: its value;
                   // index: its position in the argument list, from 0
  binding_made,    // symbol: the name bound; value: its value;
                   // index: the pairs the binding took
  clause_chosen,   // form: the cond form; value: the clause chosen;
                   // index: its position among the clauses, from 0
  macro_expanded,  // form: the macro's call; value: its expansion
  closure_made,    // form: the lambda or macro form; value: the object made
  value_returned,  // form: the form evaluated; value: its value
  error_raised,    // form: the form being evaluated, or nil; the message
                   // is the error text (base/error.h)
};

struct eval_event {
  eval_event_kind kind;
  cell form = nil;
  cell value = nil;
  cell symbol = nil;
  int index = 0;
  int depth = 0;  // the evaluations in progress, the one of the event included
};

using eval_listener = void (*)(const eval_event& event);

// The listener, or null when nobody listens.
extern eval_listener eval_events;

}  // namespace lisp
