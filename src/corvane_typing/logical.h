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

using BinaryLogicalResolution = std::pair<ast::Type, BinaryLogicalDict>;

// The instance table on two already normalised types: the result type and
// the instance, or IncompatibleTypes (two sets whose elements do not
// combine; the element types are reported) or BinaryInstanceNotFound
// (anything else), blamed on `loc`, with an empty call stack. The lattice
// asks it when it joins (Or) or meets (And) two ElementOf types.
Result<BinaryLogicalResolution, TypingError> binary_logical_instance(const ast::Type& lhs, const ast::Type& rhs,
                                                                     ast::BinaryLogicalOp op, ast::SrcSpan loc);

// The operator on two inferred operand types: both normalised, the table
// asked, and on failure an ElementOf side resolved to its element type and
// the pair retried (the first failure is then dropped). Every failure
// gains one CheckBinaryLogicalOp frame per level with the operand types as
// passed, innermost first; `loc` is the operator's span.
Result<BinaryLogicalResolution, TypingError> resolve_binary_logical(const ast::Type& lhs, const ast::Type& rhs,
                                                                    ast::BinaryLogicalOp op, ast::SrcSpan loc);

}  // namespace corvane::typing
