// The computations of the "Rational" sort's primitives over MachineRational.
// None of them wraps around: where the exact result (or, for + and -, the
// common denominator or a scaled numerator formed on the way) does not fit
// in 64 bits, or the operation is undefined there, the result is empty.
//
// They keep no state and allocate nothing, so the engine's worker threads
// may call them at once.
#pragma once

#include <cstdint>
#include <optional>

#include "sarvik/core-relations/base_values/machine_rational.h"

namespace sarvik::experimental {

using Rational = MachineRational;
using MaybeRational = std::optional<MachineRational>;

// + and -: over the least common denominator, formed before any
// cancellation, so they fail when it overflows even if the reduced result
// would fit.
MaybeRational rational_add(Rational x, Rational y);
MaybeRational rational_sub(Rational x, Rational y);
// Cross-cancelled first, so * fails exactly when the true product does not
// fit.
MaybeRational rational_mul(Rational x, Rational y);
// Empty for a zero divisor.
MaybeRational rational_div(Rational x, Rational y);
Rational rational_min(Rational x, Rational y);
Rational rational_max(Rational x, Rational y);
// Empty for a numerator of -2^63, whose negation has no 64-bit form.
MaybeRational rational_neg(Rational x);
MaybeRational rational_abs(Rational x);
// The integer below, above or nearest (halves away from zero), as k/1.
// These always fit: they are computed without the sums of numerator and
// denominator that could overflow next to the 64-bit limits.
Rational rational_floor(Rational x);
Rational rational_ceil(Rational x);
Rational rational_round(Rational x);
// numer/denom normalised; empty for a zero denominator and for a sign step
// that would negate -2^63.
MaybeRational rational_of(std::int64_t numer, std::int64_t denom);
std::int64_t rational_numer(Rational x);
std::int64_t rational_denom(Rational x);
// The double nearest to the exact quotient, ties to even.
double rational_to_f64(Rational x);
// x to the power of y truncated towards zero: 0 to a positive power is 0,
// 0 to a non-positive power and a negative truncated exponent are empty;
// an exponent strictly between -1 and 1 gives 1.
MaybeRational rational_pow(Rational x, Rational y);
// Defined at 1 alone (giving 0); empty elsewhere.
MaybeRational rational_log(Rational x);
// The exact square root; empty unless numerator and denominator are
// perfect squares and the value is positive.
MaybeRational rational_sqrt(Rational x);
// Defined at 1 alone (giving 1); empty elsewhere.
MaybeRational rational_cbrt(Rational x);
// Exact order, no rounding.
bool rational_lt(Rational x, Rational y);
bool rational_gt(Rational x, Rational y);
bool rational_le(Rational x, Rational y);
bool rational_ge(Rational x, Rational y);

}  // namespace sarvik::experimental
