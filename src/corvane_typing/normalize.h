// Type transforms and normalisation.
//
// A pass looks at one type node (its own variant and the expression inside
// a RangeNat or ElementOf), may replace the node by another type, and says
// whether it did. `normalize` rewrites a type bottom-up: the child types of
// Tuple, Set, Arrow, Comparison and the dictionaries first, then, at each
// node, rounds that run every pass of the list once, last pass first, until
// a round in which none fired. Tensor and Jagged specs and the expressions
// of RangeNat and ElementOf are never entered. The walk uses an explicit
// stack, so deeply nested types are fine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"

namespace corvane::typing {

using ast::LExpr;
using ast::LType;
using ast::Type;

// The constant value of an integer expression built from integer literals,
// annotations, Neg/Abs and the binary numeric operators; none for anything
// else, on 64-bit overflow, division by zero and negative exponents.
std::optional<std::int64_t> const_integer_value(const LExpr& e);
std::optional<std::int64_t> const_integer_value(const ast::Expr& e);

using TypePass = bool (*)(Type&);
using PassList = std::span<const TypePass>;

// ElementOf[s] becomes the element type of s's Set type; an internal error
// when s's type is not a Set.
bool resolve_element_of(Type& t);
// RangeNat with a bound of constant value 2 becomes static binary.
bool range_two_to_binary(Type& t);
// ElementOf over the labels of a category-label set becomes its CategoryLabel.
bool element_of_labels_to_category_label(Type& t);
// Any RangeNat becomes static natural.
bool range_nat_to_natural(Type& t);
// ElementOf[set(x)] with x at most a static natural becomes RangeNat[x].
bool element_of_natural_set_to_range(Type& t);

inline constexpr std::array<TypePass, 3> kStandardPasses = {
    &range_two_to_binary, &element_of_natural_set_to_range, &element_of_labels_to_category_label};
inline constexpr std::array<TypePass, 2> kLatticePasses = {&range_two_to_binary,
                                                          &element_of_labels_to_category_label};
inline constexpr std::array<TypePass, 5> kIndexPasses = {&range_nat_to_natural, &resolve_element_of,
                                                        &range_two_to_binary, &element_of_natural_set_to_range,
                                                        &element_of_labels_to_category_label};

// The normal form of `t` under `passes`.
Type normalize(Type t, PassList passes);
// The normal form of a copy of `t` under the standard passes.
Type normalize_standard(const Type& t);

// One layer of a type: its payload node and its child types (slots), in
// visiting order: tuple components first to last, a set's element, an
// arrow's domain then codomain, a comparison's lhs then rhs, a
// dictionary's key then value. Other variants have no slots.
class TypeLayer {
 public:
  static TypeLayer project(Type t);
  // The type of the layer's variant holding the (possibly replaced) slots;
  // the original node when no slot changed.
  Type embed() &&;
  TypeLayer map_children(const std::function<Type(Type)>& f) &&;

  std::vector<LType>& slots() { return slots_; }
  const Type& node() const { return node_; }

 private:
  Type node_;
  std::vector<LType> slots_;
};

// The post-order rewrite that normalisation runs: slots first, then the
// combined pass at the node until it reports no change.
Type rewrite_bottom_up(Type t, const std::function<bool(Type&)>& combined);

}  // namespace corvane::typing
