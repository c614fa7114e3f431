// bigint_ops: the exact integer computations of the big-integer sort, on
// GMP integers. No result has more than kMaxBigNumberBits bits: GMP
// aborts the process when an allocation fails, so a result that a lower
// bound from the operands already puts past the bound ("<<", "*", a long
// "from-string") is refused before any arithmetic, and any other result is
// checked once computed. The bitwise operations never grow a number by
// more than one bit and are not bounded. No value means no result.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarvik {

inline constexpr std::uint64_t kMaxBigNumberBits = std::uint64_t{1} << 24;

namespace bigint_ops {

using Maybe = std::optional<mpz_class>;

// The bits of |v|; 0 for zero (GMP's own count says 1).
std::uint64_t bit_length(const mpz_class& v);
// v when within the bound.
Maybe bounded(mpz_class v);

Maybe add(const mpz_class& a, const mpz_class& b);
Maybe sub(const mpz_class& a, const mpz_class& b);
Maybe mul(const mpz_class& a, const mpz_class& b);
// Truncated toward zero; the remainder has the sign of a.
Maybe div(const mpz_class& a, const mpz_class& b);
Maybe rem(const mpz_class& a, const mpz_class& b);
// Two's complement with infinite sign extension.
mpz_class bit_and(const mpz_class& a, const mpz_class& b);
mpz_class bit_or(const mpz_class& a, const mpz_class& b);
mpz_class bit_xor(const mpz_class& a, const mpz_class& b);
mpz_class bit_not(const mpz_class& a);
// a * 2^n; none for a negative n.
Maybe shl(const mpz_class& a, std::int64_t n);
// floor(a / 2^n); none for a negative n.
Maybe shr(const mpz_class& a, std::int64_t n);
// Decimal, a minus sign for negatives, "0" for zero.
std::string to_string(const mpz_class& a);
// An optional "-" or a single "+", then digits and underscores, the first
// a digit; underscores are skipped. Anything else (white space, a second
// sign, letters) is no value: GMP's own reader skips white space.
Maybe from_string(std::string_view text);

}  // namespace bigint_ops

}  // namespace sarvik
