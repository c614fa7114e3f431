// The three entry points of checking expressions, actions and facts.
#include "sarvik/front_end/expression_typecheck.h"

#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/annotation.h"
#include "sarvik/front_end/flatten_query.h"
#include "sarvik/front_end/inference_constraints.h"
#include "sarvik/front_end/signature_sorts.h"
#include "support/internal_error.h"

namespace sarvik {

// Resolves expressions, actions and facts against the declared types, with one TypeProblem per
// solver run. An expression is wrapped as an action and passes through typecheck_action, so both
// share its shortcut by signatures and its solver path. Facts have a path of their own and take no
// context bindings. A failing step returns its error at once, before any later step runs.
corvane::Result<ResolvedAction, TypeError> typecheck_action(const TypeInfo& type_info, SymbolGen& symbol_gen,
                                                            const Action& action, const ContextBindings& bindings) {
  // An expression of single-signature calls needs no solving; a long one
  // would spend most of its checking in the solver's assignment.
  if (action.kind() == Action::Kind::Expr) {
    const Expr& expr = action.as<Action::ExprNode>().expr;
    if (std::optional<SignatureSorts> sorts = signature_sorts(type_info, expr, bindings)) {
      // Called for its effect on symbol_gen alone, since resolve_by_signatures takes no generator.
      // Leaving it out could shift the fresh names that later checks draw.
      draw_call_names(symbol_gen, expr);
      return ResolvedAction(
          ResolvedAction::ExprNode{action.span(), resolve_by_signatures(type_info, expr, bindings, *sorts)});
    }
  }
  std::vector<Action> actions{action};
  tsl::ordered_set<std::string> bound;
  // Lowering gets only the names the context binds; their sorts enter further down, as
  // constraints.
  for (const auto& [name, binding] : bindings) bound.insert(name);
  // Unions stay unions while sorts are inferred.
  LoweringContext<std::string, std::string> ctx{type_info, bound, symbol_gen, false};
  LoweredActions<std::string, std::string> lowered = CORVANE_TRY(to_core_actions(actions, ctx));
  TypeProblem problem;
  CORVANE_TRY(add_actions(problem, lowered.core, type_info, symbol_gen));
  // Ties each context variable to its known sort. This has to come before solve, which consumes
  // the problem.
  for (const auto& [name, binding] : bindings) assign_local_var_type(problem, name, binding.first, binding.second);
  auto solved = std::move(problem).solve(sort_key);
  if (!solved.ok()) return corvane::err(to_type_error(solved.error()));
  std::vector<ResolvedAction> resolved = CORVANE_TRY(annotate_actions(solved.value(), lowered.annotated, type_info));
  // One action went in, so exactly one must come back; any other count throws instead of dropping
  // an action.
  if (resolved.size() != 1) throw corvane::InternalError("internal error: entered unreachable code");
  return std::move(resolved.front());
}

corvane::Result<ResolvedExpr, TypeError> typecheck_expr(const TypeInfo& type_info, SymbolGen& symbol_gen,
                                                        const Expr& expr, const ContextBindings& bindings) {
  Action action(Action::ExprNode{expr.span(), expr});
  ResolvedAction resolved = CORVANE_TRY(typecheck_action(type_info, symbol_gen, action, bindings));
  // The signature shortcut builds an ExprNode directly, so this check matters for what the solver
  // path rebuilds.
  if (resolved.kind() != ResolvedAction::Kind::Expr) {
    throw corvane::InternalError("internal error: entered unreachable code");
  }
  return std::move(std::get<ResolvedAction::ExprNode>(resolved.node()).expr);
}

corvane::Result<std::vector<ResolvedFact>, TypeError> typecheck_facts(const TypeInfo& type_info,
                                                                      SymbolGen& symbol_gen,
                                                                      const std::vector<Fact>& facts) {
  // The query is used twice: its atoms feed the constraints, and its annotated facts are filled in
  // from the solution, so it must live until annotate_facts.
  PlainQuery query = plain_facts_to_query(facts, type_info, symbol_gen);
  TypeProblem problem;
  CORVANE_TRY(add_query(problem, query.atoms, type_info));
  auto solved = std::move(problem).solve(sort_key);
  if (!solved.ok()) return corvane::err(to_type_error(solved.error()));
  return annotate_facts(solved.value(), query.facts, type_info);
}

}  // namespace sarvik
