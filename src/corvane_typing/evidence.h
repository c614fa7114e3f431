// The evidence records that the subtyping lattice itself builds or reads:
// the binary logical instance (`BinaryLogicalDict`), the binary numeric
// instance (its Scalar case records the Max/Min bounds of joined and met
// ranges; binary_numeric_dict.h), and the one question it asks of index
// evidence (whether a set conversion is the identity on a set).
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/extension.h"
#include "corvane_typing/binary_numeric_dict.h"

namespace corvane::typing {

// The resolved instance of a binary logical operator.
enum class BinaryLogicalDict : std::uint8_t { Bool, Set };

class BinaryLogicalDictNode final : public ast::EvidenceNode {
 public:
  explicit BinaryLogicalDictNode(BinaryLogicalDict d) : dict_(d) {}
  BinaryLogicalDict dict() const { return dict_; }
  std::string_view record_name() const override { return "BinaryLogicalDict"; }
  bool equals(const ast::EvidenceNode& other) const override;
  void hash(Hasher& h) const override;
  void write_debug(ast::DebugOut& out) const override;

 private:
  BinaryLogicalDict dict_;
};

ast::Evidence make_evidence(BinaryLogicalDict d);

// Index evidence (how the operand of a set conversion is iterated). Type
// equivalence strips a set conversion whose operand already is a set, so
// it needs to ask exactly that of the record.
class IndexEvidenceNode : public ast::EvidenceNode {
 public:
  // True for the case `Set`: the operand already is a set.
  virtual bool is_identity_set() const = 0;
};

}  // namespace corvane::typing
