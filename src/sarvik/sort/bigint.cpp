// The big-integer primitives, over bigint_ops.
#include "sarvik/sort/bigint.h"

#include "sarvik/core-relations/base_values/bigint_ops.h"
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

namespace bigint_sort_detail {

using Z = BigInt;
using Maybe = std::optional<Z>;

// Wraps the bigint_ops functions in typed functions and registers them under the language's
// operator names. A wrapper takes the mpz_class out of each BigInt, runs the operation and wraps
// the result; where an operation can yield nothing, lift passes that on as an empty optional.
// Terms take another path: reconstruct_leaf reads the stored value and big_int_term writes it as a
// from-string call.
Maybe lift(bigint_ops::Maybe v) {
  if (!v) return std::nullopt;
  return Z(std::move(*v));
}

// The cast selects mpz_class's constructor from long, which keeps every value where long has 64
// bits.
Z from_i64(std::int64_t a) { return Z(mpz_class(static_cast<long>(a))); }
Maybe add(Z a, Z b) { return lift(bigint_ops::add(a.value, b.value)); }
Maybe sub(Z a, Z b) { return lift(bigint_ops::sub(a.value, b.value)); }
Maybe mul(Z a, Z b) { return lift(bigint_ops::mul(a.value, b.value)); }
Maybe div(Z a, Z b) { return lift(bigint_ops::div(a.value, b.value)); }
Maybe rem(Z a, Z b) { return lift(bigint_ops::rem(a.value, b.value)); }
Z bit_and(Z a, Z b) { return Z(bigint_ops::bit_and(a.value, b.value)); }
Z bit_or(Z a, Z b) { return Z(bigint_ops::bit_or(a.value, b.value)); }
Z bit_xor(Z a, Z b) { return Z(bigint_ops::bit_xor(a.value, b.value)); }
// The shift count is an i64, not a BigInt, so the two arguments have different sorts.
Maybe shl(Z a, std::int64_t n) { return lift(bigint_ops::shl(a.value, n)); }
Maybe shr(Z a, std::int64_t n) { return lift(bigint_ops::shr(a.value, n)); }
Z bit_not(Z a) { return Z(bigint_ops::bit_not(a.value)); }
// The length is returned as a BigInt, the sort of the argument, not as an i64.
Z bits(Z a) { return Z(mpz_class(static_cast<unsigned long>(bigint_ops::bit_length(a.value)))); }
std::string to_string(Z a) { return bigint_ops::to_string(a.value); }
Maybe from_string(std::string text) { return lift(bigint_ops::from_string(text)); }

}  // namespace bigint_sort_detail

// The digits travel in a string literal, so v may be larger than an i64 can hold. BigRat terms are
// built from this too.
TermId big_int_term(const mpz_class& v, TermDag& termdag) {
  return termdag.app("from-string", {termdag.lit(Literal::string(bigint_ops::to_string(v)))});
}

TermId BigIntSort::reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag) {
  return big_int_term(base_values.unwrap<BigInt>(value).value, termdag);
}

// Only a name and a function are passed for a fixed primitive, so changing a wrapper's parameter
// types changes what the primitive accepts.
void BigIntSort::register_primitives(FrontEndHost& host) {
  namespace d = bigint_sort_detail;
  add_fixed_primitive(host, "bigint", &d::from_i64);
  add_fixed_primitive(host, "+", &d::add);
  add_fixed_primitive(host, "-", &d::sub);
  add_fixed_primitive(host, "*", &d::mul);
  add_fixed_primitive(host, "/", &d::div);
  add_fixed_primitive(host, "%", &d::rem);
  add_fixed_primitive(host, "&", &d::bit_and);
  add_fixed_primitive(host, "|", &d::bit_or);
  add_fixed_primitive(host, "^", &d::bit_xor);
  add_fixed_primitive(host, "<<", &d::shl);
  add_fixed_primitive(host, ">>", &d::shr);
  add_fixed_primitive(host, "not-Z", &d::bit_not);
  add_fixed_primitive(host, "bits", &d::bits);
  add_unit_comparisons<d::Z>(host);
  add_bool_comparisons<d::Z>(host);
  add_fixed_primitive(host, "min", &Comparisons<d::Z>::min);
  add_fixed_primitive(host, "max", &Comparisons<d::Z>::max);
  add_fixed_primitive(host, "to-string", &d::to_string);
  add_fixed_primitive(host, "from-string", &d::from_string);
}

}  // namespace sarvik
