// Subscript evidence: equality, hashing, debug forms, evidence node.
#include "corvane_typing/subscript_dict.h"

#include "corvane_ast/debug.h"

namespace corvane::typing {

// Compares, hashes and prints subscript evidence, and wraps it in an evidence node. Equality and
// hashing both start from the kind and leave the array part out for Tuple and Dict, where it
// carries no meaning, so equal records feed the hasher the same bytes; a field that starts to
// count in one has to count in the other. The debug forms nest: the record writes its kind, then
// the array form, which in turn writes the axes.
bool operator==(const SubscriptDict& a, const SubscriptDict& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == SubscriptDict::Kind::Tuple || a.kind == SubscriptDict::Kind::Dict) return true;
  return a.array == b.array;
}

void hash_into(Hasher& h, const SubscriptDict& d) {
  h.byte(static_cast<std::uint8_t>(d.kind));
  if (d.kind == SubscriptDict::Kind::Tuple || d.kind == SubscriptDict::Kind::Dict) return;
  h.byte(static_cast<std::uint8_t>(d.array.kind));
  // The axis count goes in ahead of the axes, so that lists of different lengths feed the hasher
  // different sequences.
  h.u64(d.array.axes.size());
  for (AxisIndexDict a : d.array.axes) h.byte(static_cast<std::uint8_t>(a));
}

void write_debug(ast::DebugOut& o, AxisIndexDict d) {
  switch (d) {
    case AxisIndexDict::SingleIndex:
      o.text("SingleIndex(NaturalIndex)");
      return;
    case AxisIndexDict::TakeImageAlongSet:
      o.tuple("TakeImage").field_with([](ast::DebugOut& x) { x.text("AlongSetOfElement(NaturalIndex)"); }).finish();
      return;
    case AxisIndexDict::TakeImageSlice:
      o.tuple("TakeImage").field_with([](ast::DebugOut& x) { x.text("Slice(NaturalIndex)"); }).finish();
      return;
    case AxisIndexDict::TakeAll:
      o.unit("TakeAll");
      return;
  }
}

void write_debug(ast::DebugOut& o, const ArraySubscriptDict& d) {
  ast::write_tuple(o, d.kind == ArraySubscriptDict::Kind::IntoElement ? "IntoElement" : "TakingImage", d.axes);
}

void write_debug(ast::DebugOut& o, const SubscriptDict& d) {
  switch (d.kind) {
    case SubscriptDict::Kind::Tuple:
      o.unit("Tuple");
      return;
    case SubscriptDict::Kind::Tensor:
      ast::write_tuple(o, "Tensor", d.array);
      return;
    case SubscriptDict::Kind::Jagged:
      ast::write_tuple(o, "Jagged", d.array);
      return;
    case SubscriptDict::Kind::Dict:
      o.unit("Dict");
      return;
  }
}

ast::Evidence make_evidence(SubscriptDict d) {
  return record_evidence(std::move(d));
}

}  // namespace corvane::typing
