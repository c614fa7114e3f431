// BigRatSort: the sort "BigRat" of exact rationals in lowest terms with a
// positive denominator, interned. A value's term is the call
// (bigrat (from-string "<numerator>") (from-string "<denominator>")).
#pragma once

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class FrontEndHost;

struct BigRatSort {
  static constexpr const char* kName = "BigRat";
  static constexpr const char* kDebugName = "BigRatSort";
  using ValueType = BigRat;
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag);
};

}  // namespace sarvik
