// The built-in base sorts in engine order.
#include "sarvik/sort/base_sort.h"

#include "sarvik/sort/bigint.h"
#include "sarvik/sort/bigrat.h"
#include "sarvik/sort/bool.h"
#include "sarvik/sort/f64.h"
#include "sarvik/sort/i64.h"
#include "sarvik/sort/string.h"
#include "sarvik/sort/unit.h"

namespace sarvik {

// Makes a new handle for each built-in sort on every call. BigRatSort has to come after
// BigIntSort, because its primitives numer, denom and bigrat use BigInt values.
std::vector<SortPtr> builtin_base_sorts() {
  return {make_base_sort<UnitSort>(), make_base_sort<StringSort>(), make_base_sort<BoolSort>(),
          make_base_sort<I64Sort>(),  make_base_sort<F64Sort>(),    make_base_sort<BigIntSort>(),
          make_base_sort<BigRatSort>()};
}

}  // namespace sarvik
