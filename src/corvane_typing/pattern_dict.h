// PatternDict: the evidence of a typed lambda pattern, saying how a value
// is taken apart: which slot each variable leaf writes, and for each tuple
// pattern whether it split a tuple, a tensor or a jagged array along its
// first axis. A typed Lam node holds it; its debug form is named
// LambdaPatternDict.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/evidence_record.h"

namespace corvane::typing {

struct PatternDict;

namespace pattern_dict {
// A variable leaf: the slot it writes and the type it was checked against.
struct WriteTo { std::uint64_t var_offset = 0; ast::Type type; };
// A tuple pattern over a tensor, a jagged array or a tuple: the components'
// records in order.
struct Tensor { std::vector<PatternDict> components; };
struct Jagged { std::vector<PatternDict> components; };
struct Tuple { std::vector<PatternDict> components; };
// The value is dropped (not produced by pattern checking).
struct Discard {};
}  // namespace pattern_dict

struct PatternDict {
  using Variant = std::variant<pattern_dict::WriteTo, pattern_dict::Tensor, pattern_dict::Jagged,
                               pattern_dict::Tuple, pattern_dict::Discard>;
  static constexpr std::string_view kRecordName = "LambdaPatternDict";
  using Node = EvidenceRecordNode<PatternDict>;

  Variant v;

  // Discard, so that results can be declared before they are filled.
  PatternDict() : v(pattern_dict::Discard{}) {}
  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, PatternDict>)
  PatternDict(V variant) : v(std::move(variant)) {}

  template <class P>
  const P* dyn() const {
    return std::get_if<P>(&v);
  }
  std::string_view variant_name() const;
  // The components of Tensor, Jagged and Tuple; null for the leaves.
  const std::vector<PatternDict>* components() const;
};

// Types compare structurally (spans aside). Equality and hashing walk with
// an explicit stack.
bool operator==(const PatternDict& a, const PatternDict& b);
void hash_into(Hasher& h, const PatternDict& d);
// WriteTo(0, Scalar { mode: Static, kind: Float }), Tensor([...]),
// Jagged([...]), Tuple([...]), Discard.
void write_debug(ast::DebugOut& o, const PatternDict& d);

ast::Evidence make_evidence(PatternDict d);

}  // namespace corvane::typing
