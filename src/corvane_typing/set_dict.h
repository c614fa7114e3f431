// SetDict: the evidence of iterating a value as a set (how the value turns
// into a set), the element type that evidence describes, and the evidence
// node that a typed ToSet node (and the records of other iterating
// operations) hold.
#pragma once

#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/evidence_record.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing {

struct SetDict;
class SetDictNode;

namespace set_dict {
// The value already is a set; holds its element type (without span).
struct Set { ast::Type element; };
// A binary or natural scalar n, iterated as the naturals below n.
struct FromNatural {};
// A RangeNat; holds its upper-bound expression.
struct RangeNat { ast::LExpr upper_bound; };
// A tensor or jagged array with at least one axis, over its elements.
struct TensorLike { TensorLikeSpec spec; ast::Type element; };
// A tuple of iterable values: the product of their sets, in component order.
struct Product { std::vector<SetDict> component_dicts; };
// A partial or total dictionary, over its values.
struct Dict { ast::Type key_type; ast::Type value_type; };
}  // namespace set_dict

struct SetDict {
  using Variant = std::variant<set_dict::Set, set_dict::FromNatural, set_dict::RangeNat, set_dict::TensorLike,
                               set_dict::Product, set_dict::Dict>;
  static constexpr std::string_view kRecordName = "SetDict";
  using Node = SetDictNode;

  Variant v;

  template <class V>
    requires(std::is_same_v<V, set_dict::Set> || std::is_same_v<V, set_dict::FromNatural> ||
             std::is_same_v<V, set_dict::RangeNat> || std::is_same_v<V, set_dict::TensorLike> ||
             std::is_same_v<V, set_dict::Product> || std::is_same_v<V, set_dict::Dict>)
  SetDict(V variant) : v(std::move(variant)) {}

  template <class P>
  const P* dyn() const {
    return std::get_if<P>(&v);
  }
  std::string_view variant_name() const;
};

// Equality of the types and expressions held is structural (spans aside).
bool operator==(const SetDict& a, const SetDict& b);
void hash_into(Hasher& h, const SetDict& d);
// Set(T), FromNatural, RangeNat(expr), TensorLike { spec, element },
// Product { component_dicts }, Dict { key_type, value_type }.
void write_debug(ast::DebugOut& o, const SetDict& d);

// The element type of the set the evidence describes, without span:
// FromNatural gives the static natural whatever the scalar's stage was.
ast::Type set_dict_element_type(const SetDict& d);

// The evidence node. Type equivalence and the set-conversion stripping ask
// whether it is the identity on a set (variant Set).
class SetDictNode final : public EvidenceRecordNode<SetDict, IndexEvidenceNode> {
 public:
  using EvidenceRecordNode::EvidenceRecordNode;
  bool is_identity_set() const override { return record().dyn<set_dict::Set>() != nullptr; }
};

ast::Evidence make_evidence(SetDict d);

}  // namespace corvane::typing
