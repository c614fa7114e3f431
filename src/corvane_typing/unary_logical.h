// Resolution of the logical not operator: its operand must normalise to
// Bool, possibly after resolving ElementOf types to their sets' elements.
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/unary_logical_dict.h"
#include "support/result.h"

namespace corvane::typing {

using UnaryLogicalResult = Result<std::pair<ast::Type, UnaryLogicalDict>, TypingError>;

// Bool with UnaryLogicalDict::Bool when `t`, normalised with the standard
// passes, is Bool, or is an ElementOf whose set's element resolves so
// (recursively). Otherwise InstanceNotFound "logical operator !" naming the
// normalised type. Every failure leaving a level gains a
// CheckUnaryLogicalOp frame with that level's type as received; `loc` is
// the span of the located operator.
UnaryLogicalResult resolve_unary_logical(const ast::Type& t, ast::UnaryLogicalOp op, ast::SrcSpan loc);

}  // namespace corvane::typing
