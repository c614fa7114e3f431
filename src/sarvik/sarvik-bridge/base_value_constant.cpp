// Literal values as constant entries of bridge rules.
#include "sarvik/sarvik-bridge/base_value_constant.h"

#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "support/overloaded.h"

namespace sarvik_bridge {

namespace {

template <class T>
QueryEntry constant_of(const sarvik::BaseValues& values, T value) {
  // Interning comes first, as for any value; an unregistered type faults
  // either way with the registry's "no entry found for key".
  const Value val = values.get<T>(std::move(value));
  return QueryEntry::constant(val, ColumnTy::base(values.get_ty<T>()));
}

}  // namespace

QueryEntry base_value_constant(BackendEGraph& egraph, const LiteralValue& literal) {
  const sarvik::BaseValues& values = egraph.database().base_values();
  return std::visit(corvane::Overloaded{
                        [&](std::int64_t v) { return constant_of(values, v); },
                        [&](sarvik::OrderedDouble v) { return constant_of(values, v); },
                        [&](const std::string& v) { return constant_of(values, sarvik::Boxed<std::string>(v)); },
                        [&](bool v) { return constant_of(values, v); },
                        [&](std::monostate) { return constant_of(values, sarvik::Unit{}); },
                    },
                    literal);
}

}  // namespace sarvik_bridge
