// Bound analysis: the rule set BOUND_ANALYSIS with the functions
// `lower_bound` (Expr -> f64, the larger value kept) and `upper_bound`
// (the smaller kept), and its 30 rules: bounds of constants, of sums,
// differences, products and negations, bounds and ordering facts in `have`
// turned into each other, transitivity, and the sign relations `positive`,
// `negative` and `non_zero`. The rule set is declared with the plain
// declaration, so the builder runs once per engine instance; the detection
// schedule never runs it, so during detection its tables stay empty.
#pragma once

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::detection {

// The rule set, the two functions, then the rules in order, one command
// each; the first refusal ends the builder with the engine's text, the
// commands before it kept. Needs the analysis universe, the typing layer,
// the float primitives and the sign relations.
[[nodiscard]] sarvik_conversion::DeclareResult declare_bound_analysis_rules(sarvik::EGraph& egraph);

}  // namespace corvane::detection
