// The stack check of the conversions of nodes back into model expressions
// and types, which recurse once per nesting level: when the stack runs
// low they stop with an internal error rather than overflow it.
#pragma once

#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::sarvik_conversion {

inline void check_back_conversion_stack() {
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError("e-graph node too deeply nested to convert back into the model");
  }
}

}  // namespace corvane::sarvik_conversion
