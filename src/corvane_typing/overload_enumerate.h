// Resolution of enumerate() and the plain set-like check: both iterate the
// operand as a set.
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/set_dict.h"
#include "support/result.h"

namespace corvane::typing {

// x.enumerate(): a set of pairs (position, element), the position a static
// natural; the evidence is the operand's set dictionary. An operand that
// does not iterate as a set fails with InstanceNotFound "enumerate" (the
// iteration's own error is dropped) and one CheckEnumerate frame.
Result<std::pair<ast::Type, SetDict>, TypingError> resolve_enumerate(const ast::Type& operand, ast::SrcSpan loc);

// Where an operand only has to be set-like: exactly the set iteration's
// answer, its failure unchanged and without a frame of its own.
Result<std::pair<ast::Type, SetDict>, TypingError> resolve_set_like(const ast::Type& operand, ast::SrcSpan loc);

}  // namespace corvane::typing
