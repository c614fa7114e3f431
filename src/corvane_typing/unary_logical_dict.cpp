// UnaryLogicalDict evidence node: equality, hashing, debug form.
#include "corvane_typing/unary_logical_dict.h"

#include "corvane_ast/debug.h"

namespace corvane::typing {

// The cast is unchecked, so `other` must already be known to be a UnaryLogicalDictNode.
bool UnaryLogicalDictNode::equals(const ast::EvidenceNode& other) const {
  return static_cast<const UnaryLogicalDictNode&>(other).dict_ == dict_;
}

void UnaryLogicalDictNode::hash(Hasher& h) const { h.byte(static_cast<std::uint8_t>(dict_)); }

// The fixed name is enough while the enum has one case; another would need a switch on dict_.
void UnaryLogicalDictNode::write_debug(ast::DebugOut& out) const { out.unit("Bool"); }

ast::Evidence make_evidence(UnaryLogicalDict d) {
  return ast::Evidence(Rc<const ast::EvidenceNode>(new UnaryLogicalDictNode(d)));
}

}  // namespace corvane::typing
