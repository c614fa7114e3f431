// FixedValue: the values `fixed_variables` gives one decision variable (a
// number for a variable without subscripts, or numbers by subscript), their
// lookup by subscript and their check against the variable's domain.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include <tsl/ordered_map.h>

#include "corvane_ast/debug.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "support/symbol.h"

namespace corvane::compiler {

// Subscripts in the order the caller gave them.
using FixedValueMap = tsl::ordered_map<Subscript, double, SubscriptHash>;

namespace fixed_value {
struct Scalar {
  double value = 0;
};
struct Dict {
  FixedValueMap values;
};
}  // namespace fixed_value

struct FixedValue {
  std::variant<fixed_value::Scalar, fixed_value::Dict> v;

  static FixedValue scalar(double value) { return {fixed_value::Scalar{value}}; }
  static FixedValue dict(FixedValueMap values) { return {fixed_value::Dict{std::move(values)}}; }

  // The value fixed at a subscript: a scalar matches only the empty
  // subscript, a dictionary an equal subscript (same element kinds, equal
  // integers, byte-equal texts).
  std::optional<double> lookup(const Subscript& s) const;
};

// Scalar(1.5); Dict({Subscript([Integer(1)]): 2.5}).
void write_debug(ast::DebugOut& o, const FixedValue& f);

// Why a fixed value does not fit its variable's domain; the caller turns it
// into the compiler's error of the same name.
namespace fixed_value_mismatch {
// A number for a variable with subscripts, or a dictionary entry under
// the empty subscript for such a variable.
struct ScalarForIndexed {
  double value = 0;
};
// A dictionary entry with a subscript for a variable without subscripts.
struct SubscriptedForScalar {
  double value = 0;
  Subscript subscript;
};
// A dictionary entry whose subscript is not in the domain.
struct OutOfDomain {
  double value = 0;
  Subscript subscript;
};
}  // namespace fixed_value_mismatch

using FixedValueMismatch = std::variant<fixed_value_mismatch::ScalarForIndexed,
                                        fixed_value_mismatch::SubscriptedForScalar, fixed_value_mismatch::OutOfDomain>;

// Nothing when every fixed subscript names an element of the domain (an
// empty dictionary fixes nothing and fits any domain); else the first
// mismatch in the dictionary's order.
std::optional<FixedValueMismatch> check_fixed_value(const DecisionVarDomain& domain, const FixedValue& fixed);

}  // namespace corvane::compiler
