// Correctly rounded quotients. Both paths divide the magnitudes after a
// shift that leaves a quotient of 54 or 55 bits, keep whether the division
// left a remainder (the sticky bit), and round that quotient once.
#include "sarvik/core-relations/base_values/nearest_double.h"

#include <bit>
#include <cmath>

#include "support/internal_error.h"

namespace sarvik {

namespace nearest_double_detail {

// The quotient's significant bits.
constexpr long kQuotientBits = 54;
// The least exponent of a normal double's leading bit, and the weight of
// the least subnormal's bit.
constexpr long kMinNormalExponent = -1022;
constexpr long kLeastBitExponent = -1074;

// q * 2^-shift, plus a positive fraction below 2^-shift when `sticky`,
// rounded to a double: 53 bits for a normal result, fewer for a
// subnormal, ties to even.
double round_quotient(std::uint64_t q, bool sticky, long shift, bool negative) {
  const long length = 64 - std::countl_zero(q);
  const long top = length - 1 - shift;
  const long keep = top >= kMinNormalExponent ? 53 : top - kLeastBitExponent + 1;
  const long drop = length - keep;
  std::uint64_t m = 0;
  // drop > length: the value is below half the least subnormal.
  if (drop <= length) {
    m = q >> drop;
    const std::uint64_t rest = q & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (sticky || (m & 1) != 0))) ++m;
  }
  // Exact unless past the largest finite double, which gives infinity.
  const double magnitude = std::ldexp(static_cast<double>(m), static_cast<int>(drop - shift));
  return negative ? -magnitude : magnitude;
}

long bit_length(unsigned __int128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

long bit_length(const mpz_class& v) { return sgn(v) == 0 ? 0 : static_cast<long>(mpz_sizeinbase(v.get_mpz_t(), 2)); }

}  // namespace nearest_double_detail

double nearest_double(std::int64_t num, std::int64_t den) {
  using namespace nearest_double_detail;
  if (den == 0) throw corvane::InternalError("nearest_double of a zero denominator");
  if (num == 0) return 0.0;
  const bool negative = (num < 0) != (den < 0);
  const unsigned __int128 a = magnitude(num);
  const unsigned __int128 b = magnitude(den);
  // The shifted dividend has at most 54 + 64 bits.
  const long shift = kQuotientBits - (bit_length(a) - bit_length(b));
  const unsigned __int128 n = shift >= 0 ? a << shift : a;
  const unsigned __int128 d = shift >= 0 ? b : b << -shift;
  return round_quotient(static_cast<std::uint64_t>(n / d), n % d != 0, shift, negative);
}

double nearest_double(const mpz_class& num, const mpz_class& den) {
  using namespace nearest_double_detail;
  if (sgn(den) == 0) throw corvane::InternalError("nearest_double of a zero denominator");
  if (sgn(num) == 0) return 0.0;
  const bool negative = sgn(num) != sgn(den);
  const mpz_class a = abs(num);
  const mpz_class b = abs(den);
  // The quotient lies in [2^(e-1), 2^(e+1)).
  const long e = bit_length(a) - bit_length(b);
  if (e - 1 > 1023) return negative ? -HUGE_VAL : HUGE_VAL;
  if (e < kLeastBitExponent - 1) return negative ? -0.0 : 0.0;
  const long shift = kQuotientBits - e;
  mpz_class n = a;
  mpz_class d = b;
  if (shift >= 0) {
    mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  } else {
    mpz_mul_2exp(d.get_mpz_t(), d.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
  }
  mpz_class q;
  mpz_class r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  return round_quotient(mpz_get_ui(q.get_mpz_t()), sgn(r) != 0, shift, negative);
}

}  // namespace sarvik
