// The rule sets of bound analysis and shape computation, with their
// tables: BOUND_ANALYSIS (plain declaration) with the functions
// `lower_bound` (Expr -> f64, merge max) and `upper_bound` (merge min);
// SHAPE_COMPUTATION (an existing one is accepted) with the function
// `to_shape_tuple` (Idx ArrayDims Expr -> Exprs, merge new) and the
// relation `known` (Idx). Their rules are still to come; the detection
// schedule never runs BOUND_ANALYSIS.
#pragma once

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::detection {

[[nodiscard]] sarvik_conversion::DeclareResult declare_bound_analysis_rules(sarvik::EGraph& egraph);
[[nodiscard]] sarvik_conversion::DeclareResult declare_shape_computation_rules(sarvik::EGraph& egraph);

}  // namespace corvane::detection
