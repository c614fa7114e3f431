// Exact integer computations with the size bound.
#include "sarvik/core-relations/base_values/bigint_ops.h"

namespace sarvik {

namespace bigint_ops {

std::uint64_t bit_length(const mpz_class& v) { return sgn(v) == 0 ? 0 : mpz_sizeinbase(v.get_mpz_t(), 2); }

// The sign plays no part: the largest magnitude let through is 2^kMaxBigNumberBits - 1.
Maybe bounded(mpz_class v) {
  if (bit_length(v) > kMaxBigNumberBits) return std::nullopt;
  return v;
}

// Checked only after computing: a sum or difference is at most one bit longer than its longer
// operand, so it costs little even when refused.
Maybe add(const mpz_class& a, const mpz_class& b) { return bounded(a + b); }
Maybe sub(const mpz_class& a, const mpz_class& b) { return bounded(a - b); }

Maybe mul(const mpz_class& a, const mpz_class& b) {
  // Zero has to leave first: lengths are unsigned, so for 0 * 0 the sum 0 + 0 - 1 below would wrap
  // to a huge count and refuse a valid product.
  if (sgn(a) == 0 || sgn(b) == 0) return mpz_class(0);
  // The product has at least bits(a) + bits(b) - 1 bits.
  if (bit_length(a) + bit_length(b) - 1 > kMaxBigNumberBits) return std::nullopt;
  // The test above uses the shorter of two possible lengths: 2 * 2 = 4 has 3 bits, 3 * 3 = 9 has
  // 4. A product one bit too long can pass it and is caught here.
  return bounded(a * b);
}

// Needs no bound check, since a quotient is never longer than a. -7 / 2 gives -3, and rem gives
// the matching -1.
Maybe div(const mpz_class& a, const mpz_class& b) {
  if (sgn(b) == 0) return std::nullopt;
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}

Maybe rem(const mpz_class& a, const mpz_class& b) {
  if (sgn(b) == 0) return std::nullopt;
  mpz_class r;
  mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}

mpz_class bit_and(const mpz_class& a, const mpz_class& b) {
  mpz_class r;
  mpz_and(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
mpz_class bit_or(const mpz_class& a, const mpz_class& b) {
  mpz_class r;
  mpz_ior(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
mpz_class bit_xor(const mpz_class& a, const mpz_class& b) {
  mpz_class r;
  mpz_xor(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
// Equals -a - 1, so 0 gives -1, and 3 (2 bits) gives -4 (3 bits).
mpz_class bit_not(const mpz_class& a) {
  mpz_class r;
  mpz_com(r.get_mpz_t(), a.get_mpz_t());
  return r;
}

Maybe shl(const mpz_class& a, std::int64_t n) {
  if (n < 0) return std::nullopt;
  if (sgn(a) == 0) return mpz_class(0);
  // A shift adds exactly n bits (3 << 2 = 12, 2 + 2 = 4 bits), so for an operand within the bound
  // this test settles the length before any allocation.
  if (static_cast<std::uint64_t>(n) > kMaxBigNumberBits - bit_length(a)) return std::nullopt;
  mpz_class r;
  mpz_mul_2exp(r.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
  return r;
}

Maybe shr(const mpz_class& a, std::int64_t n) {
  if (n < 0) return std::nullopt;
  // Every bit shifted out: what is left is the sign.
  if (static_cast<std::uint64_t>(n) >= bit_length(a)) return mpz_class(sgn(a) < 0 ? -1 : 0);
  mpz_class r;
  // Rounds down rather than toward zero: -5 >> 1 is -3. This agrees with the early return, where a
  // negative number ends at -1.
  mpz_fdiv_q_2exp(r.get_mpz_t(), a.get_mpz_t(), static_cast<mp_bitcnt_t>(n));
  return r;
}

std::string to_string(const mpz_class& a) { return a.get_str(10); }

Maybe from_string(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '+' && text[1] != '+') {
    text.remove_prefix(1);
  }
  // Catches a lone "-", emptied above. A lone "+" is not stripped and fails in the loop, as does
  // the second sign of "-+5" or "+-5".
  if (text.empty() || text.front() == '_') return std::nullopt;
  std::string digits;
  for (char c : text) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros add nothing and count nothing towards the bound.
    if (digits.empty() && c == '0') continue;
    digits += c;
  }
  // Only zeros were read, as in "000" or "-0"; GMP would reject the empty string.
  if (digits.empty()) return mpz_class(0);
  // d significant digits are at least 10^(d-1): more than
  // (d-1) * log2(10) bits, decided before GMP reads them.
  if (static_cast<double>(digits.size() - 1) * 3.3219280948873623 > static_cast<double>(kMaxBigNumberBits)) {
    return std::nullopt;
  }
  mpz_class v;
  if (mpz_set_str(v.get_mpz_t(), digits.c_str(), 10) != 0) return std::nullopt;
  if (negative) v = -v;
  // The estimate above is a lower bound, so a number slightly too long is still refused here.
  return bounded(std::move(v));
}

}  // namespace bigint_ops

}  // namespace sarvik
