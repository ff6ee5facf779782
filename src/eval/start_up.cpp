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
};

// An entry of the function table.  The routine's type must take as many
// cells as its arity code hands over, or this does not compile.
template <arity_code code>
constexpr function_entry function(const char* name, routine_of<code> fn) {
  return function_entry{name, fn, code};
}

// The built-in functions, bound in this order.  A routine under two names
// (eq and =) keeps one identifier.
const function_entry functions[] = {
    function<arity_1>("car", car),
    function<arity_1>("cdr", cdr),
    function<arity_2>("cons", cons),
    function<arity_2>("eq", eq),
    function<arity_2>("+", add),
    function<arity_2>("-", subtract),
    function<arity_2>("*", multiply),
    function<arity_2>("/", divide),
    function<arity_2>("=", eq),
    function<arity_2>(">", gt),
    function<arity_2>("assoc", assoc),
    function<arity_3>("acons", acons),
    function<arity_list>("list", list_f),
    function<arity_env_1>("eval", eval),
};

struct special_form_entry {
  const char* name;
  routine2 fn;
  cell* symbol;  // where the form's symbol is kept, if anywhere
};

// The special forms, bound after the functions in this order.
const special_form_entry special_forms[] = {
    {"quote", quote_f, &quote_sym},
    {"lambda", lambda_f, &lambda_sym},
    {"macro", macro_f, &macro_sym},
    {"setq", setq, nullptr},
    {"cond", cond, nullptr},
};

}  // namespace

void make_start_up_bindings() {
  bind_global(make_symbol("nil"), nil);
  make_self_value_symbol("t", &t_sym);
  make_self_value_symbol("*func*", &func_sym);
  make_self_value_symbol("*sform*", &sform_sym);
  make_self_value_symbol("macro", &macro_sym);
  for (const function_entry& f : functions) make_func(f.name, f.fn, f.arity);
  for (const special_form_entry& f : special_forms) {
    if (f.symbol != nullptr) {
      make_special_sform(f.symbol, f.name, f.fn);
    } else {
      make_sform(f.name, f.fn);
    }
  }
}

}  // namespace lisp
