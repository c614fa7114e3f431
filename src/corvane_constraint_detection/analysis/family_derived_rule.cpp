// The derived rule of a constraint family.
#include "corvane_constraint_detection/analysis/family_derived_rule.h"

#include <optional>
#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_constraint_detection/rules/detection_terms.h"
#include "corvane_sarvik/ast/binder_variables.h"
#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/sets/assignments.h"
#include "corvane_sarvik/sets/optimize_sets.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/tuple_patterns.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "corvane_sarvik/vec_repr.h"
#include "support/overloaded.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
namespace cond = sarvik_ast::cond;
using sarvik_ast::AnalysisUniverse;
using AExpr = sarvik_ast::CVExpr<AnalysisUniverse>;
using sarvik_conversion::PatternVariables;

constexpr const char* kConstraintPropagation = "CONSTRAINT_PROPAGATION";

void add_binder(PatternVariables& variables, const AExpr& binder) {
  for (const sarvik_ast::Variable& v : sarvik_ast::binder_variables(binder)) variables.insert(v);
}

// Takes both the name and the layout from the one Exprs list sort, so a list built here has the
// form that sort defines for patterns. An empty `items` is passed on like any other.
sarvik::Expr exprs_list(std::vector<sarvik::Expr> items) {
  const sarvik_conversion::ListSort& sort = sarvik_conversion::exprs_list_sort();
  return sarvik_conversion::vec_to_pattern(sort.name, sort.repr, std::move(items));
}

}  // namespace

// Covers all conditions before any pattern is made. A variable that occurs only in a SuchThat, or
// only on the right of a Let or in a BelongTo's set, does not enter the table, so
// conditions_to_facts does not open it.
PatternVariables comprehension_variables(const std::vector<ACondition>& conditions) {
  PatternVariables variables;
  for (const ACondition& c : conditions) {
    std::visit(Overloaded{[&](const cond::Let<AnalysisUniverse>& let) { add_binder(variables, let.lhs); },
                          [&](const cond::BelongTo<AnalysisUniverse>& b) { add_binder(variables, b.element); },
                          [](const cond::SuchThat<AnalysisUniverse>&) {}},
               c.v);
  }
  return variables;
}

std::vector<sarvik::Fact> conditions_to_facts(const std::vector<ACondition>& conditions,
                                              const PatternVariables& variables) {
  using sarvik_conversion::to_pattern;
  std::vector<sarvik::Fact> facts;
  facts.reserve(conditions.size());
  for (const ACondition& c : conditions) {
    facts.push_back(std::visit(
        Overloaded{[&](const cond::Let<AnalysisUniverse>& let) {
                     // Both sides are opened with the same table, so a Let may refer to a variable
                     // that another condition binds. Let (y, i + 1) after BelongTo (i, N) gives
                     // (belong_to i N) and (= y i + 1), joined through i.
                     return st::eq(to_pattern(let.lhs, variables), to_pattern(let.rhs, variables));
                   },
                   [&](const cond::BelongTo<AnalysisUniverse>& b) {
                     return st::fact(st::call("belong_to", {to_pattern(b.element, variables), to_pattern(b.set, variables)}));
                   },
                   [&](const cond::SuchThat<AnalysisUniverse>& s) {
                     // The condition is wrapped by have_term, so the query asks for it as a `have`
                     // fact; the bare term would ask for something else.
                     return st::fact(have_term(to_pattern(s.condition, variables)));
                   }},
        c.v));
  }
  return facts;
}

// The index tells apart constraints that share a name: "cap" at position 3 gives
// "constraint-cap-3-derived", and at position 5 "constraint-cap-5-derived".
std::string derived_rule_name(const std::string& name, std::size_t index) {
  return "constraint-" + name + "-" + std::to_string(index) + "-derived";
}

Result<DetectionRule, sarvik_conversion::SarvikConversionError> family_derived_rule(const std::string& name,
                                                                                    std::size_t index,
                                                                                    const AComprehension& c) {
  const auto* pair = c.term.get_if<sarvik_ast::expr::Tuple<AnalysisUniverse>>();
  // The term is built as a pair in add_family_derived_rule, but it may reach this point through
  // set optimisation, so its form is checked again. The null test has to come first, and both item
  // accesses below rely on the length being 2.
  if (pair == nullptr || pair->items.size() != 2) {
    return err(sarvik_conversion::SarvikConversionError::unexpected_term(
        "instrumented comprehension term tuple of length 2", ast::debug(c.term)));
  }
  // One table serves the query and the action. A variable bound by a fact is therefore the same
  // variable in the subscripts and in the comparison, which ties the source to the member that
  // matched.
  const PatternVariables variables = comprehension_variables(c.conditions);
  const auto pattern_of = [&](const AExpr& e) { return sarvik_conversion::to_pattern(e, variables); };
  // The first item is the parameter's form and is split into its components, so a member written
  // (Tuple i j) gives the subscript list [i, j] and not a list holding one tuple.
  sarvik::Expr subscripts = exprs_list(sarvik_conversion::tuple_components_to_patterns(pair->items[0], pattern_of));
  sarvik::Expr source = st::call("MkConstraintSource", {sarvik_conversion::Term<std::string>::to_expr(name),
                                                        st::call(instantiated_domain_name(), {std::move(subscripts)})});
  std::vector<sarvik::Action> actions;
  // The table is keyed by the comparison, the pair's second item, and the value is a set holding
  // just this member's source.
  actions.push_back(st::set("constraint_sources", {pattern_of(pair->items[1])}, st::call("set-of", {std::move(source)})));
  return DetectionRule{derived_rule_name(name, index), conditions_to_facts(c.conditions, variables), std::move(actions)};
}

Result<Unit, ConstraintDetectionFailure> add_family_derived_rule(sarvik::EGraph& egraph, const std::string& name,
                                                                 std::size_t index, const FamilyParts& family,
                                                                 ARecord& record) {
  // The order inside the tuple matters: family_derived_rule reads the first item as subscripts and
  // the second as the comparison. Building the conditions also records types in `record`, so this
  // has to happen before type_of_actions reads the record for the optimisation.
  AComprehension instrumented{
      AExpr::make(sarvik_ast::expr::Tuple<AnalysisUniverse>{{family.elements, family.comparison}}),
      sarvik_ast::membership_conditions<AnalysisUniverse>(family.domain, family.pattern, family.outer, &record)};
  // Set optimisation unites classes only from assignments, so a domain
  // without one (a range, a set, a dictionary's keys) comes back as it went
  // in; its run, with the instance's restore and every recorded type, was
  // the most of a family's registration. Hints are advice: a comprehension
  // the optimisation cannot simplify still names every member, only with
  // more conditions to meet.
  std::optional<AComprehension> optimised;
  if (sarvik_sets::holds_assignment(instrumented)) {
    auto run = sarvik_sets::optimize_sets(instrumented, sarvik_typing::type_of_actions(record));
    // A failed run leaves `optimised` empty and its error is dropped; the rule is then made from
    // `instrumented`, which the run has not replaced.
    if (run.ok()) optimised.emplace(std::move(run).value());
  }
  auto rule = family_derived_rule(name, index, optimised ? *optimised : instrumented);
  // Unlike a failed optimisation, a failed conversion ends the call, and no rule has been added by
  // then.
  if (!rule.ok()) return err(detection_failure(ConstraintDetectionError::sarvik(std::move(rule).error())));
  std::vector<DetectionRule> rules;
  rules.push_back(std::move(rule).value());
  return add_detection_rules(egraph, kConstraintPropagation, std::move(rules));
}

}  // namespace corvane::detection
