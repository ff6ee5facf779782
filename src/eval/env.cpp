#include "eval/env.h"

#include <cstring>

#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp {

cell top_env = nil;

namespace {

// An index of top_env: for every symbol slot, the symbol's first binding in
// top_env (nil for none), so that a global lookup costs one step instead of
// a walk past every binding made since the symbol's.  top_env only grows at
// its front, so the index is brought up to date by indexing the entries in
// front of the part it already describes, `indexed_env`.
cell first_binding[symbol_store_size];
cell indexed_env = nil;
int indexed_generation = 0;

// The entries found in front of the indexed part, front first.
cell pending[cons_store_size];

std::size_t slot_of(cell s) {
  return (s - reinterpret_cast<cell>(&symbol[0])) / sizeof(symbol_t);
}

void forget_index() {
  std::memset(first_binding, 0, sizeof first_binding);
  indexed_env = nil;
  indexed_generation = store_generation;
}

// Brings the index up to date with top_env.  False when top_env is not a
// well-formed association list, which the plain search then reports.
bool update_index() {
  if (indexed_generation != store_generation) forget_index();
  int n = 0;
  cell p = top_env;
  while (p != indexed_env) {
    if (p == nil) {  // top_env was replaced: index all of it
      forget_index();
      n = 0;
      p = top_env;
      continue;
    }
    if (!is_pair(p) || n == cons_pt) return false;  // no list, or a cycle
    const cell entry = pair_of(p).car_e;
    if (entry != nil && !is_pair(entry)) return false;
    pending[n++] = entry;
    p = pair_of(p).cdr_e;
  }
  while (n > 0) {  // the frontmost entry of a symbol comes last and wins
    const cell entry = pending[--n];
    if (entry != nil && is_symbol(pair_of(entry).car_e)) {
      first_binding[slot_of(pair_of(entry).car_e)] = entry;
    }
  }
  indexed_env = top_env;
  return true;
}

// The first binding of the symbol s in top_env, the answer of
// assoc(s, top_env).
cell global_binding(cell s) {
  if ((top_env != indexed_env || indexed_generation != store_generation) &&
      !update_index()) {
    return assoc(s, top_env);
  }
  return first_binding[slot_of(s)];
}

}  // namespace

cell find_binding(cell s, cell env) {
  const cell local = env == nil ? nil : assoc(s, env);
  return local != nil ? local : global_binding(s);
}

void make_self_value_symbol(const char* name, cell* var) {
  const cell s = make_symbol(name);
  *var = s;
  top_env = acons(s, s, top_env);
}

void make_func(const char* name, routine func, int n_args) {
  const cell s = make_symbol(name);
  const cell code = cons(routine_id(func, routine_kind::function),
                         make_number(n_args));
  const cell descriptor = cons(func_sym, code);
  top_env = acons(s, descriptor, top_env);
}

namespace {

cell bind_sform(const char* name, routine2 func) {
  const cell s = make_symbol(name);
  const cell descriptor =
      cons(sform_sym, routine_id(func, routine_kind::special_form));
  top_env = acons(s, descriptor, top_env);
  return s;
}

}  // namespace

void make_sform(const char* name, routine2 func) { bind_sform(name, func); }

void make_special_sform(cell* s, const char* name, routine2 func) {
  *s = bind_sform(name, func);
}

}  // namespace lisp
