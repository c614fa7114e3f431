// The evidence of a resolved subscript: which body kind was subscripted
// (SubscriptDict) and, for arrays, how each axis is indexed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "corvane_ast/extension.h"
#include "corvane_typing/evidence_record.h"
#include "support/hasher.h"

namespace corvane::typing {

// How one axis of an array is indexed. Positions along an axis are always
// natural numbers (the NaturalIndex marker of the debug form).
enum class AxisIndexDict : std::uint8_t {
  SingleIndex,            // one position: the axis disappears
  TakeImageAlongSet,      // the positions listed in a set: the axis stays
  TakeImageSlice,         // a slice: the axis stays
  TakeAll,                // the whole axis (a bare colon, or no subscript)
};

// An array subscript: every axis fixed by a single index (IntoElement, the
// result is one element) or at least one axis kept (TakingImage).
struct ArraySubscriptDict {
  enum class Kind : std::uint8_t { IntoElement, TakingImage };
  Kind kind;
  std::vector<AxisIndexDict> axes;  // one per axis of the body, in axis order
  friend bool operator==(const ArraySubscriptDict&, const ArraySubscriptDict&) = default;
};

struct SubscriptDict {
  enum class Kind : std::uint8_t { Tuple, Tensor, Jagged, Dict };
  static constexpr std::string_view kRecordName = "SubscriptDict";
  using Node = EvidenceRecordNode<SubscriptDict>;
  Kind kind;
  ArraySubscriptDict array;  // Tensor and Jagged only

  static SubscriptDict tuple() { return {Kind::Tuple, {}}; }
  static SubscriptDict dict() { return {Kind::Dict, {}}; }
  friend bool operator==(const SubscriptDict& a, const SubscriptDict& b);
};

void hash_into(Hasher& h, const SubscriptDict& d);
// SingleIndex(NaturalIndex), TakeImage(AlongSetOfElement(NaturalIndex)),
// TakeImage(Slice(NaturalIndex)), TakeAll.
void write_debug(ast::DebugOut& o, AxisIndexDict d);
// IntoElement([..]) or TakingImage([..]).
void write_debug(ast::DebugOut& o, const ArraySubscriptDict& d);
// Tuple, Tensor(..), Jagged(..), Dict.
void write_debug(ast::DebugOut& o, const SubscriptDict& d);

ast::Evidence make_evidence(SubscriptDict d);

}  // namespace corvane::typing
