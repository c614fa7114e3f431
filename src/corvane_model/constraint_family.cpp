// Constraint families: typing the domain and the body, and the test of
// which element types may index constraints.
#include <vector>

#include "corvane_model/constraint.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {
namespace {

// Building a family is a chain of checks that stops at the first error: the domain is typed as a
// set, its element type is tested as a subscript, and the body is checked as a function from those
// elements to a comparison. The subscript test walks tuples and arrays down to their leaves and
// compares those with a few permitted types. The first unsuitable leaf rejects the whole type.
bool at_or_below(const ast::Type& t, const ast::Type& bound) {
  // The order is partial: unrelated types give no result, which counts as not below the bound.
  auto order = typing::partial_cmp(t, bound);
  return order && *order != typing::Ordering::Greater;
}

// Scalars, booleans and strings (and what is below them) pass.
bool is_subscript_leaf(const ast::Type& t) {
  return at_or_below(t, typing::scalar(ast::Stage::Static, ast::ScalarKind::Float)) ||
         at_or_below(t, ast::Type::make(ast::ty::Bool{})) || at_or_below(t, ast::Type::make(ast::ty::String{}));
}

}  // namespace

bool is_constraint_subscript_type(const ast::Type& root) {
  // Tuples nest; an explicit stack keeps deep nesting off the C stack.
  std::vector<const ast::Type*> pending{&root};
  while (!pending.empty()) {
    const ast::Type* t = pending.back();
    pending.pop_back();
    // Arrays are peeled before the switch, in any mix, so a tensor of jagged arrays of tuples is
    // judged by the tuple's components.
    while (true) {
      if (const auto* tensor = t->dyn<ast::ty::Tensor>()) {
        t = &tensor->spec.element.inner;
        continue;
      }
      if (const auto* jagged = t->dyn<ast::ty::Jagged>()) {
        t = &jagged->spec.element.inner;
        continue;
      }
      break;
    }
    switch (t->kind()) {
      case ast::TypeKind::Set:
      case ast::TypeKind::Arrow:
      case ast::TypeKind::Comparison:
      case ast::TypeKind::Slice:
        return false;
      case ast::TypeKind::LiteralString:
      case ast::TypeKind::CategoryLabel:
      case ast::TypeKind::RangeNat:
      case ast::TypeKind::Bottom:
        // This continues the outer loop: the type passes and the next pending one is taken.
        continue;
      case ast::TypeKind::Tuple: {
        // An empty tuple adds nothing to the stack and so passes.
        const auto& cs = t->as<ast::ty::Tuple>().components;
        // Reversed, so the components are tested in order.
        for (auto it = cs.rbegin(); it != cs.rend(); ++it) pending.push_back(&it->inner);
        continue;
      }
      default:
        if (!is_subscript_leaf(*t)) return false;
        continue;
    }
  }
  return true;
}

Result<Constraint, typing::TypingError> Constraint::family(typing::TypingContext& ctx, std::string name,
                                                           const ast::LExpr& domain, const ast::LExpr& body,
                                                           std::optional<std::string> description) {
  auto typed_domain = typing::SetExpression::infer(ctx, domain);
  if (!typed_domain.ok()) return err(std::move(typed_domain).error());
  typing::SetExpression set = std::move(typed_domain).value();
  const ast::LType& element = set.element_type();
  // This is tested before the body is typed, so an unsuitable domain is reported ahead of any
  // error in the body.
  if (!is_constraint_subscript_type(element.inner)) {
    return err(typing::typing_error(
        typing::te::InstanceNotFound{"Constraint subscript", element.inner, domain.src_span}));
  }
  // The parameter type is tied to this particular set rather than to its plain element type. It is
  // built while `set` is still intact, since the return statement moves it.
  ast::LType expected_domain(typing::element_of(set.expr()));
  ast::LType expected_codomain(typing::reference_comparison_type());
  auto function = typing::FunctionExpression::check(ctx, body, expected_domain, expected_codomain);
  if (!function.ok()) return err(std::move(function).error());
  // Passing the function check is not enough; the typed function must also convert to the form
  // that a family stores.
  auto comparison = typing::ComparisonFunctionExpression::from_typed(std::move(function).value());
  if (!comparison.ok()) return err(std::move(comparison).error());
  return Constraint{std::move(name),
                    ConstraintBody{ComparisonFamily{std::move(set), std::move(comparison).value()}},
                    std::move(description)};
}

}  // namespace corvane::model
