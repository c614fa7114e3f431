// BinaryNumericDict: the evidence of a resolved binary numeric operator
// (+, -, *, /, %, **, min, max): how the evaluator applies it to the two
// operands, level by level through tensors, jagged arrays and dictionaries.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_typing/evidence_box.h"
#include "corvane_typing/evidence_record.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing {

struct BinaryNumericDict;
using BinaryNumericDictBox = EvidenceBox<BinaryNumericDict>;

namespace binary_numeric_dict {
// Two scalars (or ranges): the operator applies directly.
struct Scalar {};
// A tensor or jagged array against a scalar: the result's spec, then the
// evidence of one element against the scalar.
struct TensorLikeVsScalar { TensorLikeSpec spec; BinaryNumericDictBox element; };
struct ScalarVsTensorLike { BinaryNumericDictBox element; TensorLikeSpec spec; };
// Two tensors of one shape: the result's spec (always a tensor) and the
// evidence of the two elements at one position.
struct TensorLikeVsTensorLike { TensorLikeSpec spec; BinaryNumericDictBox element; };
// A dictionary against a scalar, or two total dictionaries: the key type,
// the value type of the result and the evidence of one value.
struct DictLevel { ast::LType key; ast::LType value; BinaryNumericDictBox element; };
struct TotalDictVsScalar : DictLevel {};
struct ScalarVsTotalDict : DictLevel {};
struct PartialDictVsScalar : DictLevel {};
struct ScalarVsPartialDict : DictLevel {};
struct TotalDictVsTotalDict : DictLevel {};
}  // namespace binary_numeric_dict

struct BinaryNumericDict {
  using Variant = std::variant<binary_numeric_dict::Scalar, binary_numeric_dict::TensorLikeVsScalar,
                               binary_numeric_dict::ScalarVsTensorLike, binary_numeric_dict::TensorLikeVsTensorLike,
                               binary_numeric_dict::TotalDictVsScalar, binary_numeric_dict::ScalarVsTotalDict,
                               binary_numeric_dict::PartialDictVsScalar, binary_numeric_dict::ScalarVsPartialDict,
                               binary_numeric_dict::TotalDictVsTotalDict>;
  static constexpr std::string_view kRecordName = "BinaryNumericDict";
  using Node = EvidenceRecordNode<BinaryNumericDict>;

  Variant v;

  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, BinaryNumericDict>)
  BinaryNumericDict(V variant) : v(std::move(variant)) {}

  template <class P>
  const P* dyn() const {
    return std::get_if<P>(&v);
  }
  std::string_view variant_name() const;
  // The evidence of the next level in; none for Scalar.
  const BinaryNumericDict* element() const;
};

// Equality and hashing walk the levels in a loop; types compare
// structurally (spans aside).
bool operator==(const BinaryNumericDict& a, const BinaryNumericDict& b);
void hash_into(Hasher& h, const BinaryNumericDict& d);
// Scalar; TensorLikeVsScalar(Tensor(TensorSpec { .. }), Scalar);
// ScalarVsTensorLike(Scalar, Jagged(..)); TotalDictVsScalar(Located { .. },
// Located { .. }, Scalar); ...
void write_debug(ast::DebugOut& o, const BinaryNumericDict& d);

ast::Evidence make_evidence(BinaryNumericDict d);

// The Scalar case, as evidence: what the bounds that join and meet build
// (max and min of two range bounds) record, the same value an inferred
// max of two naturals records.
ast::Evidence binary_numeric_scalar_evidence();

}  // namespace corvane::typing
