// Stripping identity set conversions.
#include "corvane_typing/set_conversion.h"

#include <variant>

#include "corvane_typing/evidence.h"

namespace corvane::typing {

namespace node = ast::node;

namespace {

// The operand of `e` when `e` is an identity conversion of a set.
const ast::LExpr* identity_operand(const ast::LExpr& e) {
  const auto* to_set = e.inner.dyn<node::ToSet>();
  if (!to_set) return nullptr;
  // A ToSet node without typed evidence ends the walk here, since only the evidence can tell that
  // the conversion is the identity.
  const auto* ext = ast::get_if<ast::WithTypeAndDictionary>(&to_set->ext);
  if (!ext) return nullptr;
  // The dictionary may be another kind of evidence or null; the cast gives null for both, and the
  // node is kept.
  const auto* index = dynamic_cast<const IndexEvidenceNode*>(ext->dictionary.get());
  if (!index || !index->is_identity_set()) return nullptr;
  const ast::Expr& operand = to_set->operand.inner;
  // Ext operands get their type from expr_type; the others go through their node extension below.
  if (operand.is<node::Ext>()) {
    if (!ast::expr_type(operand).is<ast::ty::Set>()) return nullptr;
    return &to_set->operand;
  }
  const ast::Extension& op_ext = ast::node_extension(operand);
  if (ast::holds_alternative<ast::LaTeXMetadata>(op_ext)) return nullptr;
  if (!ast::extension_type(op_ext).is<ast::ty::Set>()) return nullptr;
  return &to_set->operand;
}

}  // namespace

// Each step goes one operand deeper, so two nested identity conversions of s give s. The result
// refers into `e`, or is `e` itself, and must not outlive it.
const ast::LExpr& strip_identity_to_set_ref(const ast::LExpr& e) {
  const ast::LExpr* cur = &e;
  while (const ast::LExpr* next = identity_operand(*cur)) cur = next;
  return *cur;
}

ast::LExpr strip_identity_to_set(ast::LExpr e) {
  const ast::LExpr& stripped = strip_identity_to_set_ref(e);
  if (&stripped == &e) return e;
  // Copied before returning because `stripped` refers into the parameter, which is destroyed when
  // the call ends.
  ast::LExpr out = stripped;
  return out;
}

}  // namespace corvane::typing
