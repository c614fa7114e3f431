// Subscript resolution: the instance of body[s1, s2, ...] for a tuple (a
// literal position), a tensor or jagged array (one index form per axis)
// or a dictionary (a key), with the result type and the evidence.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/subscript_dict.h"
#include "support/result.h"

namespace corvane::typing {

// The entry. `subscripts` are the typed subscript expressions in order;
// `loc` is the span of the whole subscript expression. Every failure
// carries exactly one CheckSubscript frame (body type, typed subscripts,
// loc). The body type is used as inferred.
Result<std::pair<ast::Type, SubscriptDict>, TypingError> resolve_index_overload(const ast::Type& body,
                                                                               const std::vector<ast::LExpr>& subscripts,
                                                                               ast::SrcSpan loc);

// The result type of an array subscript whose subscripts are no slice
// nodes and are each typed a single index (a scalar or a range element),
// from their types alone: the type resolve_index_overload gives for such a
// subscript when it succeeds, and nullopt wherever it would do anything
// else (a failure, a body that is no array), so that the caller resolves
// those with the typed subscripts.
std::optional<ast::Type> single_index_array_type(const ast::Type& body, std::span<const ast::Type> indices);

// How one typed subscript indexes one axis; errors at `loc` (the axis
// entry's span) with an empty call stack.
Result<AxisIndexDict, TypingError> resolve_axis_index(const ast::DimensionSpec& axis, const ast::LExpr& subscript,
                                                      ast::SrcSpan loc);

// That an axis length type and an index type are both at most the static
// natural: InvalidDimension for the axis first, then TypeMismatch
// (expected "natural") for the index; an empty call stack.
Result<std::monostate, TypingError> check_natural_subscript(const ast::Type& dimension, const ast::Type& index,
                                                            ast::SrcSpan loc);

// The axes of an array paired front to back with the subscripts: one index
// form per axis (TakeAll past the last subscript), or DimensionMismatch
// (the whole shape, every subscript's type, `loc`) when subscripts are left
// over, or the first axis's error.
Result<std::vector<AxisIndexDict>, TypingError> match_subscripts_to_axes(const std::vector<ast::DimensionSpec>& axes,
                                                                         const std::vector<ast::LExpr>& subscripts,
                                                                         ast::SrcSpan loc);

// The shape of the array that a subscript leaves: single indices drop their
// axis, a set of positions gives a Specified static natural axis (no span),
// slices and whole axes keep a copy of the body's entry.
std::vector<ast::DimensionSpec> subscript_result_shape(const std::vector<ast::DimensionSpec>& axes,
                                                       const std::vector<AxisIndexDict>& forms);

}  // namespace corvane::typing
