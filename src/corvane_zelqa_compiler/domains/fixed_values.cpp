// Lookup of fixed values by subscript and their check against a domain.
#include "corvane_zelqa_compiler/domains/fixed_values.h"

#include "support/overloaded.h"

namespace corvane::compiler {

namespace {
// The entries of a fixed-value map as a debug map, in their order.
struct MapDebug {
  const FixedValueMap& values;
};
void write_debug(ast::DebugOut& o, const MapDebug& m) {
  auto b = o.map();
  for (const auto& [k, v] : m.values) b.entry(k, v);
  b.finish();
}
}  // namespace

std::optional<double> FixedValue::lookup(const Subscript& s) const {
  if (const auto* scalar = std::get_if<fixed_value::Scalar>(&v)) {
    if (s.size() != 0) return std::nullopt;
    return scalar->value;
  }
  const auto& values = std::get<fixed_value::Dict>(v).values;
  auto it = values.find(s);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void write_debug(ast::DebugOut& o, const FixedValue& f) {
  std::visit(Overloaded{
                 [&](const fixed_value::Scalar& s) { ast::write_tuple(o, "Scalar", s.value); },
                 [&](const fixed_value::Dict& d) { ast::write_tuple(o, "Dict", MapDebug{d.values}); },
             },
             f.v);
}

std::optional<FixedValueMismatch> check_fixed_value(const DecisionVarDomain& domain, const FixedValue& fixed) {
  const auto* shape = std::get_if<decision_var_domain::Shape>(&domain.v);
  const bool scalar_variable = shape != nullptr && shape->dims.empty();
  if (const auto* s = std::get_if<fixed_value::Scalar>(&fixed.v)) {
    if (scalar_variable) return std::nullopt;
    return fixed_value_mismatch::ScalarForIndexed{s->value};
  }
  for (const auto& [subscript, value] : std::get<fixed_value::Dict>(fixed.v).values) {
    if (domain.contains(subscript)) continue;
    if (subscript.size() == 0) return fixed_value_mismatch::ScalarForIndexed{value};
    if (scalar_variable) return fixed_value_mismatch::SubscriptedForScalar{value, subscript};
    return fixed_value_mismatch::OutOfDomain{value, subscript};
  }
  return std::nullopt;
}

}  // namespace corvane::compiler
