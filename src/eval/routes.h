// Routes: the ways a form can apply its operator's value, listed once.
//
// A form's record (forms.h) holds the route decided for its operator's
// value; the evaluator's one executor (eval.cpp) has one case per route.
// The list below makes the `route` enumeration, and the executor's switch
// has no default, so a route without its case does not compile.
//
// A built-in names its own route in its row of the start-up table
// (start_up.cpp): a function of two arguments computed in place names the
// route of its routine here, any other function the route `call`, and a
// special form its route or `general`.  To make a new built-in of two
// arguments as fast as `>`: write its routine (builtins.h), add a route of
// class in_place naming it to the list, give the route its case in the
// executor, and name the route in the built-in's row.
#pragma once

#include <cstdint>

#include "eval/builtins.h"

namespace lisp {

// How a form reaches a route's work.
enum class route_class : std::uint8_t {
  general,       // the general application, for every other shape
  call,          // a function descriptor's routine, called
  in_place,      // a built-in of two arguments, computed in the executor
  special_form,  // a special form handled by the executor itself
  closure,       // a closure, its body in tail position
};

// X(name, class, routine): every route, with its class and, for a route of
// class in_place, the routine it computes (else nullptr).
#define LISP_ROUTES(X)                                                  \
  X(general, general, nullptr)   /* the general application */          \
  X(call, call, nullptr)         /* a fixed arity code whose count of   \
                                    argument values the arguments meet */ \
  X(call_list, call, nullptr)    /* arity code -1 */                     \
  X(add, in_place, add)          /* +, -, *, > and eq (also =) */        \
  X(subtract, in_place, subtract)                                       \
  X(multiply, in_place, multiply)                                       \
  X(greater, in_place, gt)                                              \
  X(same, in_place, eq)                                                 \
  X(quote, special_form, nullptr)                                       \
  X(setq, special_form, nullptr) /* of a symbol */                      \
  X(cond, special_form, nullptr) /* any clause list */                  \
  X(cond_clauses, special_form, nullptr) /* first clauses recorded */   \
  X(closure, closure, nullptr)   /* whose parameters the arguments meet */

enum class route : std::uint8_t {
#define LISP_ROUTE_NAME(name, class_name, routine) name,
  LISP_ROUTES(LISP_ROUTE_NAME)
#undef LISP_ROUTE_NAME
};

// The number of routes.
inline constexpr int route_count = 0
#define LISP_ROUTE_ONE(name, class_name, routine) +1
    LISP_ROUTES(LISP_ROUTE_ONE)
#undef LISP_ROUTE_ONE
    ;

// The class of a route.
constexpr route_class class_of(route how) {
  switch (how) {
#define LISP_ROUTE_CLASS(name, class_name, routine) \
  case route::name:                                  \
    return route_class::class_name;
    LISP_ROUTES(LISP_ROUTE_CLASS)
#undef LISP_ROUTE_CLASS
  }
  return route_class::general;
}

// The routine that a route of class in_place computes, else null.
constexpr cell (*in_place_routine(route how))(cell, cell) {
  switch (how) {
#define LISP_ROUTE_ROUTINE(name, class_name, routine) \
  case route::name:                                    \
    return routine;
    LISP_ROUTES(LISP_ROUTE_ROUTINE)
#undef LISP_ROUTE_ROUTINE
  }
  return nullptr;
}

}  // namespace lisp
