// The bound facts of decision variables.
#include "corvane_constraint_detection/analysis/bound_facts.h"

#include <utility>

#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "support/internal_error.h"

namespace corvane::detection {

namespace {

using sarvik_ast::AnalysisUniverse;
using AExpr = sarvik_ast::CVExpr<AnalysisUniverse>;

// Turns one declared bound of a scalar decision variable into a `have` fact for the engine. A
// scalar is an array representation with an empty shape, so dictionary and shaped variables leave
// without adding anything. Otherwise the chosen bound is converted, rendered as a term next to the
// variable's own term, and pushed to the run's facts.
bool is_scalar_variable(const model::DecisionVariable& v) {
  const auto* array = std::get_if<model::DecisionVarRepr::Array>(&v.repr.v);
  return array != nullptr && array->shape.inner.empty();
}

}  // namespace

sarvik::Expr have_leq_term(bool lower, sarvik::Expr bound, sarvik::Expr element) {
  // Both sides use BLeq and only the operands swap: bounds 0 and 10 on x become 0 <= x and x <=
  // 10, the form the rules matching Leq facts look for.
  sarvik::Expr leq = sarvik_typing::call("BLeq");
  if (lower) {
    return sarvik_typing::call("have", {sarvik_typing::call("Bin", {std::move(bound), std::move(leq), std::move(element)})});
  }
  return sarvik_typing::call("have", {sarvik_typing::call("Bin", {std::move(element), std::move(leq), std::move(bound)})});
}

void add_bound_facts(const BoundContext& context, bool lower) {
  const model::DecisionVariable& v = context.variable;
  // Array and dictionary variables get rules instead (shaped_bound_rules.h).
  if (!is_scalar_variable(v)) return;
  const model::DecisionVarBound& bound = lower ? v.lower_bound : v.upper_bound;
  // A placeholder: each branch below either replaces it or throws, so it never reaches the facts.
  AExpr b = AExpr::make(sarvik_ast::expr::Nothing{});
  if (const auto* scalar = std::get_if<model::StaticFloatExpression>(&bound.v)) {
    b = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(scalar->expr(), context.env, &context.record);
  } else if (std::holds_alternative<typing::LambdaExpression>(bound.v)) {
    const AExpr f = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(bound.expr(), context.env, &context.record);
    // A bound given as a function has no value by itself; applying it to the empty tuple, as a
    // scalar has no indices, gives the term to compare.
    b = AExpr::make(sarvik_ast::expr::App<AnalysisUniverse>{
        f, AExpr::make(sarvik_ast::expr::Tuple<AnalysisUniverse>{{}})});
  } else {
    throw InternalError("internal error: entered unreachable code: Scalar decision variable cannot have Tensor or Dict bounds");
  }
  sarvik::Expr bound_term = context.facts.expr(b);
  sarvik::Expr element = context.facts.expr(context.x);
  context.facts.push(sarvik_typing::insert(have_leq_term(lower, std::move(bound_term), std::move(element))));
}

}  // namespace corvane::detection
