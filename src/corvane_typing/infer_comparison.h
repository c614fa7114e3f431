// Typing of a comparison record (lhs op rhs): the rule of the
// OverloadedComparison node, also used directly for the comparisons that
// constraint definitions hold.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/typing_context.h"
#include "support/result.h"

namespace corvane::typing {

// Infers lhs, then rhs (a failing lhs is reported and rhs never looked at),
// then runs the staged comparison resolution at the operator's own span.
// The typed record keeps the operator with its span and holds the node
// type and a ComparisonStageDict. Adds no frame of its own.
Result<ast::Comparison, TypingError> infer_comparison(TypingContext& cx, const ast::Comparison& c);

}  // namespace corvane::typing
