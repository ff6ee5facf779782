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
//
// The listener is set or cleared between evaluations: one in progress goes
// on as it began.  While it is set, every form is applied in the general
// way, which gives the same values as the evaluator's faster routes, and a
// form in tail position (the body of a closure, the value cond chooses, a
// macro's expansion) counts as in progress, one deeper, until the form it
// ends returns.  Only forms, pairs, are entered; the values of symbols and
// numbers are told as the operators and arguments they are.
#pragma once

#include "memory/cell.h"

namespace lisp {

enum class eval_event_kind : unsigned char {
  form_entered,    // form: the form about to be evaluated
  operator_value,  // form: the form applied; value: its operator's value
  argument_value,  // form: the argument expression; value: its value;
                   // index: its position in the argument list, from 0
  binding_made,    // symbol: the name bound; value: its value;
                   // index: the pairs the binding took (three; the copy
                   // of a captured environment counts with the first)
  clause_chosen,   // form: the cond form; value: the clause chosen;
                   // index: its position among the clauses, from 0
  macro_expanded,  // form: the macro's call; value: its expansion
  closure_made,    // form: the lambda or macro form; value: the object made
  value_returned,  // form: the form evaluated; value: its value
  error_raised,    // form: the innermost form being evaluated, or nil;
                   // the message is the error text (base/error.h); told
                   // once, before the forms it leaves are left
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
