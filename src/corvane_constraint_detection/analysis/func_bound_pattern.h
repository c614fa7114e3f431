// A decision-variable bound given as a function, as the query part of a
// bound rule: the lambda's body as a pattern over its parameters, and the
// facts that bind those parameters to the rule's index arguments.
#pragma once

#include <vector>

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_typing/checked_function.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::detection {

struct FuncBoundPattern {
  std::vector<sarvik::Fact> facts;
  sarvik::Expr body;
};

// The parameters become pattern variables of their own (fresh on every
// call, so two rules never share them). A single parameter is equated
// with the tuple of all arguments, a one-element tuple for one argument;
// a tuple parameter takes one argument per component, in order, and a
// nested tuple component is equated whole with its argument. A tuple of
// another length than `arguments` is an internal error: validated bounds
// take the variable's flat index tuple.
FuncBoundPattern func_bound_rule_pattern(const typing::LambdaExpression& bound,
                                         const std::vector<sarvik::Expr>& arguments,
                                         const sarvik_ast::ConversionEnv& env, ARecord& record);

}  // namespace corvane::detection
