// base_value_constant: a literal's plain value as a constant entry of a
// bridge rule, interned in the e-graph's base values and typed by its
// registered base type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "sarvik/numeric-id/ordered_double.h"
#include "sarvik/sarvik-bridge/query_entry.h"

namespace sarvik_bridge {

class BackendEGraph;

// What a literal of the engine language holds: i64, f64, a string, a bool
// or unit.
using LiteralValue = std::variant<std::int64_t, sarvik::OrderedDouble, std::string, bool, std::monostate>;

// Const with the interned value and Base of its type's id. Faults with "no
// entry found for key" when the type was never registered.
QueryEntry base_value_constant(BackendEGraph& egraph, const LiteralValue& literal);

}  // namespace sarvik_bridge
