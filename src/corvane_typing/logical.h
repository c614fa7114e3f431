// Resolution of the binary logical operators (&&, ||, ^, diff): on two
// truth values, or on two sets, whose element types are joined for a union
// (Or, Xor) and met for an intersection (And, Diff).
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/evidence.h"
#include "support/result.h"

namespace corvane::typing {

// The result type and the instance, or IncompatibleTypes (two sets whose
// elements do not combine; the element types are reported) or
// BinaryInstanceNotFound (anything else), blamed on `loc`. The operand
// types are taken as they are: no normalisation.
Result<std::pair<ast::Type, BinaryLogicalDict>, TypingError> resolve_binary_logical(const ast::Type& lhs,
                                                                                   const ast::Type& rhs,
                                                                                   ast::BinaryLogicalOp op,
                                                                                   ast::SrcSpan loc);

}  // namespace corvane::typing
