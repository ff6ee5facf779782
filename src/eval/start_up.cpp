#include "eval/start_up.h"

#include "eval/builtins.h"
#include "eval/descriptors.h"
#include "eval/eval.h"
#include "eval/lookup.h"
#include "eval/special_forms.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp {

namespace {

struct function_entry {
  const char* name;
  routine fn;
  arity_code arity;
  route fast;  // the route of its forms (routes.h)
};

// Stops the compilation of a row whose route is not its routine's.
void route_does_not_fit_routine() {}

// An entry of the function table.  The routine's type must take as many
// cells as its arity code hands over, and a route computed in place must be
// the one of its routine (a built-in of two arguments), or this does not
// compile.
template <arity_code code>
consteval function_entry function(const char* name, routine_of<code> fn,
                                  route fast = route::call) {
  if constexpr (code == arity_2) {
    if (fast != route::call && in_place_routine(fast) != fn) {
      route_does_not_fit_routine();
    }
  } else if (fast != route::call) {
    route_does_not_fit_routine();
  }
  return function_entry{name, fn, code, fast};
}

// The built-in functions, bound in this order, with their routes.  A
// routine under two names (eq and =) keeps one identifier.
constexpr function_entry functions[] = {
    function<arity_1>("car", car),
    function<arity_1>("cdr", cdr),
    function<arity_2>("cons", cons),
    function<arity_2>("eq", eq, route::same),
    function<arity_2>("+", add, route::add),
    function<arity_2>("-", subtract, route::subtract),
    function<arity_2>("*", multiply, route::multiply),
    function<arity_2>("/", divide),
    function<arity_2>("=", eq, route::same),
    function<arity_2>(">", gt, route::greater),
    function<arity_2>("assoc", assoc),
    function<arity_3>("acons", acons),
    function<arity_list>("list", list_f),
    function<arity_env_1>("eval", eval),
};

struct special_form_entry {
  const char* name;
  routine2 fn;
  cell* symbol;  // where the form's symbol is kept, if anywhere
  route fast;    // the route of its forms; general: the general application
};

// The special forms, bound after the functions in this order.
const special_form_entry special_forms[] = {
    {"quote", quote_f, &quote_sym, route::quote},
    {"lambda", lambda_f, &lambda_sym, route::general},
    {"macro", macro_f, &macro_sym, route::general},
    {"setq", setq, nullptr, route::setq},
    {"cond", cond, nullptr, route::cond},
};

}  // namespace

void make_start_up_bindings() {
  bind_global(make_symbol("nil"), nil);
  make_self_value_symbol("t", &t_sym);
  make_self_value_symbol("*func*", &func_sym);
  make_self_value_symbol("*sform*", &sform_sym);
  make_self_value_symbol("macro", &macro_sym);
  for (const function_entry& f : functions) {
    make_func(f.name, f.fn, f.arity, f.fast);
  }
  for (const special_form_entry& f : special_forms) {
    if (f.symbol != nullptr) {
      make_special_sform(f.symbol, f.name, f.fn, f.fast);
    } else {
      make_sform(f.name, f.fn, f.fast);
    }
  }
}

}  // namespace lisp
