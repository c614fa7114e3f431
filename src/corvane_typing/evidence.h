// The evidence records that the subtyping lattice itself builds or reads:
// the binary logical instance (`BinaryLogicalDict`), the scalar case of the
// binary numeric instance (the Max/Min bounds of joined and met ranges),
// and the one question it asks of index evidence (whether a set conversion
// is the identity on a set). Overload resolution defines the other records.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/extension.h"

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

// The `Scalar` case of the binary numeric instance: both operands scalars.
// It carries nothing further; the bounds built by join and meet record it.
class BinaryNumericScalarDictNode final : public ast::EvidenceNode {
 public:
  std::string_view record_name() const override { return "BinaryNumericDict::Scalar"; }
  bool equals(const ast::EvidenceNode&) const override { return true; }
  void hash(Hasher& h) const override;
  void write_debug(ast::DebugOut& out) const override;
};

ast::Evidence binary_numeric_scalar_evidence();

// Index evidence (how the operand of a set conversion is iterated). Type
// equivalence strips a set conversion whose operand already is a set, so
// it needs to ask exactly that of the record.
class IndexEvidenceNode : public ast::EvidenceNode {
 public:
  // True for the case `Set`: the operand already is a set.
  virtual bool is_identity_set() const = 0;
};

}  // namespace corvane::typing
