// Builders of placeholder and decision-variable records and a typing
// context of declared parameters, for the tests of declarations, item
// types and key types.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_model/decision_variable.h"
#include "corvane_model/model_error.h"
#include "corvane_model/placeholder.h"
#include "corvane_typing/tests/collection_fixtures.h"

namespace corvane::model::decl_testing {

using namespace corvane::typing::testing;
using typing::type_of;
using typing::TypingContext;
using typing::testing::lit;

inline Symbol sym(const char* s) { return Symbol::intern(s); }
inline StaticNaturalExpression nat_expr(const char* name, SrcSpan s = {}) {
  return StaticNaturalExpression::trusted(var(name, nat(), s));
}

inline Placeholder array_placeholder(const char* name, std::uint64_t ndim,
                                     std::optional<std::vector<PlaceholderShapeEntry>> shape, PlaceholderDtype dtype,
                                     bool jagged = false) {
  PlaceholderRepr::Array a;
  a.ndim = Located<std::uint64_t>(ndim);
  if (shape) a.shape = Located<std::vector<PlaceholderShapeEntry>>(std::move(*shape));
  a.jagged = jagged;
  return Placeholder{sym(name), PlaceholderRepr{std::move(a)}, std::move(dtype), std::nullopt, std::nullopt};
}

inline Placeholder dict_placeholder(const char* name, PlaceholderRepr repr, PlaceholderDtype dtype) {
  return Placeholder{sym(name), std::move(repr), std::move(dtype), std::nullopt, std::nullopt};
}

inline DecisionVarBound scalar_bound(double v) { return DecisionVarBound{StaticFloatExpression::trusted(float_lit(v))}; }

inline DecisionVariable variable(const char* name, DecisionVarKind kind, DecisionVarRepr repr) {
  return DecisionVariable{sym(name), std::move(repr), kind, scalar_bound(0), scalar_bound(1), std::nullopt, std::nullopt};
}
inline DecisionVarRepr array_repr(std::vector<StaticNaturalExpression> dims) {
  return DecisionVarRepr{DecisionVarRepr::Array{ShapeSpec(std::move(dims))}};
}

// Declared parameters: naturals N and M, floats f and g, the one-axis float
// array u1, the arrays a2 (N x M floats) and b2 (2 x 3 floats), the total
// dictionaries D (keys below N) and DD (tuple keys), the partial dictionary
// P, the decision variable x, sets (S of naturals below N, SF of floats, SS
// of sets, SP of pairs), tuples (pair, mixed), the natural vector nv and
// the text s.
inline TypingContext declared_context() {
  return context(
      {{"N", nat()},
       {"M", nat()},
       {"f", flt()},
       {"g", flt()},
       {"u1", tensor(std::vector<DimensionSpec>{any_dim()}, flt())},
       {"a2", tensor(std::vector<DimensionSpec>{dim("N"), dim("M")}, flt())},
       {"i2", tensor(std::vector<DimensionSpec>{any_dim(), any_dim()}, int_())},
       {"D", tdict(rng(var("N", nat())), flt())},
       {"P", pdict(str(), flt())},
       {"x", dyn(ScalarKind::Float)},
       {"S", set(rng(var("N", nat())))},
       {"SF", set(flt())},
       {"SS", set(set(nat()))},
       {"SP", set(tup({rng(var("N", nat())), rng(var("M", nat()))}))},
       {"pair", tup({nat(), nat()})},
       {"mixed", tup({nat(), flt()})},
       {"nv", tensor(std::vector<DimensionSpec>{dim("N")}, nat())},
       {"s", str()}},
      {"C"});
}

template <class T>
ModelErrorWithStack model_failure(Result<T, ModelErrorWithStack> r) {
  if (r.ok()) throw std::runtime_error("expected a model error, but the operation succeeded");
  return std::move(r).error();
}
template <class T>
T model_success(Result<T, ModelErrorWithStack> r) {
  if (!r.ok()) throw std::runtime_error("model operation failed: " + r.error().error.message());
  return std::move(r).value();
}

}  // namespace corvane::model::decl_testing
