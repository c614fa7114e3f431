// The evidence of a resolved comparison: ComparisonDict (type-level, leaves
// hold the joined scalar type), LoweredComparisonDict (a static comparison,
// leaves hold a scalar kind), ComparisonStageDict (what a typed comparison
// node stores), and the conversions between the first two.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <string_view>
#include <utility>
#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_typing/evidence_box.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/evidence_record.h"
#include "corvane_typing/tensor_like_spec.h"
#include "support/result.h"

namespace corvane::typing {

// The operator of a category-label comparison: only equality tests exist.
enum class EqualityOp : std::uint8_t { Eql, Neq };
// Eql and Neq convert unchanged; none for the ordering operators.
std::optional<EqualityOp> equality_op(ast::ComparisonOp op);
void write_debug(ast::DebugOut& o, EqualityOp op);

struct ComparisonDict;
struct LoweredComparisonDict;

// Whether T is one of the alternatives of the variant V (the records convert
// from their own cases only, so a box never converts into a record).
template <class T, class V>
inline constexpr bool is_alternative_v = false;
template <class T, class... Ts>
inline constexpr bool is_alternative_v<T, std::variant<Ts...>> = (std::is_same_v<T, Ts> || ...);

namespace comparison_dict {
// Both sides are labels of the category-label set `name`.
struct CategoryLabel {
  EqualityOp op;
  Symbol name;
  friend bool operator==(const CategoryLabel&, const CategoryLabel&) = default;
};
// Two scalar-like sides compared at their join.
struct Scalar {
  ast::Type type;
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
// A container side against a scalar side; `inner` compares one element.
template <int Tag>
struct Lifted {
  EvidenceBox<ComparisonDict> inner;
  friend bool operator==(const Lifted&, const Lifted&) = default;
};
template <int Tag>
struct ArrayLifted {
  TensorLikeSpec spec;
  EvidenceBox<ComparisonDict> inner;
  friend bool operator==(const ArrayLifted&, const ArrayLifted&) = default;
};
// The dictionary side's key and value types (spans kept) and the value-level
// evidence.
template <int Tag>
struct DictLifted {
  ast::LType key;
  ast::LType value;
  EvidenceBox<ComparisonDict> inner;
  friend bool operator==(const DictLifted&, const DictLifted&) = default;
};
using SetVsScalar = Lifted<2>;
using ScalarVsSet = Lifted<3>;
using ScalarVsTensorLike = ArrayLifted<4>;
using TensorLikeVsScalar = ArrayLifted<5>;
using TensorLikeVsTensorLike = ArrayLifted<6>;
using TotalDictVsScalar = DictLifted<7>;
using ScalarVsTotalDict = DictLifted<8>;
using PartialDictVsScalar = DictLifted<9>;
using ScalarVsPartialDict = DictLifted<10>;
using TotalDictVsTotalDict = DictLifted<11>;
}  // namespace comparison_dict

struct ComparisonDict {
  using Variant = std::variant<comparison_dict::CategoryLabel, comparison_dict::Scalar, comparison_dict::SetVsScalar,
                               comparison_dict::ScalarVsSet, comparison_dict::ScalarVsTensorLike,
                               comparison_dict::TensorLikeVsScalar, comparison_dict::TensorLikeVsTensorLike,
                               comparison_dict::TotalDictVsScalar, comparison_dict::ScalarVsTotalDict,
                               comparison_dict::PartialDictVsScalar, comparison_dict::ScalarVsPartialDict,
                               comparison_dict::TotalDictVsTotalDict>;
  Variant v;

  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, ComparisonDict> && is_alternative_v<std::decay_t<V>, Variant>)
  ComparisonDict(V variant) : v(std::move(variant)) {}  // NOLINT: implicit by design

