// Evidence records built by the lattice: equality, hashing, debug forms.
#include "corvane_typing/evidence.h"

#include "corvane_ast/debug.h"

namespace corvane::typing {

// The cast is unchecked, so `other` must already be known to be a BinaryLogicalDictNode; comparing
// record_name() first establishes that.
bool BinaryLogicalDictNode::equals(const ast::EvidenceNode& other) const {
  return static_cast<const BinaryLogicalDictNode&>(other).dict_ == dict_;
}

// Hashes the same single field that equals compares, so equal nodes feed identical bytes.
void BinaryLogicalDictNode::hash(Hasher& h) const { h.byte(static_cast<std::uint8_t>(dict_)); }

void BinaryLogicalDictNode::write_debug(ast::DebugOut& out) const {
  out.unit(dict_ == BinaryLogicalDict::Bool ? "Bool" : "Set");
}

ast::Evidence make_evidence(BinaryLogicalDict d) {
  return ast::Evidence(Rc<const ast::EvidenceNode>(new BinaryLogicalDictNode(d)));
}

}  // namespace corvane::typing
