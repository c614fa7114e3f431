// F64Sort: the sort "f64" of totally ordered doubles (every NaN one value
// above +inf, -0.0 one value with 0.0), always interned, with 17
// primitives: arithmetic, "%" and "^" of the C library, "neg", "abs", the
// unit comparisons, "min", "max", "to-f64", "to-i64" and "to-string".
#pragma once

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/numeric-id/ordered_double.h"

namespace sarvik {

class FrontEndHost;

struct F64Sort {
  static constexpr const char* kName = "f64";
  static constexpr const char* kDebugName = "F64Sort";
  using ValueType = OrderedDouble;
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
    return termdag.lit(Literal::floating(base_values.unwrap<OrderedDouble>(value).value()));
  }
};

// a truncated toward zero, saturating at the ends of the range; NaN is 0.
// The range is tested before the conversion, which is undefined outside it.
std::int64_t saturating_to_i64(double a);

}  // namespace sarvik
