// Function bounds as rule patterns.
#include "corvane_constraint_detection/analysis/func_bound_pattern.h"

#include <string>
#include <utility>
#include <variant>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "support/internal_error.h"

namespace corvane::detection {

namespace {

using sarvik_ast::AnalysisUniverse;
using BoundExpr = sarvik_ast::CVExpr<AnalysisUniverse>;

// The parameters' variables, depth first, in component order. Lambda
// patterns are shallow (a validated bound is flat), so recursion is safe.
void collect_parameters(const sarvik_ast::SetPattern& p, sarvik_conversion::PatternVariables& out) {
  // A pattern is either one variable or a list of child patterns. The early return is what makes
  // the std::get below valid, since only the list is left. The pattern (i, (j, k)) enters i, j, k
  // into the table.
  if (const auto* v = std::get_if<sarvik_ast::Variable>(&p.v)) {
    out.insert(*v);
    return;
  }
  for (const sarvik_ast::SetPattern& child : std::get<std::vector<sarvik_ast::SetPattern>>(p.v)) {
    collect_parameters(child, out);
  }
}

sarvik::Expr parameter_pattern(const sarvik_ast::SetPattern& p, const sarvik_conversion::PatternVariables& table) {
  return sarvik_conversion::to_pattern(sarvik_ast::set_pattern_to_cvexpr<AnalysisUniverse>(p), table);
}

}  // namespace

FuncBoundPattern func_bound_rule_pattern(const typing::LambdaExpression& bound,
                                         const std::vector<sarvik::Expr>& arguments,
                                         const sarvik_ast::ConversionEnv& env, ARecord& record) {
  // Binding yields the pattern and the environment inside it. The body must be converted in that
  // inner environment, so that its uses of a parameter become the variables collected from the
  // pattern.
  const sarvik_ast::BoundSetPattern parameters = sarvik_ast::bind_set_pattern(env, bound.pattern().inner);
  sarvik_conversion::PatternVariables table;
  // The table has to be filled before the body is turned into a pattern, because to_pattern opens
  // the variables it finds there.
  collect_parameters(parameters.pattern, table);
  const BoundExpr body = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(bound.body(), parameters.inner, &record);
  FuncBoundPattern out{{}, sarvik_conversion::to_pattern(body, table)};
  const auto* components = std::get_if<std::vector<sarvik_ast::SetPattern>>(&parameters.pattern.v);
  if (components == nullptr) {
    out.facts.push_back(
        sarvik_typing::eq(parameter_pattern(parameters.pattern, table), sarvik_conversion::tuple_pattern(arguments)));
    return out;
  }
  // Checked before the loop, which runs over the arguments and indexes the components with the
  // same j.
  if (components->size() != arguments.size()) {
    throw InternalError("a function bound over " + std::to_string(components->size()) +
                        " parameters for a variable of " + std::to_string(arguments.size()) + " indices");
  }
  // For parameters (i, j) and arguments [?i_0, ?i_1] the facts are (= i ?i_0) and (= j ?i_1).
  for (std::size_t j = 0; j < arguments.size(); ++j) {
    out.facts.push_back(sarvik_typing::eq(parameter_pattern((*components)[j], table), arguments[j]));
  }
  return out;
}

}  // namespace corvane::detection
