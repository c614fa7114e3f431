// Whether two model values describe the same thing: field by field, source
// spans never taking part, and the texts that only decorate an item (the
// description and custom LaTeX of placeholders, decision variables and
// named expressions, the shape record of a simple constraint) left out.
// Expression trees compare structurally (corvane_ast/structural.h).
#pragma once

#include "corvane_model/category_label.h"
#include "corvane_model/constraint.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/named_expr.h"
#include "corvane_model/placeholder.h"
#include "corvane_model/problem.h"

namespace corvane::model {

// Name, sense, objective, the four namespace tables (by name, whatever the
// declaration order), the constraints of every name in order, description.
bool same_problem(const Problem& a, const Problem& b);
// Name, description and body (sense and sides, or domain and body).
bool same_constraint(const Constraint& a, const Constraint& b);
// Name, kind, shape or keys, and both bounds.
bool same_decision_variable(const DecisionVariable& a, const DecisionVariable& b);
// Name, representation and element data type.
bool same_placeholder(const Placeholder& a, const Placeholder& b);
// Name and definition.
bool same_named_expr(const NamedExpr& a, const NamedExpr& b);
// Name, description and custom LaTeX.
bool same_category_label(const CategoryLabel& a, const CategoryLabel& b);

}  // namespace corvane::model
