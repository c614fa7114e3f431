// UnitSort: the sort "Unit" of checks that only succeed or fail. Its one
// value is the Value 0; it has no primitives of its own.
#pragma once

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class FrontEndHost;

struct UnitSort {
  static constexpr const char* kName = "Unit";
  static constexpr const char* kDebugName = "UnitSort";
  using ValueType = Unit;
  static void register_primitives(FrontEndHost&) {}
  static TermId reconstruct_leaf(const BaseValues&, Value, TermDag& termdag) { return termdag.lit(Literal::unit()); }
};

}  // namespace sarvik
