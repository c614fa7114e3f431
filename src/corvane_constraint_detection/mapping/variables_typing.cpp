// Typing of a hint's variable set: every leaf is typed in the context the
// mapping builds for one member of the hint's constraint family.
#include <utility>

#include "corvane_ast/abstract.h"
#include "corvane_ast/type.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_typing/type_error.h"

namespace corvane::detection {

// Typing a plain variable and typing a subscripted one both go through this lookup, so an id the
// context does not know yields the same UnboundVariable error, carrying that id, from either case.
Result<ast::LType, typing::TypingError> lookup_fvar_type(const typing::TypingContext& cx, Symbol id) {
  std::optional<ast::Type> t = cx.fvar_type(id);
  if (!t) return err(typing::typing_error(typing::TypeError(typing::te::UnboundVariable{HeldSymbol(id), {}})));
  return ast::LType(std::move(*t));
}

namespace {

// Unwraps the metadata from a typed extension and falls back to default metadata for the other
// kinds. Typing a node that already carries a type therefore replaces the type and keeps its
// metadata.
ast::LaTeXMetadata variable_metadata(const ast::Extension& ext) {
  if (const auto* m = ext.get_if<ast::WithType>()) return m->inner;
  if (const auto* d = ext.get_if<ast::WithTypeAndDictionary>()) return d->inner;
  return ast::LaTeXMetadata();
}

// The subscript typed as the model types x[s1, ..., sk]: each index
// inferred in order, then the index overload of the variable's type; the
// typed node's extension holds the element type and the evidence.
Result<VariablesExpr, typing::TypingError> type_subscripted(typing::TypingContext& cx,
                                                            const VariablesExpr::SubscriptedVar& s) {
  // Only the success of this lookup matters, as the type found is not read below. Looking first
  // makes an unknown variable fail here, before an index is inferred.
  Result<ast::LType, typing::TypingError> var_type = lookup_fvar_type(cx, s.id);
  if (!var_type.ok()) return err(std::move(var_type).error());
  ast::LExpr base(ast::Expr::make(ast::node::FVar{s.id, variable_metadata(s.var_ext)}));
  ast::LExpr subscript(ast::Expr::make(ast::node::Subscript{
      std::move(base), ast::Located<ast::SubscriptList>(ast::SubscriptList(s.subscripts)), variable_metadata(s.ext)}));
  Result<ast::LExpr, typing::TypingError> typed = cx.infer(subscript);
  if (!typed.ok()) return err(std::move(typed).error());
  // This relies on inference returning a Subscript node for a Subscript input.
  const auto& node = typed.value().inner.as<ast::node::Subscript>();
  // The base's extension and the node's own extension both come from the typed node, and the
  // indices are then filled from it too, so no untyped part of the input survives in the result.
  VariablesExpr::SubscriptedVar out{s.id, node_extension(node.body.inner), {}, node.ext};
  out.subscripts.assign(node.subscripts.inner.begin(), node.subscripts.inner.end());
  return VariablesExpr(std::move(out));
}

}  // namespace

Result<VariablesExpr, typing::TypingError> VariablesExpr::infer_types(typing::TypingContext& cx) const {
  // Runs again at each level, because unions and families recurse through this method.
  check_hint_tree_stack("type");
  if (const auto* v = std::get_if<Var>(&v_)) {
    Result<ast::LType, typing::TypingError> t = lookup_fvar_type(cx, v->id);
    if (!t.ok()) return err(std::move(t).error());
    return VariablesExpr(Var{v->id, ast::WithType{std::move(t).value().inner, variable_metadata(v->ext)}});
  }
  if (const auto* s = std::get_if<SubscriptedVar>(&v_)) return type_subscripted(cx, *s);
  if (const auto* e = std::get_if<ExprItem>(&v_)) {
    // An expression item is checked against a dynamic binary scalar, whereas a variable simply
    // takes whatever type the context holds for it.
    Result<ast::LExpr, typing::TypingError> checked =
        cx.check(e->expr, ast::LType(ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Binary)));
    if (!checked.ok()) return err(std::move(checked).error());
    return VariablesExpr(ExprItem{std::move(checked).value()});
  }
  if (const auto* u = std::get_if<Union>(&v_)) {
    // The left side is typed first, so when both sides would fail the caller sees the left error
    // and the right side is not visited.
    Result<VariablesExpr, typing::TypingError> left = u->left->infer_types(cx);
    if (!left.ok()) return left;
    Result<VariablesExpr, typing::TypingError> right = u->right->infer_types(cx);
    if (!right.ok()) return right;
    return union_of(std::move(left).value(), std::move(right).value());
  }
  if (const auto* f = std::get_if<Family>(&v_)) {
    Result<OpenedFamily, typing::TypingError> opened =
        OpenedFamily::open(cx, *f->head, OpenedFamily::Style::VariableSet);
    if (!opened.ok()) return err(std::move(opened).error());
    OpenedFamily& o = opened.value();
    // Leaves are looked up by free-variable id, so the family's bound variables must be replaced
    // by the opened terms before the body can be typed.
    const std::vector<ast::LExpr> terms = o.fvar_terms();
    Result<VariablesExpr, typing::TypingError> body = f->body->instantiate(0, terms).infer_types(cx);
    if (!body.ok()) return body;
    // Undoes the instantiation at the same level 0: the opened ids become bound variables again,
    // so that the closed body does not mention them once it is put back under its head.
    VariablesExpr closed = std::move(body).value().abstract_fvars(0, o.ids());
    return family(o.close(cx), std::move(closed));
  }
  // A Set is returned as it stands, without a lookup. A new alternative of the variant needs its
  // own branch above, since std::get throws on anything but a Set here.
  return VariablesExpr(std::get<Set>(v_));
}

}  // namespace corvane::detection
