// The declared bounds of a decision variable as at-most facts in `have`:
// (have (Bin B (BLeq) x)) for the lower bound B, (have (Bin x (BLeq) B))
// for the upper. A variable without shape gets the fact at once.
#pragma once

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_model/decision_variable.h"
#include "corvane_sarvik/ast/nodes.h"

namespace corvane::detection {

struct BoundContext {
  const model::DecisionVariable& variable;
  const sarvik_ast::ConversionEnv& env;
  ARecord& record;
  AFacts& facts;
  sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> x;  // the variable's entity term
};

// (have (Bin bound (BLeq) element)) for the lower side, (have (Bin element
// (BLeq) bound)) for the upper.
sarvik::Expr have_leq_term(bool lower, sarvik::Expr bound, sarvik::Expr element);

// The facts of one side (`lower`: the lower bound), added to the run's
// facts. A scalar variable's Scalar bound is the converted expression, its
// Func bound the function applied to the empty tuple; a Tensor or Dict
// bound on it cannot come from a validated model and is an internal error.
void add_bound_facts(const BoundContext& context, bool lower);

}  // namespace corvane::detection
