// BigIntSort: the sort "BigInt" of exact integers, interned. A value's term
// is the call (from-string "<decimal digits>").
#pragma once

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/big_number.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class FrontEndHost;

struct BigIntSort {
  static constexpr const char* kName = "BigInt";
  static constexpr const char* kDebugName = "BigIntSort";
  using ValueType = BigInt;
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag);
};

// The term (from-string "<digits of v>").
TermId big_int_term(const mpz_class& v, TermDag& termdag);

}  // namespace sarvik
