// Exact rational computations with the size bound.
#include "sarvik/core-relations/base_values/bigrat_ops.h"

#include "sarvik/core-relations/base_values/nearest_double.h"

namespace sarvik {

namespace bigrat_ops {

namespace {

// d must not be zero; floor and ceil pass the positive denominator of a canonical rational.
mpz_class truncated_quotient(const mpz_class& n, const mpz_class& d) {
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  return q;
}

// Whether b^e may have more bits than allowed, by the lower bound
// (bits(b) - 1) * e + 1 of its length.
bool power_too_long(const mpz_class& b, std::uint64_t e) {
  // b must not be zero, or the unsigned subtraction wraps; pow returns early for a zero base. A
  // step of 0 means b is 1 or -1, whose powers stay one bit long. Dividing the bound avoids
  // overflow in step * e: for b = 4 the step is 2, and e may reach 8388607.
  const std::uint64_t step = bigint_ops::bit_length(b) - 1;
  return step != 0 && e > (kMaxBigNumberBits - 1) / step;
}

}  // namespace

Maybe bounded(mpq_class v) {
  if (bigint_ops::bit_length(v.get_num()) > kMaxBigNumberBits ||
      bigint_ops::bit_length(v.get_den()) > kMaxBigNumberBits) {
    return std::nullopt;
  }
  return v;
}

Maybe add(const mpq_class& a, const mpq_class& b) { return bounded(a + b); }
Maybe sub(const mpq_class& a, const mpq_class& b) { return bounded(a - b); }
Maybe mul(const mpq_class& a, const mpq_class& b) { return bounded(a * b); }
Maybe div(const mpq_class& a, const mpq_class& b) {
  if (sgn(b) == 0) return std::nullopt;
  return bounded(a / b);
}

mpq_class floor(const mpq_class& a) {
  // Truncation already rounds a positive quotient down. A negative numerator is first lowered by d
  // - 1: -7/2 becomes -8 / 2 = -4, while -6/1 stays -6.
  const mpz_class& n = a.get_num();
  const mpz_class& d = a.get_den();
  return mpq_class(sgn(n) < 0 ? truncated_quotient(n - d + 1, d) : truncated_quotient(n, d));
}

mpq_class ceil(const mpq_class& a) {
  // Mirror image of floor: 7/2 becomes 8 / 2 = 4, and -7/2 truncates to -3.
  const mpz_class& n = a.get_num();
  const mpz_class& d = a.get_den();
  return mpq_class(sgn(n) < 0 ? truncated_quotient(n, d) : truncated_quotient(n + d - 1, d));
}

mpq_class round(const mpq_class& a) {
  const mpz_class t = truncated_quotient(a.get_num(), a.get_den());
  // The distance to the truncated value is below 1, so one step away from zero is enough: -5/2
  // truncates to -2, leaves 1/2 and gives -3.
  const mpq_class fraction = abs(a - mpq_class(t));
  if (fraction < mpq_class(1, 2)) return mpq_class(t);
  return mpq_class(sgn(a) >= 0 ? mpz_class(t + 1) : mpz_class(t - 1));
}

Maybe make(const mpz_class& num, const mpz_class& den) {
  if (sgn(den) == 0) return std::nullopt;
  mpq_class r(num, den);
  // GMP's rational arithmetic and comparison expect canonical operands: 2/-4 becomes -1/2.
  r.canonicalize();
  return r;
}

Maybe pow(const mpq_class& a, const mpq_class& b) {
  // In lowest terms, a denominator of 1 is exactly the mark of an integer.
  if (b.get_den() != 1) return std::nullopt;
  const int b_sign = sgn(b);
  if (sgn(a) == 0) {
    if (b_sign < 0) return std::nullopt;
    // 0^0 is 1.
    return mpq_class(b_sign == 0 ? 1 : 0);
  }
  if (b_sign == 0) return mpq_class(1);
  const mpz_class exponent = abs(b.get_num());
  if (!mpz_fits_slong_p(exponent.get_mpz_t())) return std::nullopt;
  const std::uint64_t e = mpz_get_ui(exponent.get_mpz_t());
  // Bases 1 and -1: only the exponent's parity matters.
  if (abs(a) == 1) return mpq_class(sgn(a) < 0 && (e & 1) != 0 ? -1 : 1);
  // A negative exponent inverts the base: (2/3)^-2 is computed as (3/2)^2 = 9/4. The base is
  // nonzero by now, so 1 / a is defined.
  const mpq_class base = b_sign < 0 ? mpq_class(1 / a) : a;
  if (power_too_long(base.get_num(), e) || power_too_long(base.get_den(), e)) return std::nullopt;
  mpz_class num;
  mpz_class den;
  mpz_pow_ui(num.get_mpz_t(), base.get_num().get_mpz_t(), e);
  mpz_pow_ui(den.get_mpz_t(), base.get_den().get_mpz_t(), e);
  // Powers of coprime numbers stay coprime and the denominator stays positive, so there is nothing
  // to canonicalize. The bound is checked again because the earlier test used a lower bound.
  return bounded(mpq_class(num, den));
}

Maybe sqrt(const mpq_class& a) {
  if (sgn(a) <= 0) return std::nullopt;
  const mpz_class r = ::sqrt(a.get_num());
  const mpz_class s = ::sqrt(a.get_den());
  // GMP's integer root truncates, so squaring it back exposes a non-square: 8 gives 2, and 4 != 8.
  // Testing the parts separately is enough because they are coprime.
  if (r * r != a.get_num() || s * s != a.get_den()) return std::nullopt;
  return mpq_class(r, s);
}

Maybe log(const mpq_class& a) {
  if (a != 1) return std::nullopt;
  return mpq_class(0);
}

Maybe cbrt(const mpq_class& a) {
  // Even an exact cube such as 8 gives no value.
  if (a != 1) return std::nullopt;
  return mpq_class(1);
}

double to_double(const mpq_class& a) { return nearest_double(a.get_num(), a.get_den()); }

}  // namespace bigrat_ops

}  // namespace sarvik
