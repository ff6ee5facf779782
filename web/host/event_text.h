// The text of an evaluation event (eval/events.h): one line that says what
// the evaluator did, the same in every build, so that the events of two
// builds on the same session can be compared as text.  The playground's
// recorder (event_recorder.cpp) writes them on request, and so does the
// native test program in tests/events/.
//
// A line is the event's kind and depth, then what the kind carries, then
// the pairs and symbols in use:
//
//   value_returned 3 form=(= n 0) value=nil pairs=116 symbols=25
//   binding_made 4 symbol=n value=0 index=3 pairs=120 symbols=25
//   error_raised 1 form=(car 1) message=Not a list 1 pairs=122 symbols=25
#pragma once

#include <string>

#include "eval/events.h"

namespace lisp {

// The name of an event's kind, as the line writes it.
const char* event_kind_name(eval_event_kind kind);

// Appends the line of event, with its newline, to out.  Reads the store and
// the error message only; the print buffer and the error message are as
// they were afterwards, so that it may run inside the evaluator.
void append_event_text(const eval_event& event, std::string& out);

}  // namespace lisp
