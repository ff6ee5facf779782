// The expression reader: builds one value from tokens.
//
// Numbers become tagged numbers, names interned symbols, parenthesised
// lists new pairs (one per element), and 'x the list (quote x).  A dotted
// tail must be followed by ")", else ") required after '%s'" is raised
// with the tail's printed form; a ")" or "." where an expression must begin
// raises "Unexpected ')'" or "Unexpected '.'".  Nesting deeper than the
// stack allows raises "Stack overflow".
#pragma once

#include "memory/cell.h"
#include "reader/tokenizer.h"

namespace lisp {

// Reads one expression whose first token has already been read.
cell read_next(token_t* token);

// Reads one expression and discards the rest of the current line; where it
// began and the parentheses open meanwhile are kept (reader/place.h).
cell read_e();

}  // namespace lisp
