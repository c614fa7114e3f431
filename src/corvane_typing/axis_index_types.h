// Index types of an array's axes: the type of the positions along each
// axis of a tensor or jagged array, and the typed `len_at` node that bounds
// an axis whose length comes with the instance data.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing {

// array.len_at(axis), already typed: an OverloadedShapeOp without span over
// a copy of `array` (span included), typed the static natural, with the
// TensorLikeDict of `spec` as its dictionary and the default metadata.
ast::LExpr typed_len_at(const TensorLikeSpec& spec, const ast::LExpr& array, std::uint64_t axis);

// One located index type per shape entry, in axis order: a declared entry
// as it is (span kept); an inferred one, in a tensor, RangeNat bounded by
// array.len_at(i) with i the entry's position counting every entry, and in
// a jagged array the static natural, both without span.
std::vector<ast::LType> axis_index_types(const TensorLikeSpec& spec, const ast::LExpr& array);

}  // namespace corvane::typing
