#include "eval/forms.h"

#include <cstring>
#include <new>

#include "eval/builtins.h"
#include "eval/routine.h"
#include "eval/special_forms.h"
#include "memory/symbols.h"

namespace lisp {

namespace form_detail {

// The records, handed out from 1 in the order forms are first evaluated,
// and for every pair the index of its record (0: none).  There is at most
// one record per pair, so the records never run out.
form_record* records = nullptr;
std::uint16_t record_slot[cons_store_size];

static_assert(cons_store_size < UINT16_MAX);

}  // namespace form_detail

using namespace form_detail;

namespace {

int records_used = 0;
bool records_unavailable = false;  // the allocation has failed
form_record shared_record;         // the record of every form, then

void forget_records() {
  std::memset(record_slot, 0, sizeof record_slot);
  records_used = 0;
}

// The records, allocated at the first call; false when they cannot be had.
bool have_records() {
  if (records != nullptr) return true;
  if (records_unavailable) return false;
  records = new (std::nothrow) form_record[cons_store_size + 1];
  if (records == nullptr) {
    records_unavailable = true;
    return false;
  }
  return true;
}

[[maybe_unused]] const bool records_rely_on_rests =
    (rely_on_rests<rest_cache::form_records>(forget_records), true);

// Reads the first n arguments of the form e into r, watching the rests that
// lead to them; with exact, the list must end after them, and the rest that
// says so is watched as well.  False when the arguments are not there.
bool take_arguments(form_record& r, cell e, int n, bool exact) {
  watch_rest(e);
  cell p = pair_of(e).cdr_e;
  for (int i = 0; i < n; ++i) {
    if (!is_pair(p)) return false;
    r.call.arg[i] = pair_of(p).car_e;
    r.kind[i] = kind_of(r.call.arg[i]);
    if (exact || i + 1 < n) watch_rest(p);
    p = pair_of(p).cdr_e;
  }
  return !exact || p == nil;
}

// Reads the parts of the first one or two clauses of the cond form e into
// r, each a list of one element or more, watching the rests that lead to
// them.  False for any other clause list.
bool take_clauses(form_record& r, cell e) {
  watch_rest(e);
  int n = 0;
  for (cell p = pair_of(e).cdr_e; p != nil && n < 2; p = pair_of(p).cdr_e) {
    if (!is_pair(p)) return false;
    const cell clause = pair_of(p).car_e;
    if (!is_pair(clause)) return false;
    const cell rest = pair_of(clause).cdr_e;
    if (rest != nil && !is_pair(rest)) return false;
    watch_rest(p);
    watch_rest(clause);
    const clause_parts c{pair_of(clause).car_e,
                         rest == nil ? nil : pair_of(rest).car_e};
    r.clause[n] = c;
    r.kind[2 * n] = kind_of(c.test);
    r.kind[2 * n + 1] = kind_of(c.value);
    ++n;
  }
  if (n < 2) r.clause[1] = clause_parts{nil, nil};
  return n > 0;
}

// The number of elements of a parameter list of at most three, watching its
// rests; -1 for any other list.
int parameter_count(cell params) {
  int n = 0;
  for (cell p = params; p != nil; p = pair_of(p).cdr_e) {
    if (n == 3 || !is_pair(p)) return -1;
    watch_rest(p);
    ++n;
  }
  return n;
}

// The route of a closure fbody (lambda params body captured ...): its first
// three pairs lead to the parts.
void decide_closure(form_record& r, cell e, cell fbody) {
  const cell p1 = pair_of(fbody).cdr_e;
  if (!is_pair(p1)) return;
  const cell p2 = pair_of(p1).cdr_e;
  if (!is_pair(p2)) return;
  const cell p3 = pair_of(p2).cdr_e;
  if (!is_pair(p3)) return;
  const int count = parameter_count(pair_of(p1).car_e);
  if (count < 0 || !take_arguments(r, e, count, true)) return;
  watch_rest(fbody);
  watch_rest(p1);
  watch_rest(p2);
  r.closure = closure_parts{pair_of(p1).car_e, pair_of(p2).car_e,
                            pair_of(p3).car_e};
  r.count = static_cast<std::uint8_t>(count);
  r.how = route::closure;
}

void decide_function(form_record& r, cell e, cell fbody) {
  const cell code = pair_of(fbody).cdr_e;
  const function_routine f = decode_function(code);
  if (f.fn == nullptr) return;  // the general application reports it
  route how = route::call_list;
  if (f.code != arity_list) {
    const int n = values_taken(f.code);
    // Code 0 ignores any arguments given; the others need exactly theirs.
    if (!take_arguments(r, e, n, f.code != arity_0)) return;
    // The route its row names: computed in place, or a call.
    how = f.fast;
    r.count = static_cast<std::uint8_t>(n);
  }
  r.how = how;
  r.call.function = f.fn;
  watch_rest(fbody);
  watch_rest(code);
}

// The route that a special form's row names, where the form's shape fits.
void decide_special_form(form_record& r, cell e, cell fbody) {
  const routine_entry* found =
      find_entry(pair_of(fbody).cdr_e, routine_kind::special_form);
  if (found == nullptr) return;
  switch (found->fast) {
    case route::quote:
      if (!take_arguments(r, e, 1, false)) return;
      r.how = route::quote;
      break;
    case route::setq:
      if (!take_arguments(r, e, 2, false) ||
          r.kind[0] != element_kind::symbol) {
        return;
      }
      r.how = route::setq;
      break;
    case route::cond:
      r.how = take_clauses(r, e) ? route::cond_clauses : route::cond;
      break;
    default:
      return;  // the general application
  }
  watch_rest(fbody);
}

}  // namespace

namespace form_detail {

form_record& new_record(cell e) {
  if (!have_records()) [[unlikely]] {
    shared_record = form_record{};
    shared_record.op_kind = kind_of(pair_of(e).car_e);
    return shared_record;
  }
  std::uint16_t& slot = record_slot[pair_index(e)];
  slot = static_cast<std::uint16_t>(++records_used);
  form_record& r = records[slot];
  r = form_record{};
  r.op_kind = kind_of(pair_of(e).car_e);
  return r;
}

}  // namespace form_detail

namespace {

bool is_leaf_operand(element_kind kind) {
  return kind == element_kind::constant || kind == element_kind::symbol;
}

}  // namespace

[[gnu::noinline]] void decide_route(form_record& r, cell e, cell fbody) {
  r.fbody = fbody;
  r.how = route::general;
  r.leaf = false;
  if (!is_pair(fbody)) return;
  const cell tag = pair_of(fbody).car_e;
  if (tag == func_sym) {
    decide_function(r, e, fbody);
  } else if (tag == sform_sym) {
    decide_special_form(r, e, fbody);
  } else if (tag == lambda_sym) {
    decide_closure(r, e, fbody);
  }
  if (r.op_kind != element_kind::symbol) return;
  if (class_of(r.how) == route_class::in_place) {
    r.leaf = is_leaf_operand(r.kind[0]) && is_leaf_operand(r.kind[1]);
  } else if (r.how == route::call && r.count == 1) {
    // A routine of one cell, such as car and cdr, evaluates nothing.
    r.leaf = std::holds_alternative<routine1>(*r.call.function) &&
             is_leaf_operand(r.kind[0]);
  }
}

}  // namespace lisp
