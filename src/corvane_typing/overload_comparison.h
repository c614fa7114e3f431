// Comparison resolution: the instance of ==, !=, <=, >=, <, > for two
// operand types (scalars, labels of one category-label set, and scalars
// lifted over sets, arrays and dictionaries), and the staging that types a
// comparison of static operands as Bool.
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/comparison_dict.h"
#include "support/result.h"

namespace corvane::typing {

using ComparisonResolution = Result<std::pair<ast::Type, ComparisonDict>, TypingError>;

// The case analysis on normalised copies of the operand types. The result
// type is always a Comparison type whose sides carry no span. Errors are
// created with an empty call stack; nested levels (elements, values, the
// ElementOf retry) go through resolve_comparison_framed, so each nested
// level of a failure carries its own CheckComparison frame. `loc` is the
// span of the located operator.
ComparisonResolution resolve_comparison(const ast::Type& lhs, const ast::Type& rhs, ast::ComparisonOp op,
                                        ast::SrcSpan loc);

// resolve_comparison with one CheckComparison frame (the operand types as
// received) on a failure.
ComparisonResolution resolve_comparison_framed(const ast::Type& lhs, const ast::Type& rhs, ast::ComparisonOp op,
                                               ast::SrcSpan loc);

// The entry of a comparison node's typing. With a Dynamic operand the
// resolver's type and evidence stay (Dynamic); with two static operands the
// type is Bool and the evidence is lowered (Static). Any failure gains one
// more CheckComparison frame, so a failed resolution ends with two frames
// of the same contents and a failed lowering with one.
Result<std::pair<ast::Type, ComparisonStageDict>, TypingError> resolve_comparison_staged(const ast::Type& lhs,
                                                                                         const ast::Type& rhs,
                                                                                         ast::ComparisonOp op,
                                                                                         ast::SrcSpan loc);

}  // namespace corvane::typing
