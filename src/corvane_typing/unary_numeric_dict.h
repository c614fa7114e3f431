// UnaryNumericDict: the evidence of a resolved unary numeric function
// (negation, abs, sqrt, the trigonometric and hyperbolic functions, exp,
// the logarithms, ceil, floor): applied to a number directly, or element by
// element through a tensor or jagged array.
#pragma once

#include <string_view>
#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_typing/evidence_box.h"
#include "corvane_typing/evidence_record.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing {

struct UnaryNumericDict;
using UnaryNumericDictBox = EvidenceBox<UnaryNumericDict>;

namespace unary_numeric_dict {
// The operand's kind (Natural for a RangeNat operand), not the result's.
struct Scalar { ast::ScalarKind kind; };
// The operand's spec as it was (its own element type), then the evidence
// of one element. `spec` is a tensor spec for Tensor, a jagged one for
// Jagged.
struct Tensor { TensorLikeSpec spec; UnaryNumericDictBox element; };
struct Jagged { TensorLikeSpec spec; UnaryNumericDictBox element; };
}  // namespace unary_numeric_dict

struct UnaryNumericDict {
  using Variant = std::variant<unary_numeric_dict::Scalar, unary_numeric_dict::Tensor, unary_numeric_dict::Jagged>;
  static constexpr std::string_view kRecordName = "UnaryNumericDict";
  using Node = EvidenceRecordNode<UnaryNumericDict>;

  Variant v;

  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, UnaryNumericDict>)
  UnaryNumericDict(V variant) : v(std::move(variant)) {}

  template <class P>
  const P* dyn() const {
    return std::get_if<P>(&v);
  }
  std::string_view variant_name() const;
  // The evidence of one element; none for Scalar.
  const UnaryNumericDict* element() const;
};

bool operator==(const UnaryNumericDict& a, const UnaryNumericDict& b);
void hash_into(Hasher& h, const UnaryNumericDict& d);
// Scalar(Natural); Tensor(TensorSpec { .. }, Scalar(Natural));
// Jagged(JaggedSpec { .. }, ..).
void write_debug(ast::DebugOut& o, const UnaryNumericDict& d);

ast::Evidence make_evidence(UnaryNumericDict d);

}  // namespace corvane::typing
