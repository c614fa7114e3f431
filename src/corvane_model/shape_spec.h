// Shapes of array parameters: converting shape arguments into checked axis
// lengths, expanding a tuple-typed shape into one subscript per component,
// and the dimension lists type inference builds from axis lengths.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/model_error.h"
#include "corvane_model/placeholder.h"
#include "corvane_model/shape_entry.h"

namespace corvane::model {

// The shape argument of a decision variable (its span is the whole
// argument's). A single expression is checked as a static natural; failing
// that, a tuple of static naturals gives one axis per component (x[0],
// x[1], ... at the argument's span); anything else is TypeMismatch
// (expected "a tensor shape") at the expression's span. Other lengths check
// every entry in order (`check_natural_dims`).
Result<ShapeSpec, ModelErrorWithStack> shape_spec_from_exprs(typing::TypingContext& ctx,
                                                             const ast::Located<std::vector<ast::LExpr>>& shape);

// Each expression checked as a static natural; the first failure, lifted.
Result<std::vector<StaticNaturalExpression>, ModelErrorWithStack> check_natural_dims(
    typing::TypingContext& ctx, const std::vector<ast::LExpr>& exprs);
// s[0], s[1], ... of a tuple-typed shape expression, each located at
// `shape_span` and required to be a static natural.
Result<std::vector<StaticNaturalExpression>, ModelErrorWithStack> tuple_shape_dims(const ast::LExpr& typed_shape,
                                                                                   ast::SrcSpan shape_span);

// Open entries stay open; given ones are checked as static naturals.
Result<std::vector<PlaceholderShapeEntry>, ModelErrorWithStack> check_optional_shape_entries(
    typing::TypingContext& ctx, const std::vector<ShapeEntry>& entries);

// One Specified RangeNat dimension per axis length (no span on the located
// type, the bound keeps its own).
std::vector<ast::DimensionSpec> dims_from_exprs(const std::vector<ast::LExpr>& exprs);

// e[0], ..., e[n-1] in the user phase: subscripts of e by integer literals,
// without spans.
std::vector<ast::LExpr> expand_tuple_shape_entry(const ast::LExpr& e, std::uint64_t n);

}  // namespace corvane::model
