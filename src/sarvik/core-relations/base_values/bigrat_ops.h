// bigrat_ops: the exact rational computations of the big-rational sort, on
// canonical GMP rationals (lowest terms, positive denominator). Results
// keep the size bound of bigint_ops on numerator and denominator; "pow"
// refuses, before it computes, a result that the bound excludes. No value
// means no result.
#pragma once

#include <gmpxx.h>

#include <optional>

#include "sarvik/core-relations/base_values/bigint_ops.h"

namespace sarvik {

namespace bigrat_ops {

using Maybe = std::optional<mpq_class>;

// v when its numerator and denominator are within the bound.
Maybe bounded(mpq_class v);

Maybe add(const mpq_class& a, const mpq_class& b);
Maybe sub(const mpq_class& a, const mpq_class& b);
Maybe mul(const mpq_class& a, const mpq_class& b);
Maybe div(const mpq_class& a, const mpq_class& b);
mpq_class floor(const mpq_class& a);
mpq_class ceil(const mpq_class& a);
// Halves away from zero.
mpq_class round(const mpq_class& a);
// num/den in lowest terms; none for a zero denominator.
Maybe make(const mpz_class& num, const mpz_class& den);
// a^b for an integer b; none for a fractional b, 0^-n, an exponent past
// 64 bits on a base other than 0 and +-1, or a result past the bound.
Maybe pow(const mpq_class& a, const mpq_class& b);
// The exact square root of a positive rational whose numerator and
// denominator are squares.
Maybe sqrt(const mpq_class& a);
// Settled for 1 only (0 and 1); none for any other argument.
Maybe log(const mpq_class& a);
Maybe cbrt(const mpq_class& a);
// The nearest double, rounded once (nearest_double).
double to_double(const mpq_class& a);

}  // namespace bigrat_ops

}  // namespace sarvik
