// The evidence of the folds sum, prod, min and max: MonoidDict (how the
// elements combine), NumericFoldDict (a fold over a value iterated as a
// set) and TensorFoldDict (a fold of a tensor or jagged array, whole or
// along some axes of a tensor).
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/evidence_box.h"
#include "corvane_typing/evidence_record.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing {

struct MonoidDict;

namespace monoid_dict {
// Numbers combined directly.
struct Scalar {
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
// The elements are arrays: their spec (element replaced by the element's
// fold result type) and how their own elements combine.
struct TensorLike {
  TensorLikeSpec spec;
  EvidenceBox<MonoidDict> inner;
  friend bool operator==(const TensorLike&, const TensorLike&) = default;
};
}  // namespace monoid_dict

struct MonoidDict {
  using Variant = std::variant<monoid_dict::TensorLike, monoid_dict::Scalar>;
  Variant v;
  MonoidDict(monoid_dict::Scalar s) : v(s) {}          // NOLINT: implicit by design
  MonoidDict(monoid_dict::TensorLike t) : v(std::move(t)) {}  // NOLINT: implicit by design
  bool is_scalar() const { return v.index() == 1; }
  friend bool operator==(const MonoidDict&, const MonoidDict&) = default;
};


// A fold over a value iterated as a set: how it is iterated, how its
// elements combine.
struct NumericFoldDict {
  static constexpr std::string_view kRecordName = "NumericFoldDict";
  using Node = EvidenceRecordNode<NumericFoldDict>;
  SetDict set_dict;
  MonoidDict monoid_dict;
  friend bool operator==(const NumericFoldDict&, const NumericFoldDict&) = default;
};

// A fold over every element of a tensor or jagged array.
struct FullTensorFoldDict {
  MonoidDict monoid_dict;
  TensorLikeSpec tensor_spec;
  friend bool operator==(const FullTensorFoldDict&, const FullTensorFoldDict&) = default;
};

// A fold of a tensor along some of its axes (ascending, distinct).
struct PartialTensorFoldDict {
  MonoidDict monoid_dict;
  std::vector<std::uint64_t> folded_axes;
  ast::TensorSpec tensor_spec;
  friend bool operator==(const PartialTensorFoldDict& a, const PartialTensorFoldDict& b);
};

struct TensorFoldDict {
  static constexpr std::string_view kRecordName = "TensorFoldDict";
  using Node = EvidenceRecordNode<TensorFoldDict>;
  std::variant<FullTensorFoldDict, PartialTensorFoldDict> v;  // Full, Partial
  bool is_full() const { return v.index() == 0; }
  friend bool operator==(const TensorFoldDict&, const TensorFoldDict&) = default;
};

void hash_into(Hasher& h, const MonoidDict& d);
void hash_into(Hasher& h, const NumericFoldDict& d);
void hash_into(Hasher& h, const FullTensorFoldDict& d);
void hash_into(Hasher& h, const PartialTensorFoldDict& d);
void hash_into(Hasher& h, const TensorFoldDict& d);
// Scalar, or TensorLike(Tensor(TensorSpec { .. }), Scalar).
void write_debug(ast::DebugOut& o, const MonoidDict& d);
// NumericFoldDict { set_dict: .., monoid_dict: .. }.
void write_debug(ast::DebugOut& o, const NumericFoldDict& d);
// FullTensorFoldDict { monoid_dict: .., tensor_spec: .. }.
void write_debug(ast::DebugOut& o, const FullTensorFoldDict& d);
// PartialTensorFoldDict { monoid_dict: .., folded_axes: [..], tensor_spec: .. }.
void write_debug(ast::DebugOut& o, const PartialTensorFoldDict& d);
// Full(..) or Partial(..).
void write_debug(ast::DebugOut& o, const TensorFoldDict& d);

ast::Evidence make_evidence(NumericFoldDict d);
ast::Evidence make_evidence(TensorFoldDict d);

}  // namespace corvane::typing
