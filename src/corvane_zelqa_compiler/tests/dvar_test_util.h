// Small builders shared by the decision-variable tests: subscripts,
// uniform bounds, literal key names and shapes.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/key_spec.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "support/symbol.h"

namespace corvane::compiler::testing_dvars {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline BoundValue uniform(double x) { return BoundValue{bound_value::Uniform{ast::Number(x)}}; }
inline Subscript sub(std::vector<SubscriptElement> e) { return Subscript(std::move(e)); }
inline SubscriptElement Ik(std::int64_t i) { return SubscriptElement::integer(i); }
inline SubscriptElement Sk(std::string s) { return SubscriptElement::string(std::move(s)); }
inline DecisionVarDomain shape(std::vector<std::uint64_t> dims) { return DecisionVarDomain::shape(std::move(dims)); }

// A literal key component over these names.
inline model::key::Literal names(std::vector<std::string> texts) {
  model::key::Literal l;
  for (const auto& t : texts) l.variants.insert(Symbol::intern(t));
  return l;
}

}  // namespace corvane::compiler::testing_dvars
