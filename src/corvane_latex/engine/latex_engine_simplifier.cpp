// The LaTeX simplifier and its installation.
#include "corvane_latex/engine/latex_engine_simplifier.h"

#include <utility>
#include <vector>

#include "corvane_latex/engine/assignments.h"
#include "corvane_latex/engine/membership_engine.h"
#include "corvane_latex/engine/set_kinds.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "support/internal_error.h"

namespace corvane::latex_engine {

using B = sarvik_ast::LaTeXUniverse;

std::optional<sarvik_ast::Comprehension<B>> LaTeXEngineSimplifier::optimize_sets(
    const sarvik_ast::Comprehension<B>& c, sarvik_ast::TypeFacts<B> facts) const {
  if (!holds_assignment(c)) return c;
  return sarvik_simplifier::EngineSimplifier::optimize_sets(c, facts);
}

std::optional<sarvik_ast::CVExpr<B>> LaTeXEngineSimplifier::optimize_membership(
    bool approximate, const sarvik_ast::CVExpr<B>& e, std::optional<sarvik_ast::TypeFacts<B>> facts) const {
  auto result = latex_engine::optimize_membership(approximate, e, facts.value_or(sarvik_ast::TypeFacts<B>{}));
  if (!result.ok()) return std::nullopt;
  return std::move(result).value();
}

std::optional<sarvik_ast::Comprehension<B>> LaTeXEngineSimplifier::simplify_comprehension(
    const sarvik_ast::Comprehension<B>& c, sarvik_ast::TypeFacts<B> facts) const {
  namespace ex = sarvik_ast::expr;
  const MembershipSets sets(sarvik_ast::CVExpr<B>::make(ex::SetComprehension<B>{c.term, c.conditions}));
  if (!sets.could_change(false, facts)) return c;
  sarvik_conversion::KeptEGraph lease = sarvik_conversion::lease_kept_egraph(kept_membership_program(false));
  try {
    std::vector<sarvik::Action> actions;
    for (const auto& entry : facts) {
      if (sets.holds(entry.expr)) actions.push_back(sarvik_typing::type_of_action(entry));
    }
    // A refused fact leaves the others in; the run goes on without it.
    (void)sarvik_conversion::run_commands(lease.egraph(), std::move(actions));
    auto result =
        simplify_comprehension_with_schedule(lease.egraph(), sarvik_conversion::membership_schedule(false), c);
    if (!result.ok()) return std::nullopt;
    return std::move(result).value();
  } catch (const corvane::InternalError&) {
    lease.spoil();
    return std::nullopt;
  }
}

const LaTeXEngineSimplifier& latex_engine_simplifier() {
  static const LaTeXEngineSimplifier simplifier;
  return simplifier;
}

void install_latex_engine_simplifier() { sarvik_ast::install_egraph_simplifier(&latex_engine_simplifier()); }

}  // namespace corvane::latex_engine
