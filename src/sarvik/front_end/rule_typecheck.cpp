// Rule type checking: flatten, constrain, solve, annotate, then the lookup
// check.
#include "sarvik/front_end/rule_typecheck.h"

#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/annotation.h"
#include "sarvik/front_end/constraint.h"
#include "sarvik/front_end/flatten_query.h"
#include "sarvik/front_end/inference_constraints.h"
#include "sarvik/front_end/rule_signature_sorts.h"
#include "sarvik/front_end/typed_visitors.h"

namespace sarvik {

// Turns a desugared rule into its resolved form, trying two roads in turn. typecheck_rule first
// asks resolve_rule_by_signatures for the rule, and only when that gives none does control pass to
// typecheck_rule_by_solving, which flattens the body, lowers the actions against the variables the
// body binds, and puts both into one TypeProblem. Either road ends with check_no_lookups when
// `reads` is Constructors. The symbol generator is the state they share, and both must leave it at
// the same counts.
corvane::Result<corvane::Unit, TypeError> check_no_lookups(const std::vector<ResolvedAction>& actions,
                                                           const TypeInfo& type_info) {
  if (auto span = find_custom_lookup(std::span<const ResolvedAction>(actions), type_info)) {
    return corvane::err(TypeError::named(TypeError::Kind::LookupInRuleDisallowed, "function", *span));
  }
  return corvane::Unit{};
}

corvane::Result<ResolvedCommand::Rule, TypeError> typecheck_rule(const TypeInfo& type_info,
                                                                 const DesugaredCommand::Rule& rule,
                                                                 SymbolGen& symbol_gen, RuleReads reads) {
  // A rule of single-signature calls needs no solving; a long query-less
  // rule (a batch of facts) would spend most of its checking in it.
  if (std::optional<ResolvedCommand::Rule> settled = resolve_rule_by_signatures(type_info, rule)) {
    // The signature walk draws no names, so they are drawn here, before the lookup check can
    // return: on the solving road too, the draws are done by the time that check fails.
    draw_rule_check_names(symbol_gen, rule);
    if (reads == RuleReads::Constructors) CORVANE_TRY(check_no_lookups(settled->head, type_info));
    return std::move(*settled);
  }
  return typecheck_rule_by_solving(type_info, rule, symbol_gen, reads);
}

corvane::Result<ResolvedCommand::Rule, TypeError> typecheck_rule_by_solving(const TypeInfo& type_info,
                                                                            const DesugaredCommand::Rule& rule,
                                                                            SymbolGen& symbol_gen, RuleReads reads) {
  PlainQuery query = plain_facts_to_query(rule.body, type_info, symbol_gen);
  // Run only for its error. add_query meets the same atoms later, but after to_core_actions, so
  // without this call an error in the actions would hide an unknown head in the body.
  CORVANE_TRY(query_constraints(query.atoms, type_info));

  // The variables the lowered actions may read without a let. Literal terms are skipped, and a
  // variable in several atoms is held once.
  tsl::ordered_set<std::string> bound;
  for (const auto& atom : query.atoms) {
    for (const auto& term : atom.args) {
      if (term.kind() == PlainAtomTerm::Kind::Var) bound.insert(term.variable());
    }
  }
  // Unions stay unions while sorts are inferred: the rewrite into a set is
  // the resolved lowering's.
  LoweringContext<std::string, std::string> ctx{type_info, bound, symbol_gen, false};
  LoweredActions<std::string, std::string> lowered = CORVANE_TRY(to_core_actions(rule.head, ctx));

  TypeProblem problem;
  CORVANE_TRY(add_query(problem, query.atoms, type_info));
  CORVANE_TRY(add_actions(problem, lowered.core, type_info, symbol_gen));
  // Solving consumes the problem, so every constraint of the body and the actions has to be in it
  // by now.
  auto solved = std::move(problem).solve(sort_key);
  if (!solved.ok()) return corvane::err(to_type_error(solved.error()));

  std::vector<ResolvedFact> body = annotate_facts(solved.value(), query.facts, type_info);
  std::vector<ResolvedAction> head = CORVANE_TRY(annotate_actions(solved.value(), lowered.annotated, type_info));
  if (reads == RuleReads::Constructors) CORVANE_TRY(check_no_lookups(head, type_info));
  return ResolvedCommand::Rule{rule.span, std::move(head), std::move(body), rule.name, rule.ruleset};
}

}  // namespace sarvik
