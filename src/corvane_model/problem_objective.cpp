// Changing a problem's objective: adding, subtracting and replacing terms.
#include <algorithm>

#include "corvane_model/negate_typed.h"
#include "corvane_model/problem.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/objective.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {
namespace {

// The one type that terms and replacement objectives alike are checked against.
ast::LType objective_type() { return ast::LType(typing::scalar(ast::Stage::Dynamic, ast::ScalarKind::Float)); }

// The term in typed form, once every name in it is declared and it checks
// against float!.
Result<ast::LExpr, ModelErrorWithStack> checked_term(const Namespace& ns, const ast::LExpr& term) {
  // Names are looked up before typing, so an undeclared name gives the namespace's error rather
  // than a typing error.
  std::vector<Symbol> undefined = ns.undefined_names(term);
  if (!undefined.empty()) {
    // Several names may be undefined; reporting the smallest makes the message independent of the
    // order in which they were collected.
    Symbol smallest = *std::min_element(undefined.begin(), undefined.end());
    return err(from_namespace_error(ns.undefined_parameter(smallest)));
  }
  typing::TypingContext ctx = typing_context_from_namespace(ns);
  auto typed = ctx.check(term, objective_type());
  if (!typed.ok()) return err(from_typing_error(std::move(typed).error()));
  return std::move(typed).value();
}

}  // namespace

Result<Unit, ModelErrorWithStack> Problem::add_to_objective(const ast::LExpr& term) {
  ast::LExpr typed = CORVANE_TRY(checked_term(namespace_, term));
  // Adding `x` to a literal zero stores `x` itself, not `0 + x`. The term has already been
  // checked, so a bad one leaves the objective as it was.
  if (is_literally_zero(objective.inner)) {
    objective = std::move(typed);
    return Unit{};
  }
  objective = typing::add_typed(std::move(objective), std::move(typed));
  return Unit{};
}

Result<Unit, ModelErrorWithStack> Problem::subtract_from_objective(const ast::LExpr& term) {
  ast::LExpr typed = CORVANE_TRY(checked_term(namespace_, term));
  // Tested before the objective: with both zero, the next branch would replace the objective by a
  // negated zero.
  if (is_literally_zero(typed.inner)) return Unit{};
  if (is_literally_zero(objective.inner)) {
    objective = negate_typed(std::move(typed));
    return Unit{};
  }
  objective = typing::sub_typed(std::move(objective), std::move(typed));
  return Unit{};
}

Result<Unit, typing::TypingError> Problem::set_objective(const ast::LExpr& value) {
  typing::TypingContext ctx = typing_context_from_namespace(namespace_);
  // The old objective is overwritten only after the new value has checked.
  auto typed = ctx.check(value, objective_type());
  if (!typed.ok()) return err(std::move(typed).error());
  objective = std::move(typed).value();
  return Unit{};
}

}  // namespace corvane::model
