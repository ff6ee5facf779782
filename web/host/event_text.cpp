/*
 * Builds one line of text for an evaluation event by appending to the caller's string. The kind's
 * name and depth come first, a switch on the kind picks the fields, and the store counts and a
 * newline close the line. Printing works through buffers shared with the evaluator, so the print
 * buffer is saved around the whole line, and the error message around each printed value.
 */
#include "event_text.h"

#include <cstring>

#include "base/error.h"
#include "memory/store.h"
#include "printer/printer.h"

namespace lisp {

namespace {

// The printed form of a value.  Printing may find the stack nearly spent
// and raise "Stack overflow": the line then says so, and the message of
// the error in progress, if any, is put back.
void append_printed(const char* label, cell value, std::string& out) {
  out += ' ';
  out += label;
  out += '=';
  char message[error_message_size];
  // Copied before the attempt, because raising the overflow error overwrites error_message.
  std::memcpy(message, error_message, sizeof message);
  try {
    out += sprint_e(value);
  } catch (const lisp_error&) {
    // The label is already in out, so the field keeps its shape: " form=(too deep to print here)".
    out += "(too deep to print here)";
    std::memcpy(error_message, message, sizeof message);
  }
}

// The leading space belongs to the field, so calls chain without separators: "index" and 3 append
// " index=3".
void append_number(const char* label, long n, std::string& out) {
  out += ' ';
  out += label;
  out += '=';
  out += std::to_string(n);
}

}  // namespace

const char* event_kind_name(eval_event_kind kind) {
  switch (kind) {
    case eval_event_kind::form_entered: return "form_entered";
    case eval_event_kind::operator_value: return "operator_value";
    case eval_event_kind::argument_value: return "argument_value";
    case eval_event_kind::binding_made: return "binding_made";
    case eval_event_kind::clause_chosen: return "clause_chosen";
    case eval_event_kind::macro_expanded: return "macro_expanded";
    case eval_event_kind::closure_made: return "closure_made";
    case eval_event_kind::value_returned: return "value_returned";
    case eval_event_kind::error_raised: return "error_raised";
  }
  // Reached only by a value outside the enumerators; append_event_text then writes no fields
  // between the depth and the counts.
  return "unknown";
}

void append_event_text(const eval_event& event, std::string& out) {
  char saved[print_buffer_size];
  std::memcpy(saved, print_buffer, sizeof saved);
  out += event_kind_name(event.kind);
  out += ' ';
  out += std::to_string(event.depth);
  switch (event.kind) {
    case eval_event_kind::form_entered:
      append_printed("form", event.form, out);
      break;
    case eval_event_kind::binding_made:
      append_printed("symbol", event.symbol, out);
      append_printed("value", event.value, out);
      append_number("index", event.index, out);
      break;
    case eval_event_kind::argument_value:
    case eval_event_kind::clause_chosen:
      append_printed("form", event.form, out);
      append_printed("value", event.value, out);
      append_number("index", event.index, out);
      break;
    case eval_event_kind::operator_value:
    case eval_event_kind::macro_expanded:
    case eval_event_kind::closure_made:
    case eval_event_kind::value_returned:
      append_printed("form", event.form, out);
      append_printed("value", event.value, out);
      break;
    case eval_event_kind::error_raised:
      append_printed("form", event.form, out);
      // The message is read after the form is printed, which is sound only because append_printed
      // restores it when printing overflows.
      out += " message=";
      out += error_message;
      break;
  }
  append_number("pairs", cons_pt, out);
  append_number("symbols", symbol_pt, out);
  out += '\n';
  std::memcpy(print_buffer, saved, sizeof saved);
}

}  // namespace lisp
