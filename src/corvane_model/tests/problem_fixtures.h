// Problems with a few declared items, and readers of model results, for the
// tests of constraints, problems and objectives.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "corvane_model/problem.h"
#include "corvane_model/static_expressions.h"
#include "corvane_typing/tests/collection_fixtures.h"

namespace corvane::model::testing {

using namespace corvane::typing::testing;
// The model layer has names of its own for some of these.
using typing::comparison;
using typing::range_nat;
using typing::type_of;
using typing::testing::lit;

// A scalar decision variable of `kind` with the bounds 0 and 10.
inline DecisionVariable scalar_var(const char* name, DecisionVarKind kind = DecisionVarKind::Continuous) {
  return DecisionVariable{Symbol::intern(name),
                          DecisionVarRepr{DecisionVarRepr::Array{ShapeSpec{}}},
                          kind,
                          DecisionVarBound{StaticFloatExpression::trusted(float_lit(0.0))},
                          DecisionVarBound{StaticFloatExpression::trusted(float_lit(10.0))},
                          std::nullopt,
                          std::nullopt};
}

// A decision variable over the shape [N] (N a natural placeholder).
inline DecisionVariable vector_var(const char* name) {
  DecisionVariable v = scalar_var(name);
  v.repr = DecisionVarRepr{DecisionVarRepr::Array{
      ShapeSpec(std::vector<StaticNaturalExpression>{StaticNaturalExpression::trusted(var("N", nat()))})}};
  return v;
}

inline Placeholder scalar_placeholder(const char* name, ScalarKind kind) {
  return Placeholder{Symbol::intern(name),
                     PlaceholderRepr{PlaceholderRepr::Array{Located<std::uint64_t>(0), std::nullopt, false}},
                     PlaceholderDtype::scalar(kind), std::nullopt, std::nullopt};
}

// A two-axis jagged array of floats.
inline Placeholder jagged_placeholder(const char* name) {
  return Placeholder{Symbol::intern(name),
                     PlaceholderRepr{PlaceholderRepr::Array{Located<std::uint64_t>(2), std::nullopt, true}},
                     PlaceholderDtype::scalar(ScalarKind::Float), std::nullopt, std::nullopt};
}

template <class T>
T ok_value(Result<T, ModelErrorWithStack> r) {
  if (!r.ok()) throw std::runtime_error("model operation failed: " + r.error().error.message());
  return std::move(r).value();
}

inline void must(Result<Unit, NamespaceErrorWithStack> r) {
  if (!r.ok()) throw std::runtime_error("declaration failed: " + r.error().error.message());
}

// Problem "p" with the natural placeholder N, the jagged J, the scalar
// continuous variables x, y, z, the vector v over [N] and the category
// label C.
inline Problem sample_problem() {
  Problem p = Problem::create("p", ProblemSense::Minimize, std::nullopt);
  must(p.namespace_.insert_placeholder(Located<Placeholder>(scalar_placeholder("N", ScalarKind::Natural))));
  must(p.namespace_.insert_placeholder(Located<Placeholder>(jagged_placeholder("J"))));
  for (const char* n : {"x", "y", "z"}) must(p.namespace_.insert_decision_var(Located<DecisionVariable>(scalar_var(n))));
  must(p.namespace_.insert_decision_var(Located<DecisionVariable>(vector_var("v"))));
  must(p.namespace_.insert_category_label(CategoryLabel{Symbol::intern("C"), std::nullopt, std::nullopt}));
  return p;
}

// x <= 1 and friends, in the user phase.
inline LExpr u_cmp(ComparisonOp op, LExpr l, LExpr r) { return u_compare(op, std::move(l), std::move(r)); }
inline LExpr u_le(LExpr l, LExpr r) { return u_cmp(ComparisonOp::Leq, std::move(l), std::move(r)); }
inline LExpr u_add(LExpr l, LExpr r) { return u_arith(BinaryNumericOp::Add, std::move(l), std::move(r)); }

inline Constraint single(const Problem& p, const char* name, LExpr expression,
                         std::optional<std::string> description = std::nullopt) {
  return ok_value(p.single_constraint(name, expression, std::move(description)));
}

inline Constraint family(const Problem& p, const char* name, LExpr domain, LExpr body) {
  auto r = p.constraint_family(name, domain, body, std::nullopt);
  if (!r.ok()) throw std::runtime_error("family failed: " + r.error().error.message());
  return std::move(r).value();
}

// x + x + ... + x, typed, `n` additions deep (left-deep, as a Python loop
// builds it).
inline LExpr typed_chain(int n) {
  LExpr e = var("x", dyn(ScalarKind::Float));
  for (int i = 0; i < n; ++i) e = bin_op(BinaryNumericOp::Add, std::move(e), var("x", dyn(ScalarKind::Float)));
  return e;
}

inline std::string debug_of(const Problem& p) { return ast::debug(p); }

}  // namespace corvane::model::testing
