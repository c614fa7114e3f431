// Model records handed back to Python: stored bounds and element types as
// user-phase values, and declarations used where an expression is expected
// as the free variables that name them.
#pragma once

#include <variant>
#include <vector>

#include "corvane_ast/phase.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/placeholder.h"

namespace corvane::model {

// A decision variable's stored bound as an expression value with the
// stored span; the bound's form does not show.
ast::UserExpr bound_into_expression(const DecisionVarBound& bound);

// The Python-facing element type of a placeholder: a scalar kind (a
// DataType value), the upper-bound expression of a natural range, a
// category-label set, or a list of element types.
struct DtypeValue {
  std::variant<ast::ScalarKind, ast::UserExpr, Symbol, std::vector<DtypeValue>> v;
};
DtypeValue dtype_into_python_value(const PlaceholderDtype& dtype);

// An FVar naming the decision variable, default metadata, located at the
// variable's declaration span (not the caller's).
ast::UserExpr decision_var_to_expression(const DecisionVariable& var, ast::SrcSpan declared_at);

// An FVar naming the placeholder, located at its declaration span. A scalar
// (array form, ndim 0) of a natural range or of Natural elements carries the
// set style of kind Natural with no element; every other placeholder no set
// style. The placeholder's own custom LaTeX is not copied.
ast::UserExpr placeholder_to_expression(const Placeholder& placeholder, ast::SrcSpan declared_at);

}  // namespace corvane::model
