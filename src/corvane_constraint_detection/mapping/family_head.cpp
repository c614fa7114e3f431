/*
 * Types a family's head and manages the context around the typing of its body. open infers the
 * domain, checks the pattern against the element type and enters one variable per pattern slot in
 * the context; the caller types the body under those names, then calls close, which puts the
 * displaced entries back and hands over the typed head. ids_ and displaced_ run in parallel, index
 * k being the slot's var_offset.
 */
#include "corvane_constraint_detection/mapping/family_head.h"

#include <string>
#include <utility>

#include "corvane_ast/abstract.h"
#include "corvane_ast/instantiate.h"
#include "corvane_ast/print_context.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/print_sink.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/pattern_check.h"
#include "corvane_typing/type_error.h"
#include "support/internal_error.h"

namespace corvane::detection {

void FamilyHead::abstract_domain(std::uint64_t depth, std::span<const Symbol> ids) {
  domain = ast::abstract_fvars(domain, depth, ids);
}

FamilyHead FamilyHead::instantiated(std::uint64_t depth, std::span<const ast::LExpr> terms) const {
  FamilyHead out = *this;
  out.domain = ast::instantiate(domain, depth, terms);
  return out;
}

namespace {

std::string set_type_text(const ast::Type& t) {
  std::string out;
  ast::StringSink sink(out);
  ast::print_type(t, ast::PrintContext(), sink);
  return out;
}

}  // namespace

Result<OpenedFamily, typing::TypingError> OpenedFamily::open(typing::TypingContext& cx, const FamilyHead& head,
                                                             Style style) {
  const bool fresh_names = style == Style::ConstraintInstances;
  Result<ast::LExpr, typing::TypingError> domain = cx.infer(head.domain);
  if (!domain.ok()) return err(std::move(domain).error());
  const ast::Type& set_type = ast::expr_type(domain.value().inner);
  if (set_type.kind() != ast::TypeKind::Set) {
    return err(typing::typing_error(
        typing::TypeError(typing::te::TypeMismatch{"set", set_type_text(set_type), head.domain.src_span})));
  }
  // With fresh names the slots are typed from the set's plain element type; otherwise ElementOf
  // carries the typed domain itself, so `domain` must still be intact here and is moved only
  // further down.
  ast::Type element = typing::normalize(
      fresh_names ? set_type.as<ast::ty::Set>().element.inner : ast::Type::make(ast::ty::ElementOf{domain.value()}),
      typing::kStandardPasses);
  Result<typing::CheckedLambdaPattern, typing::TypingError> checked =
      typing::check_lambda_pattern(head.pattern, ast::LType(std::move(element)));
  if (!checked.ok()) return err(std::move(checked).error());

  OpenedFamily out;
  typing::CheckedLambdaPattern& c = checked.value();
  out.typed_.bound_vars = head.bound_vars;
  out.typed_.pattern = std::move(c.pattern);
  out.typed_.dict = std::move(c.dict);
  out.typed_.domain_type = set_type;
  out.typed_.domain = std::move(domain).value();
  for (std::size_t k = 0; k < c.bindings.size(); ++k) {
    const typing::BindingSlot& slot = c.bindings[k];
    Symbol id;
    if (fresh_names) {
      // An unnamed slot takes its offset into the base name, so slot 2 has the base "x2", from
      // which fresh_fvar makes the final name.
      const std::string base = slot.name.is_none() ? "x" + std::to_string(k) : slot.name.to_string();
      HeldSymbol fresh = cx.fresh_fvar(base);
      id = fresh;
      out.held_.push_back(std::move(fresh));
    } else {
      // Needed only when the head's own names are reused, as bound_vars[k] would otherwise read
      // past the end; names beyond the last slot are not refused.
      if (k >= head.bound_vars.size()) {
        throw InternalError("a hint family's pattern binds " + std::to_string(c.bindings.size()) +
                            " variables but its head names " + std::to_string(head.bound_vars.size()));
      }
      id = head.bound_vars[k];
    }
    out.displaced_.push_back(cx.set_fvar_type(id, slot.type));
    out.ids_.push_back(id);
  }
  return out;
}

std::vector<ast::LExpr> OpenedFamily::fvar_terms() const {
  std::vector<ast::LExpr> terms;
  terms.reserve(ids_.size());
  for (Symbol id : ids_) terms.emplace_back(ast::Expr::make(ast::node::FVar{id, ast::LaTeXMetadata()}));
  return terms;
}

FamilyHead OpenedFamily::close(typing::TypingContext& cx) {
  // Both the displaced entries and the typed head are moved out, so close can be called only once
  // per opened family; ids_ stays filled.
  for (std::size_t k = 0; k < ids_.size(); ++k) cx.set_fvar_type(ids_[k], std::move(displaced_[k]));
  return std::move(typed_);
}

}  // namespace corvane::detection
