// nearest_double: the double nearest to an exact quotient, rounded once
// (ties to even), with subnormals, signed zeros and the infinities past the
// largest finite double. GMP's own conversions truncate, so every exact
// rational's "to-f64" goes through here. A zero denominator is an internal
// error: canonical rationals never have one.
#pragma once

#include <gmpxx.h>

#include <cstdint>

namespace sarvik {

// num/den. A negative quotient too small for the least subnormal is -0.0;
// 0/den is 0.0. Works in 128-bit integers, allocating nothing.
double nearest_double(std::int64_t num, std::int64_t den);

// The same for operands of any size.
double nearest_double(const mpz_class& num, const mpz_class& den);

}  // namespace sarvik
