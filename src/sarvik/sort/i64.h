// I64Sort: the sort "i64" of 64-bit integers, 0 to 2^31 - 1 inline and the
// others interned, with 26 primitives: overflow-checked arithmetic,
// bitwise operations and shifts, both comparison forms, "min", "max",
// "abs", "log2", "to-string" and "count-matches".
#pragma once

#include <cstdint>

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

class FrontEndHost;

struct I64Sort {
  static constexpr const char* kName = "i64";
  static constexpr const char* kDebugName = "I64Sort";
  using ValueType = std::int64_t;
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
    return termdag.lit(Literal::integer(base_values.unwrap<std::int64_t>(value)));
  }
};

}  // namespace sarvik
