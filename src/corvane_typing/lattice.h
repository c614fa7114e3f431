// The subtyping lattice: equivalence, the order, join and meet of types,
// with the shape and dimension operations they share.
//
// Join and meet never fail with an error: where two types have no common
// supertype (subtype) the result is absent. Both work on copies of their
// operands normalised with the lattice passes, and build new located parts
// without a span; parts taken over whole keep theirs. Equivalence works on
// copies normalised with the standard passes. The one error on these paths
// is the internal error for an ElementOf whose set expression is not of a
// Set type, which inference never builds.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::typing {

using ast::DimensionSpec;
using ast::JaggedSpec;
using ast::LExpr;
using ast::LType;
using ast::ScalarKind;
using ast::Stage;
using ast::TensorSpec;
using ast::Type;
using Shape = std::vector<DimensionSpec>;

enum class Ordering : std::uint8_t { Less, Equal, Greater };

// Whether the two types denote the same values.
bool equivalent(const Type& a, const Type& b);
// Whether a Dynamic scalar occurs anywhere the type can hold values.
bool is_dynamic(const Type& t);
// Whether the type is the string-literal type of no variants, the least
// string type.
bool empty_literal(const Type& t);
// Whether the bound of the range is a binary or natural scalar.
bool natural_bound(const ast::ty::RangeNat& r);
// Less: a is a proper subtype of b; Greater: b of a; none: not comparable.
std::optional<Ordering> partial_cmp(const Type& a, const Type& b);
// a is a subtype of b (Less or Equal).
bool is_subtype(const Type& a, const Type& b);

std::optional<Type> join(Type a, Type b);
std::optional<Type> meet(Type a, Type b);
// The join (meet) of the inner types, located without a span.
std::optional<LType> join_types(LType a, LType b);
std::optional<LType> meet_types(LType a, LType b);
// Components are held by value here, so the boxed forms are the located ones.
inline std::optional<LType> join_boxed(LType a, LType b) { return join_types(std::move(a), std::move(b)); }
inline std::optional<LType> meet_boxed(LType a, LType b) { return meet_types(std::move(a), std::move(b)); }

// The join of `start` with every type of `seq`, taken from the last to the
// first; none at the first pair without a join.
std::optional<Type> join_all(Type start, std::vector<Type> seq);
// Keys and values joined separately, pairs taken from the last to the first.
std::optional<std::pair<Type, Type>> join_all_pairs(std::pair<Type, Type> start,
                                                    std::vector<std::pair<Type, Type>> seq);

ScalarKind join_kinds(ScalarKind a, ScalarKind b);
ScalarKind meet_kinds(ScalarKind a, ScalarKind b);
Stage join_stages(Stage a, Stage b);
Stage meet_stages(Stage a, Stage b);

// One axis of two shapes. Strict (meet): both inferred, or both specified
// with equivalent types (the first kept). Lenient (join): an inferred side
// yields to the other.
std::optional<DimensionSpec> combine_strict(DimensionSpec a, DimensionSpec b);
std::optional<DimensionSpec> combine_lenient(DimensionSpec a, DimensionSpec b);
std::optional<Shape> join_shapes(Shape a, Shape b);
std::optional<Shape> meet_shapes(Shape a, Shape b);
bool shapes_equal(const Shape& a, const Shape& b);
// Nested arrays of the same kind are flattened before comparing.
bool array_specs_equivalent(const TensorSpec& a, const TensorSpec& b);
bool array_specs_equivalent(const JaggedSpec& a, const JaggedSpec& b);
std::optional<TensorSpec> join_tensor_specs(TensorSpec a, TensorSpec b);
std::optional<JaggedSpec> join_jagged_specs(JaggedSpec a, JaggedSpec b);
std::optional<TensorSpec> meet_tensor_specs(TensorSpec a, TensorSpec b);
std::optional<std::vector<LType>> join_components(std::vector<LType> a, std::vector<LType> b);
std::optional<std::vector<LType>> meet_components(std::vector<LType> a, std::vector<LType> b);

// The first's names, then the second's new ones; the first's names that the
// second holds. Both located without a span.
ast::Located<ast::Variants> union_variants(const ast::Located<ast::Variants>& a,
                                           const ast::Located<ast::Variants>& b);
ast::Located<ast::Variants> intersect_variants(const ast::Located<ast::Variants>& a,
                                               const ast::Located<ast::Variants>& b);

// The static length of one axis: the constant literal bound of a RangeNat.
Result<std::uint64_t, ConversionError> dimension_length(const DimensionSpec& d);

// The element type of the Set type of an ElementOf's set expression; an
// internal error when that type is not a Set.
const Type& element_type_of_set(const LExpr& set);

}  // namespace corvane::typing
