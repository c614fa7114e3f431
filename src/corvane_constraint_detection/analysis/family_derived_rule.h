// The derived rule of a constraint family. The family is written as a
// comprehension whose term pairs the parameter's expression form X with
// the comparison B, (Tuple X B), over the parameter's membership in the
// domain; set optimisation simplifies its conditions, and those become
// the query of a rule in CONSTRAINT_PROPAGATION. Whenever the e-graph
// knows a member that meets them, the rule gives the comparison at that
// member the source (MkConstraintSource NAME (Instantiated subscripts)),
// the subscripts being the member's components, so the hint rules see
// each member of a family with a source of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_constraint_detection/rules/detection_rule_commands.h"
#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/pattern_variables.h"
#include "corvane_sarvik/sarvik_conversion_error.h"

namespace corvane::detection {

using AComprehension = sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>;
using ACondition = sarvik_ast::Condition<sarvik_ast::AnalysisUniverse>;

// The variables the conditions bind, in order, each once: a Let's left
// side and a BelongTo's element (a variable, or a tuple's variables in
// component order); a SuchThat binds none.
sarvik_conversion::PatternVariables comprehension_variables(const std::vector<ACondition>& conditions);

// One query fact per condition, in order, the table's variables opened:
// Let (l, r) gives (= l r), BelongTo (e, s) gives (belong_to e s) and
// SuchThat (c) gives (have c).
std::vector<sarvik::Fact> conditions_to_facts(const std::vector<ACondition>& conditions,
                                              const sarvik_conversion::PatternVariables& variables);

// "constraint-NAME-INDEX-derived", INDEX the constraint's position among
// all constraints of the run.
std::string derived_rule_name(const std::string& name, std::size_t index);

// The rule of the (optimised) instrumented comprehension `c` of the family
// `name`. A term that is not a pair is UnexpectedTerm.
Result<DetectionRule, sarvik_conversion::SarvikConversionError> family_derived_rule(const std::string& name,
                                                                                    std::size_t index,
                                                                                    const AComprehension& c);

// What the family's conversion produced: the domain (the model's
// expression), the parameter's set pattern with the environment outside
// it, the parameter's expression form and the converted comparison.
struct FamilyParts {
  const ast::Expr& domain;
  const sarvik_ast::SetPattern& pattern;
  const sarvik_ast::ConversionEnv& outer;
  const sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>& elements;
  const sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>& comparison;
};

// Builds the instrumented comprehension, optimises it with the type facts
// recorded so far (keeping it as built when the optimisation fails) and
// adds its rule to CONSTRAINT_PROPAGATION. The engine's refusal, or a term
// that is no pair, is the run's SarvikError.
Result<Unit, ConstraintDetectionFailure> add_family_derived_rule(sarvik::EGraph& egraph, const std::string& name,
                                                                 std::size_t index, const FamilyParts& family,
                                                                 ARecord& record);

}  // namespace corvane::detection
