// The five comparison primitives every e-graph registers: "!=",
// "bool-!=", "value-eq", "ordering-min" and "ordering-max". They compare
// two values of one sort by their 32-bit ids, as unsigned numbers.
#pragma once

#include "sarvik/front_end/front_end_host.h"
#include "sarvik/sort.h"

namespace sarvik {

// In the order above; "!=" and "value-eq" give `unit`, "bool-!=" gives
// `boolean`; "!=" and "bool-!=" come with a validator.
void register_comparison_primitives(FrontEndHost& host, const SortPtr& unit, const SortPtr& boolean);

}  // namespace sarvik
