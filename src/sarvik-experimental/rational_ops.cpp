// The machine rational's checked computations. Products that must be
// checked use the compiler's overflow builtins; comparisons and roundings
// work in 128 bits.
#include "sarvik-experimental/rational_ops.h"

#include <limits>
#include <numeric>

#include "sarvik/core-relations/base_values/nearest_double.h"

namespace sarvik::experimental {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::uint64_t unsigned_abs(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// gcd(|a|, |b|), with gcd(0, n) = |n|; at least 1 unless both are 0.
std::uint64_t gcd_abs(std::int64_t a, std::int64_t b) { return std::gcd(unsigned_abs(a), unsigned_abs(b)); }

// a / g for a divisor g of a; exact, and in range since |a / g| <= |a|
// (-2^63 / 1 stays -2^63).
std::int64_t divide_exact(std::int64_t a, std::uint64_t g) {
  return static_cast<std::int64_t>(static_cast<__int128>(a) / static_cast<__int128>(g));
}

std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// Negative, zero or positive as x is below, at or above y.
int compare(Rational x, Rational y) {
  __int128 left = static_cast<__int128>(x.numer()) * y.denom();
  __int128 right = static_cast<__int128>(y.numer()) * x.denom();
  return left < right ? -1 : left > right ? 1 : 0;
}

MaybeRational add_or_sub(Rational x, Rational y, bool subtract) {
  const std::int64_t a = x.numer();
  const std::int64_t b = x.denom();
  const std::int64_t c = y.numer();
  const std::int64_t d = y.denom();
  const std::uint64_t g = std::gcd(static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(d));
  auto lcd = checked_mul(divide_exact(b, g), d);
  if (!lcd) return std::nullopt;
  auto left = checked_mul(*lcd / b, a);
  auto right = checked_mul(*lcd / d, c);
  if (!left || !right) return std::nullopt;
  std::int64_t sum = 0;
  bool overflow = subtract ? __builtin_sub_overflow(*left, *right, &sum) : __builtin_add_overflow(*left, *right, &sum);
  if (overflow) return std::nullopt;
  return Rational::normalise(sum, *lcd);
}

// The truncated quotient and remainder of x's numerator by its denominator.
struct Truncated {
  std::int64_t quotient;
  std::int64_t remainder;
};
Truncated truncate(Rational x) {
  // b >= 1, so only -2^63 / 1 could overflow, and b = 1 never gets here.
  if (x.denom() == 1) return {x.numer(), 0};
  return {x.numer() / x.denom(), x.numer() % x.denom()};
}

// floor(sqrt(v)) for v >= 0.
std::uint64_t integer_sqrt(std::uint64_t v) {
  std::uint64_t root = static_cast<std::uint64_t>(__builtin_sqrt(static_cast<double>(v)));
  // The double estimate is within a few units; step it onto the exact root.
  while (root > 0 && static_cast<unsigned __int128>(root) * root > v) --root;
  while (static_cast<unsigned __int128>(root + 1) * (root + 1) <= v) ++root;
  return root;
}

}  // namespace

MaybeRational rational_add(Rational x, Rational y) { return add_or_sub(x, y, false); }

MaybeRational rational_sub(Rational x, Rational y) { return add_or_sub(x, y, true); }

MaybeRational rational_mul(Rational x, Rational y) {
  const std::uint64_t g1 = gcd_abs(x.numer(), y.denom());
  const std::uint64_t g2 = gcd_abs(x.denom(), y.numer());
  auto n = checked_mul(divide_exact(x.numer(), g1), divide_exact(y.numer(), g2));
  auto m = checked_mul(divide_exact(x.denom(), g2), divide_exact(y.denom(), g1));
  if (!n || !m) return std::nullopt;
  return Rational::normalise(*n, *m);
}

MaybeRational rational_div(Rational x, Rational y) {
  const std::int64_t a = x.numer();
  const std::int64_t b = x.denom();
  const std::int64_t c = y.numer();
  const std::int64_t d = y.denom();
  if (c == 0) return std::nullopt;
  if (b == d) return Rational::normalise(a, c);
  if (a == c) return Rational::normalise(d, b);
  const std::uint64_t g1 = gcd_abs(a, c);
  const std::uint64_t g2 = gcd_abs(b, d);
  auto m = checked_mul(divide_exact(b, g2), divide_exact(c, g1));
  auto n = checked_mul(divide_exact(a, g1), divide_exact(d, g2));
  if (!n || !m) return std::nullopt;
  // A negative divisor moves its sign to the numerator; normalise refuses
  // the step when that would negate -2^63.
  return Rational::normalise(*n, *m);
}

Rational rational_min(Rational x, Rational y) { return compare(x, y) <= 0 ? x : y; }

Rational rational_max(Rational x, Rational y) { return compare(x, y) >= 0 ? x : y; }

MaybeRational rational_neg(Rational x) {
  if (x.numer() == kMin) return std::nullopt;
  return Rational::normalise(-x.numer(), x.denom());
}

MaybeRational rational_abs(Rational x) {
  if (x.numer() >= 0) return x;
  return rational_neg(x);
}

Rational rational_floor(Rational x) {
  Truncated t = truncate(x);
  return Rational::integer(t.remainder < 0 ? t.quotient - 1 : t.quotient);
}

Rational rational_ceil(Rational x) {
  Truncated t = truncate(x);
  return Rational::integer(t.remainder > 0 ? t.quotient + 1 : t.quotient);
}

Rational rational_round(Rational x) {
  Truncated t = truncate(x);
  // |fraction| >= 1/2, in 128 bits since 2|r| may pass 2^63.
  if (2 * static_cast<__int128>(unsigned_abs(t.remainder)) < x.denom()) return Rational::integer(t.quotient);
  return Rational::integer(x.numer() >= 0 ? t.quotient + 1 : t.quotient - 1);
}

MaybeRational rational_of(std::int64_t numer, std::int64_t denom) { return Rational::normalise(numer, denom); }

std::int64_t rational_numer(Rational x) { return x.numer(); }

std::int64_t rational_denom(Rational x) { return x.denom(); }

double rational_to_f64(Rational x) {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  if (unsigned_abs(x.numer()) <= kExact && static_cast<std::uint64_t>(x.denom()) <= kExact) {
    // Both parts are exact doubles, and IEEE division rounds once.
    return static_cast<double>(x.numer()) / static_cast<double>(x.denom());
  }
  return nearest_double(x.numer(), x.denom());
}

MaybeRational rational_pow(Rational x, Rational y) {
  if (x.numer() == 0) {
    if (y.numer() > 0) return Rational();
    return std::nullopt;
  }
  if (y.numer() == 0) return Rational::integer(1);
  const std::int64_t k = truncate(y).quotient;
  if (k < 0) return std::nullopt;
  if (k == 0) return Rational::integer(1);
  // From the highest bit down, so every partial power is x^j for a prefix
  // j of k's bits: none has a larger numerator or denominator than x^k, and
  // the power fails exactly when x^k does not fit.
  Rational result = Rational::integer(1);
  for (int bit = 63 - __builtin_clzll(static_cast<std::uint64_t>(k)); bit >= 0; --bit) {
    auto squared = rational_mul(result, result);
    if (!squared) return std::nullopt;
    result = *squared;
    if ((static_cast<std::uint64_t>(k) >> bit) & 1) {
      auto times = rational_mul(result, x);
      if (!times) return std::nullopt;
      result = *times;
    }
  }
  return result;
}

MaybeRational rational_log(Rational x) {
  if (x != Rational::integer(1)) return std::nullopt;
  return Rational();
}

MaybeRational rational_sqrt(Rational x) {
  if (x.numer() <= 0) return std::nullopt;
  const std::uint64_t n = static_cast<std::uint64_t>(x.numer());
  const std::uint64_t d = static_cast<std::uint64_t>(x.denom());
  const std::uint64_t s = integer_sqrt(n);
  const std::uint64_t t = integer_sqrt(d);
  if (s * s != n || t * t != d) return std::nullopt;
  return Rational::normalise(static_cast<std::int64_t>(s), static_cast<std::int64_t>(t));
}

MaybeRational rational_cbrt(Rational x) {
  if (x != Rational::integer(1)) return std::nullopt;
  return x;
}

bool rational_lt(Rational x, Rational y) { return compare(x, y) < 0; }

bool rational_gt(Rational x, Rational y) { return compare(x, y) > 0; }

bool rational_le(Rational x, Rational y) { return compare(x, y) <= 0; }

bool rational_ge(Rational x, Rational y) { return compare(x, y) >= 0; }

}  // namespace sarvik::experimental
