// Form records: what application has learnt about a form, kept for the next
// time the form is evaluated.
//
// A form is a pair evaluated as an application, (operator . arguments).
// Its record holds the class of the operator expression, and a route: how
// the operator's value, a word compared with the one the route was decided
// for, is applied here, with what the route needs (the arguments and their
// classes, the decoded routine, the parts of a closure).  Every route gives
// exactly what the general application gives; any shape the routes do not
// cover, and every error, is left to the general application.
//
// What a record relies on.  It keeps to the rules of store.h: the classes of
// the operator expression and of the arguments are first elements, fixed
// once read; a route watches every rest it relies on: those of the form
// itself and of its argument list's pairs, of the first two pairs of a
// function descriptor, of the first pair of a special-form descriptor, of
// the first three pairs of a closure and of its parameter list's pairs, of
// the pairs of a cond's clause list and of its clauses.  A change of any
// watched rest empties all records, and so does a new session.  A route is
// also decided again whenever the operator's value is another word than the
// one it was decided for.
//
// An evaluation can therefore leave a record that was looked up before it
// out of date.  The form's operator and argument list are taken before the
// operator is evaluated, and when that evaluation gives the form another
// rest, the general application applies the value to the list taken.  The
// evaluator's executor hands each route's work the parts of the record it
// needs by value, before anything is evaluated; where a route goes on along
// the form after an evaluation (the clauses of cond, the arguments of a
// closure), it takes a `change_check` first and, if a change came, goes on
// as the general application does, from the pairs as they are now.
//
// The records are allocated when the first one is needed.  Where that
// memory cannot be had, every form shares one record, decided afresh at
// each evaluation: the same answers, only slower.
#pragma once

#include <cstdint>

#include "eval/descriptors.h"
#include "eval/routes.h"
#include "memory/cell.h"
#include "memory/store.h"

namespace lisp {

// The class of an element, which says how it is evaluated.
enum class element_kind : std::uint8_t {
  constant,  // nil or a number: its own value
  symbol,    // the value of its binding
  form,      // a pair: an application
  other,     // a word of no class, which evaluation reports
};

inline element_kind kind_of(cell e) {
  if (e == nil || is_number(e)) return element_kind::constant;
  if (is_symbol(e)) return element_kind::symbol;
  return is_pair(e) ? element_kind::form : element_kind::other;
}

// The arguments of a call, and the routine called.
struct call_parts {
  cell arg[3];
  const routine* function;
};

// The parts of a closure.
struct closure_parts {
  cell params;
  cell body;
  cell captured;
};

// A clause of cond: its test and its value expression (nil for a clause of
// one element).
struct clause_parts {
  cell test;
  cell value;
};

// What a route needs (routes.h): a call's arguments are in call.arg, count
// of them (the routes of classes call and in_place, quote's one and setq's
// symbol and value); a closure's parts in closure, with count its arguments;
// the first one or two clauses of cond_clauses in clause.
struct alignas(64) form_record {
  cell fbody;            // the operator value the route is for; nil: none
  route how;
  element_kind op_kind;  // the class of the operator expression
  element_kind kind[4];  // the classes of the arguments, or of the tests and
                         // values of the clauses
  std::uint8_t count;    // call and closure: the number of arguments
  bool leaf;             // a built-in computed in place, or a call of a
                         // routine of one cell, whose operator is a symbol
                         // and whose arguments are constants or symbols: it
                         // evaluates no form
  union {
    call_parts call;           // the calls, the built-ins, quote and setq
    closure_parts closure;     // closure
    clause_parts clause[2];    // cond_clauses
  };
};

static_assert(sizeof(form_record) == 64);

namespace form_detail {
extern form_record* records;  // null until the first record is made
extern std::uint16_t record_slot[cons_store_size];
form_record& new_record(cell e);
}  // namespace form_detail

// The record of the form e, a pair, made at the first call with no route
// decided.  It stays valid until the next evaluation.
inline form_record& record_of(cell e) {
  using namespace form_detail;
  const std::uint16_t slot = record_slot[pair_index(e)];
  if (slot == 0) [[unlikely]] {
    return new_record(e);
  }
  return records[slot];
}

// Decides the route of the form e, whose record is r, for the operator value
// fbody, and watches what the route relies on.  Evaluates nothing.
void decide_route(form_record& r, cell e, cell fbody);

}  // namespace lisp
