// The two shapes in which the LaTeX renderer and constraint detection read
// a constraint: one comparison of two scalars, or a family of such
// comparisons over an explicit index set. Comparisons of whole sets,
// arrays or dictionaries become families over their elements, indices or
// keys, with lambdas over fresh bound variables; the stored constraint is
// not changed.
#pragma once

#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_model/constraint.h"

namespace corvane::model {

// A comparison of two scalar sides, each checked as a float.
struct NormalizedSimple {
  ast::Located<ConstraintSense> sense;
  ast::LExpr left;
  ast::LExpr right;
};

struct NormalizedConstraint {
  std::variant<NormalizedSimple, ComparisonFamily> v;

  const NormalizedSimple* simple() const { return std::get_if<NormalizedSimple>(&v); }
  const ComparisonFamily* family() const { return std::get_if<ComparisonFamily>(&v); }
};

// A family comes back as it is; a single comparison by the case of its
// shape. The synthesised nodes are typed, carry empty metadata and no
// span, except the operator, which keeps the sense's span. Element
// variables are named "x" (sets), "i" or i, j, k, l, m, n cycling (array
// axes; dictionary key leaves, depth first). A check that fails is an
// internal error naming its case and step: the constraint's constructors
// establish every type it relies on. This is Constraint::normalize.

}  // namespace corvane::model
