// Fold resolution: the instance of sum, prod, min and max over a value
// iterated as a set (resolve_numeric_fold) or over a tensor or jagged
// array (resolve_tensor_fold), both resting on the monoid of the element
// type (resolve_monoid).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/fold_dict.h"
#include "support/result.h"

namespace corvane::typing {

// The type a fold of elements of type `element` has, and how they combine.
// Binary under sum becomes natural (same stage); other scalars and ranges
// keep their type; an array element gives its own element's result (a
// scalar: the array structure lives in the evidence). min and max accept
// one array level above a scalar, sum and prod any number. Each failing
// level adds one CheckMonoid frame, innermost first.
Result<std::pair<ast::Type, MonoidDict>, TypingError> resolve_monoid(const ast::Type& element, ast::OverloadedFoldOp op,
                                                                     ast::SrcSpan loc);

// A fold over a value iterated as a set (set iteration decides the element
// type). A failure gains one CheckNumericFold frame.
Result<std::pair<ast::Type, NumericFoldDict>, TypingError> resolve_numeric_fold(const ast::Type& operand,
                                                                                ast::OverloadedFoldOp op,
                                                                                ast::SrcSpan loc);

using FoldAxes = std::vector<ast::Located<std::uint64_t>>;

// A fold of a tensor or jagged array over every element (`axes` absent), or
// of a tensor along the given axes (present, possibly empty: an empty list
// folds nothing). Axis errors are located at the axis entry. A failure
// gains one CheckTensorFold frame with the axis list as given.
Result<std::pair<ast::Type, TensorFoldDict>, TypingError> resolve_tensor_fold(const ast::Type& operand,
                                                                              const std::optional<FoldAxes>& axes,
                                                                              ast::OverloadedFoldOp op,
                                                                              ast::SrcSpan loc);

}  // namespace corvane::typing
