#include "eval/events.h"

namespace lisp {

eval_listener eval_events = nullptr;

}  // namespace lisp
