// UnaryLogicalDict: the evidence of a typed logical-not node.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/extension.h"

namespace corvane::typing {

// Logical not applies to booleans only, so the record has one case.
enum class UnaryLogicalDict : std::uint8_t { Bool };

class UnaryLogicalDictNode final : public ast::EvidenceNode {
 public:
  explicit UnaryLogicalDictNode(UnaryLogicalDict d) : dict_(d) {}
  UnaryLogicalDict dict() const { return dict_; }
  std::string_view record_name() const override { return "UnaryLogicalDict"; }
  bool equals(const ast::EvidenceNode& other) const override;
  void hash(Hasher& h) const override;
  // Bool.
  void write_debug(ast::DebugOut& out) const override;

 private:
  UnaryLogicalDict dict_;
};

ast::Evidence make_evidence(UnaryLogicalDict d);

}  // namespace corvane::typing
