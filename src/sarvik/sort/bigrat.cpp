// The big-rational sort's term form.
#include "sarvik/sort/bigrat.h"

#include "sarvik/sort/bigint.h"
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

TermId BigRatSort::reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
  const BigRat r = base_values.unwrap<BigRat>(value);
  const TermId num = big_int_term(r.value.get_num(), termdag);
  const TermId den = big_int_term(r.value.get_den(), termdag);
  return termdag.app("bigrat", {num, den});
}

void BigRatSort::register_primitives(FrontEndHost&) {}

}  // namespace sarvik
