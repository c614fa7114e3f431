// The Rational primitives are the computations of rational_ops; only the
// result forms the templates cannot store directly (a predicate's unit,
// a plain double) are adapted here.
#include "sarvik-experimental/rational_sort.h"

#include "sarvik-experimental/rational_ops.h"
#include "sarvik/numeric-id/ordered_double.h"
#include "sarvik/sort/base_sort.h"

namespace sarvik::experimental {

namespace rational_sort_detail {

using MaybeUnit = std::optional<Unit>;

// Truth is carried by presence: a true comparison gives Unit and a false one an empty optional, so
// 1/2 < 1/3 yields no value at all rather than a value meaning false.
MaybeUnit holds(bool b) { return b ? MaybeUnit(Unit{}) : std::nullopt; }
MaybeUnit less(Rational x, Rational y) { return holds(rational_lt(x, y)); }
MaybeUnit greater(Rational x, Rational y) { return holds(rational_gt(x, y)); }
MaybeUnit less_eq(Rational x, Rational y) { return holds(rational_le(x, y)); }
MaybeUnit greater_eq(Rational x, Rational y) { return holds(rational_ge(x, y)); }
OrderedDouble to_f64(Rational x) { return OrderedDouble(rational_to_f64(x)); }

}  // namespace rational_sort_detail

void RationalSort::register_primitives(FrontEndHost& host) {
  using namespace rational_sort_detail;
  // Only a name and a function pointer are passed, so argument and result types come from the
  // pointer's type; changing a signature in rational_ops changes the primitive as well.
  add_fixed_primitive(host, "+", &rational_add);
  // Takes two arguments; negation of a single rational is the separate primitive neg.
  add_fixed_primitive(host, "-", &rational_sub);
  add_fixed_primitive(host, "*", &rational_mul);
  add_fixed_primitive(host, "/", &rational_div);
  add_fixed_primitive(host, "min", &rational_min);
  add_fixed_primitive(host, "max", &rational_max);
  add_fixed_primitive(host, "neg", &rational_neg);
  add_fixed_primitive(host, "abs", &rational_abs);
  add_fixed_primitive(host, "floor", &rational_floor);
  add_fixed_primitive(host, "ceil", &rational_ceil);
  add_fixed_primitive(host, "round", &rational_round);
  // This name must match the one reconstruct_leaf writes, or an extracted rational could not be
  // evaluated again.
  add_fixed_primitive(host, "rational", &rational_of);
  add_fixed_primitive(host, "numer", &rational_numer);
  add_fixed_primitive(host, "denom", &rational_denom);
  add_fixed_primitive(host, "to-f64", &to_f64);
  add_fixed_primitive(host, "pow", &rational_pow);
  add_fixed_primitive(host, "log", &rational_log);
  add_fixed_primitive(host, "sqrt", &rational_sqrt);
  add_fixed_primitive(host, "cbrt", &rational_cbrt);
  // The comparisons go through the adapters above, because rational_lt and its siblings return a
  // plain bool.
  add_fixed_primitive(host, "<", &less);
  add_fixed_primitive(host, ">", &greater);
  add_fixed_primitive(host, "<=", &less_eq);
  add_fixed_primitive(host, ">=", &greater_eq);
}

// Builds a call over two integer literals: one half becomes (rational 1 2) and the integer three
// (rational 3 1), so the denominator is written even when it is 1.
TermId RationalSort::reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
  const MachineRational x = base_values.unwrap<MachineRational>(value);
  const TermId numer = termdag.lit(Literal::integer(x.numer()));
  const TermId denom = termdag.lit(Literal::integer(x.denom()));
  return termdag.app("rational", {numer, denom});
}

SortPtr make_rational_sort() { return make_base_sort<RationalSort>(); }

}  // namespace sarvik::experimental
