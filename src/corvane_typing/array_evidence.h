// The evidence records of the array-like operations: the shape queries
// (TensorLikeDict), the element-wise map (FunctorDict), rows (RowsDict with
// RowsShape), indices (IndicesDict) and ndenumerate (NDEnumerateDict).
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "corvane_typing/evidence_record.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing {

template <class R>
using ArrayEvidenceNode = EvidenceRecordNode<R>;

// The dictionary of a typed OverloadedShapeOp node (shape(), len_at(i)).
struct TensorLikeDict {
  static constexpr std::string_view kRecordName = "TensorLikeDict";
  using Node = ArrayEvidenceNode<TensorLikeDict>;
  TensorLikeSpec spec;
  friend bool operator==(const TensorLikeDict&, const TensorLikeDict&) = default;
};

// The dictionary of a typed Map node: over the elements of an array
// (TensorLike, holding the result's spec) or over a value iterated as a set.
struct FunctorDict {
  static constexpr std::string_view kRecordName = "FunctorDict";
  using Node = ArrayEvidenceNode<FunctorDict>;
  std::variant<TensorLikeSpec, SetDict> v;
  bool is_tensor_like() const { return v.index() == 0; }
  friend bool operator==(const FunctorDict&, const FunctorDict&) = default;
};

// How many axes the operand of rows() has.
enum class RowsShape : std::uint8_t { ZeroDim, OneDim, AtLeastTwoDim };

struct RowsDict {
  static constexpr std::string_view kRecordName = "RowsDict";
  using Node = ArrayEvidenceNode<RowsDict>;
  RowsShape shape;
  TensorLikeSpec original_array;
  friend bool operator==(const RowsDict&, const RowsDict&) = default;
};

struct IndicesDict {
  static constexpr std::string_view kRecordName = "IndicesDict";
  using Node = ArrayEvidenceNode<IndicesDict>;
  TensorLikeSpec original_array;
  friend bool operator==(const IndicesDict&, const IndicesDict&) = default;
};

struct NDEnumerateDict {
  static constexpr std::string_view kRecordName = "NDEnumerateDict";
  using Node = ArrayEvidenceNode<NDEnumerateDict>;
  TensorLikeSpec original_array;
  friend bool operator==(const NDEnumerateDict&, const NDEnumerateDict&) = default;
};

void hash_into(Hasher& h, const TensorLikeDict& d);
void hash_into(Hasher& h, const FunctorDict& d);
void hash_into(Hasher& h, const RowsDict& d);
void hash_into(Hasher& h, const IndicesDict& d);
void hash_into(Hasher& h, const NDEnumerateDict& d);

// TensorLikeDict(Tensor(...)); TensorLike(Tensor(...)) or Set(FromNatural);
// ZeroDim / OneDim / AtLeastTwoDim; RowsDict { shape, original_array };
// IndicesDict { original_array }; NDEnumerateDict { original_array }.
void write_debug(ast::DebugOut& o, const TensorLikeDict& d);
void write_debug(ast::DebugOut& o, const FunctorDict& d);
void write_debug(ast::DebugOut& o, RowsShape s);
void write_debug(ast::DebugOut& o, const RowsDict& d);
void write_debug(ast::DebugOut& o, const IndicesDict& d);
void write_debug(ast::DebugOut& o, const NDEnumerateDict& d);

ast::Evidence make_evidence(TensorLikeDict d);
ast::Evidence make_evidence(FunctorDict d);
ast::Evidence make_evidence(RowsDict d);
ast::Evidence make_evidence(IndicesDict d);
ast::Evidence make_evidence(NDEnumerateDict d);

}  // namespace corvane::typing
