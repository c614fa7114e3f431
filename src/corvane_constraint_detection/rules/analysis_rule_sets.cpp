// The rule sets of bound analysis and shape computation.
#include "corvane_constraint_detection/rules/analysis_rule_sets.h"

#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::detection {

namespace st = sarvik_typing;

// The first failing declaration ends the sequence, and those already made are not undone here.
sarvik_conversion::DeclareResult declare_bound_analysis_rules(sarvik::EGraph& egraph) {
  CORVANE_TRY(st::run(egraph, st::ruleset("BOUND_ANALYSIS")));
  // Merging by max keeps the tightest lower bound: 2 followed by 5 leaves 5.
  CORVANE_TRY(st::run(egraph, st::function("lower_bound", {"Expr"}, "f64",
                                           st::call("max", {st::var("old"), st::var("new")}))));
  // Merging by min does the same from above, so 10 followed by 7 leaves 7.
  return st::run(egraph,
                 st::function("upper_bound", {"Expr"}, "f64", st::call("min", {st::var("old"), st::var("new")})));
}

sarvik_conversion::DeclareResult declare_shape_computation_rules(sarvik::EGraph& egraph) {
  CORVANE_TRY(sarvik_conversion::declared(sarvik_conversion::ensure_ruleset(egraph, "SHAPE_COMPUTATION")));
  // A later value for the same key replaces the earlier one.
  CORVANE_TRY(st::run(egraph, st::function("to_shape_tuple", {"Idx", "ArrayDims", "Expr"}, "Exprs", st::var("new"))));
  return st::run(egraph, st::relation("known", {"Idx"}));
}

}  // namespace corvane::detection