  template <class P>
  const P* dyn() const {
    return std::get_if<P>(&v);
  }
  std::string_view variant_name() const;
  friend bool operator==(const ComparisonDict&, const ComparisonDict&) = default;
};

namespace lowered_comparison_dict {
using CategoryLabel = comparison_dict::CategoryLabel;
struct Scalar {
  ast::ScalarKind kind;
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
// The box comes before the array description here, after it in the other two.
struct ScalarTensorLike {
  EvidenceBox<LoweredComparisonDict> inner;
  TensorLikeSpec spec;
  friend bool operator==(const ScalarTensorLike&, const ScalarTensorLike&) = default;
};
template <int Tag>
struct ArrayLifted {
  TensorLikeSpec spec;
  EvidenceBox<LoweredComparisonDict> inner;
  friend bool operator==(const ArrayLifted&, const ArrayLifted&) = default;
};
template <int Tag>
struct Lifted {
  EvidenceBox<LoweredComparisonDict> inner;
  friend bool operator==(const Lifted&, const Lifted&) = default;
};
template <int Tag>
struct DictLifted {
  ast::LType key;
  ast::LType value;
  EvidenceBox<LoweredComparisonDict> inner;
  friend bool operator==(const DictLifted&, const DictLifted&) = default;
};
using TensorLikeScalar = ArrayLifted<3>;
using SameShapeTensorLike = ArrayLifted<4>;
using SetVsScalar = Lifted<5>;
using ScalarVsSet = Lifted<6>;
using TotalDictVsScalar = DictLifted<7>;
using ScalarVsTotalDict = DictLifted<8>;
using PartialDictVsScalar = DictLifted<9>;
using ScalarVsPartialDict = DictLifted<10>;
using TotalDictVsTotalDict = DictLifted<11>;
}  // namespace lowered_comparison_dict

// The evidence of a comparison of two static operands, which the compiler
// decides from the instance data alone.
struct LoweredComparisonDict {
  using Variant =
      std::variant<lowered_comparison_dict::CategoryLabel, lowered_comparison_dict::Scalar,
                   lowered_comparison_dict::ScalarTensorLike, lowered_comparison_dict::TensorLikeScalar,
                   lowered_comparison_dict::SameShapeTensorLike, lowered_comparison_dict::SetVsScalar,
                   lowered_comparison_dict::ScalarVsSet, lowered_comparison_dict::TotalDictVsScalar,
                   lowered_comparison_dict::ScalarVsTotalDict, lowered_comparison_dict::PartialDictVsScalar,
                   lowered_comparison_dict::ScalarVsPartialDict, lowered_comparison_dict::TotalDictVsTotalDict>;
  Variant v;

  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, LoweredComparisonDict> && is_alternative_v<std::decay_t<V>, Variant>)
  LoweredComparisonDict(V variant) : v(std::move(variant)) {}  // NOLINT: implicit by design

  template <class P>
  const P* dyn() const {
    return std::get_if<P>(&v);
  }
  std::string_view variant_name() const;
  friend bool operator==(const LoweredComparisonDict&, const LoweredComparisonDict&) = default;
};

// What a typed comparison node stores: the lowered evidence of a static
// comparison, or the type-level evidence of a dynamic one.
struct ComparisonStageDict {
  static constexpr std::string_view kRecordName = "ComparisonStageDict";
  using Node = EvidenceRecordNode<ComparisonStageDict>;
  std::variant<LoweredComparisonDict, ComparisonDict> v;  // Static, Dynamic

  static ComparisonStageDict make_static(LoweredComparisonDict d) { return {{std::move(d)}}; }
  static ComparisonStageDict make_dynamic(ComparisonDict d) { return {{std::move(d)}}; }
  bool is_static() const { return v.index() == 0; }
  friend bool operator==(const ComparisonStageDict&, const ComparisonStageDict&) = default;
};

void hash_into(Hasher& h, const ComparisonDict& d);
void hash_into(Hasher& h, const LoweredComparisonDict& d);
void hash_into(Hasher& h, const ComparisonStageDict& d);
// Variant names with their payloads in parentheses; CategoryLabel alone has
// named fields: CategoryLabel { operator: Eql, name: "Color" }.
void write_debug(ast::DebugOut& o, const ComparisonDict& d);
void write_debug(ast::DebugOut& o, const LoweredComparisonDict& d);
// Static(..) or Dynamic(..).
void write_debug(ast::DebugOut& o, const ComparisonStageDict& d);

ast::Evidence make_evidence(ComparisonStageDict d);

// The lowered form: Scalar leaves keep only their kind (a static scalar's
// kind; Natural for a RangeNat). Any other leaf, a Dynamic scalar included,
// fails with the conversion error InvalidLogicalOperationInvolvingDecision-
// Variable naming the leaf's printed type, with an empty call stack.
Result<LoweredComparisonDict, TypingError> lower_comparison_dict(const ComparisonDict& d);
// The inverse of lowering; a Scalar leaf of kind K becomes the Dynamic
// scalar of kind K, whatever the stage of the operands was.
ComparisonDict raise_comparison_dict(const LoweredComparisonDict& d);

}  // namespace corvane::typing
