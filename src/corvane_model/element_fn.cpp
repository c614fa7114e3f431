// The stack check of wrapping element functions.
#include "corvane_model/element_fn.h"

#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::model {

namespace {
// Room left for the element type's own work (a conversion, an operator)
// below the deepest wrapper.
constexpr std::size_t kElementCallReserve = 256 * 1024;
}  // namespace

void check_element_call_stack() {
  if (stack_nearly_exhausted(kElementCallReserve))
    throw InternalError("element functions of a delayed array nested too deeply for the remaining stack");
}

}  // namespace corvane::model
