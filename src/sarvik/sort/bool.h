// BoolSort: the sort "bool", stored inline (false 0, true 1), with "not",
// "and", "or", "xor", "=>" and "guard".
#pragma once

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class FrontEndHost;

struct BoolSort {
  static constexpr const char* kName = "bool";
  static constexpr const char* kDebugName = "BoolSort";
  using ValueType = bool;
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues&, Value value, TermDag& termdag) {
    return termdag.lit(Literal::boolean(value.raw() != 0));
  }
};

}  // namespace sarvik
