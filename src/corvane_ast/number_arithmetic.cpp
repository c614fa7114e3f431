// The numeric operators on constant numbers: integer arithmetic wraps through
// unsigned 64-bit arithmetic, so no signed overflow is ever evaluated.
#include "corvane_ast/number_arithmetic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <variant>

#include "support/internal_error.h"

namespace corvane::ast {
namespace {

using I64 = std::int64_t;
using U64 = std::uint64_t;

// Evaluates unary and binary operators on constant numbers. Number::apply_unary and
// Number::apply_binary look at which alternative the operands hold: integers take the wrapping
// helpers where the result stays an integer, and everything else is computed on doubles by
// float_unary and float_binary. A binary operation stays on the integer path only when both
// operands are integers, and only that path can return RemainderByZero. No state is kept between
// calls; an operator value outside its enum ends in an InternalError.
I64 wrap(U64 u) { return static_cast<I64>(u); }  // modular since C++20
I64 wrapping_neg(I64 i) { return wrap(U64{0} - static_cast<U64>(i)); }
I64 wrapping_add(I64 a, I64 b) { return wrap(static_cast<U64>(a) + static_cast<U64>(b)); }
I64 wrapping_sub(I64 a, I64 b) { return wrap(static_cast<U64>(a) - static_cast<U64>(b)); }
I64 wrapping_mul(I64 a, I64 b) { return wrap(static_cast<U64>(a) * static_cast<U64>(b)); }

// Repeated squaring with wrapping products; any base to the power 0 is 1.
I64 wrapping_pow(I64 base, U64 exponent) {
  // The loop consumes the exponent bit by bit, low bit first. For 3 to the power 5 (binary 101),
  // result becomes 3, b goes through 9 to 81, and the last bit gives 3 * 81 = 243. The unsigned
  // type lets the products wrap, including the final squaring, whose value is not used.
  U64 result = 1;
  U64 b = static_cast<U64>(base);
  while (exponent != 0) {
    if (exponent & 1) result *= b;
    b *= b;
    exponent >>= 1;
  }
  return wrap(result);
}

// Works on the sign bit alone, so +0.0 becomes -0.0, which the subtraction 0.0 - d would not give,
// and a NaN keeps its payload.
double flip_sign(double d) { return std::bit_cast<double>(std::bit_cast<U64>(d) ^ (U64{1} << 63)); }
double clear_sign(double d) { return std::bit_cast<double>(std::bit_cast<U64>(d) & ~(U64{1} << 63)); }

double float_unary(UnaryNumericOp op, double x) {
  switch (op) {
    case UnaryNumericOp::Neg: return flip_sign(x);
    case UnaryNumericOp::Abs: return clear_sign(x);
    case UnaryNumericOp::Sqrt: return std::sqrt(x);
    case UnaryNumericOp::Sin: return std::sin(x);
    case UnaryNumericOp::Cos: return std::cos(x);
    case UnaryNumericOp::Tan: return std::tan(x);
    case UnaryNumericOp::Asin: return std::asin(x);
    case UnaryNumericOp::Acos: return std::acos(x);
    case UnaryNumericOp::Atan: return std::atan(x);
    case UnaryNumericOp::Sinh: return std::sinh(x);
    case UnaryNumericOp::Cosh: return std::cosh(x);
    case UnaryNumericOp::Tanh: return std::tanh(x);
    case UnaryNumericOp::Asinh: return std::asinh(x);
    case UnaryNumericOp::Acosh: return std::acosh(x);
    // This formula rather than std::atanh: +-1 give the infinities, |x| > 1 NaN.
    case UnaryNumericOp::Atanh: return 0.5 * std::log1p(2.0 * x / (1.0 - x));
    case UnaryNumericOp::Exp: return std::exp(x);
    case UnaryNumericOp::Ln: return std::log(x);
    case UnaryNumericOp::Log10: return std::log10(x);
    case UnaryNumericOp::Log2: return std::log2(x);
    case UnaryNumericOp::Ceil: return std::ceil(x);
    case UnaryNumericOp::Floor: return std::floor(x);
  }
  throw InternalError("unknown unary numeric operator");
}

// Min passes over a NaN operand; of two equal operands the left one wins.
double float_min(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}

// Max yields NaN when either operand is NaN; of two equal operands the right
// one wins.
double float_max(double a, double b) {
  if (std::isnan(a)) return a;
  if (std::isnan(b)) return b;
  return a > b ? a : b;
}

Number float_binary(BinaryNumericOp op, double a, double b) {
  switch (op) {
    case BinaryNumericOp::Add: return a + b;
    case BinaryNumericOp::Sub: return a - b;
    case BinaryNumericOp::Mul: return a * b;
    case BinaryNumericOp::Div: return a / b;
    // fmod takes the sign of the dividend, as the integer % does; a zero divisor gives NaN here
    // rather than an error.
    case BinaryNumericOp::Rem: return std::fmod(a, b);
    case BinaryNumericOp::Pow: return std::pow(a, b);
    case BinaryNumericOp::Min: return float_min(a, b);
    case BinaryNumericOp::Max: return float_max(a, b);
  }
  throw InternalError("unknown binary numeric operator");
}

Result<Number, RemainderByZero> integer_binary(BinaryNumericOp op, I64 a, I64 b) {
  switch (op) {
    case BinaryNumericOp::Add: return Number(wrapping_add(a, b));
    case BinaryNumericOp::Sub: return Number(wrapping_sub(a, b));
    case BinaryNumericOp::Mul: return Number(wrapping_mul(a, b));
    // Division of integers gives a float even when it comes out even: 6 / 3 is 2.0 and 7 / 2 is
    // 3.5. A zero divisor therefore needs no check: 1 / 0 is infinity and 0 / 0 is NaN.
    case BinaryNumericOp::Div: return Number(static_cast<double>(a) / static_cast<double>(b));
    case BinaryNumericOp::Rem:
      // Has to come before the % below, since an integer remainder by zero is undefined in C++.
      if (b == 0) return err(RemainderByZero{std::to_string(a)});
      // The truncated quotient of INT64_MIN by -1 overflows; its remainder is 0.
      if (b == -1) return Number(I64{0});
      // The result follows the sign of the dividend: -7 % 3 is -1.
      return Number(a % b);
    case BinaryNumericOp::Pow:
      // Exponents from 0 to 4294967295 give a wrapped integer, so 2 to the power 64 is 0. A
      // negative or larger exponent falls through to std::pow and gives a float: 2 to the power -1
      // is 0.5.
      if (b >= 0 && b <= I64{0xFFFFFFFF}) return Number(wrapping_pow(a, static_cast<U64>(b)));
      return Number(std::pow(static_cast<double>(a), static_cast<double>(b)));
    case BinaryNumericOp::Min: return Number(b < a ? b : a);
    case BinaryNumericOp::Max: return Number(a > b ? a : b);
  }
  throw InternalError("unknown binary numeric operator");
}

}  // namespace

std::int64_t saturating_double_to_int(double d) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  // 2^63 is exact as a double; every double below it and at or above -2^63
  // converts without overflow.
  constexpr double kTwo63 = 9223372036854775808.0;
  // INT64_MAX itself has no exact double, so the bound is 2^63 with >=. The lower bound uses a
  // strict < because -2^63 is exactly INT64_MIN and converts as it is.
  if (d >= kTwo63) return std::numeric_limits<I64>::max();
  if (d < -kTwo63) return std::numeric_limits<I64>::min();
  return static_cast<I64>(d);
}

Number Number::apply_unary(Number operand, UnaryNumericOp op) {
  if (const auto* i = std::get_if<I64>(&operand.v_)) {
    switch (op) {
      case UnaryNumericOp::Neg: return Number(wrapping_neg(*i));
      // INT64_MIN has no positive counterpart, so its negation wraps and the absolute value stays
      // INT64_MIN.
      case UnaryNumericOp::Abs: return Number(*i < 0 ? wrapping_neg(*i) : *i);
      case UnaryNumericOp::Ceil:
      // An integer is already whole; returning it untouched avoids the rounding that a trip
      // through double would bring above 2^53.
      case UnaryNumericOp::Floor: return operand;
      default: return Number(float_unary(op, static_cast<double>(*i)));
    }
  }
  const double x = std::get<double>(operand.v_);
  // Ceil and Floor turn a float into an integer Number: the ceiling of 2.3 is the integer 3, not
  // 3.0. Infinities saturate and NaN becomes 0.
  if (op == UnaryNumericOp::Ceil || op == UnaryNumericOp::Floor)
    return Number(saturating_double_to_int(float_unary(op, x)));
  return Number(float_unary(op, x));
}

Number Number::max(Number a, Number b) {
  if (a.is_integer() && b.is_integer()) return Number(std::max(std::get<I64>(a.v_), std::get<I64>(b.v_)));
  const double x = a.as_double();
  const double y = b.as_double();
  if (std::isnan(y)) return Number(y);
  if (std::isnan(x)) return Number(x);
  return Number(x > y ? x : y);
}

Number Number::min(Number a, Number b) {
  if (a.is_integer() && b.is_integer()) return Number(std::min(std::get<I64>(a.v_), std::get<I64>(b.v_)));
  const double x = a.as_double();
  const double y = b.as_double();
  // When both operands are NaN this returns x, itself NaN; otherwise the operand that is a number
  // wins.
  if (std::isnan(y)) return Number(x);
  if (std::isnan(x)) return Number(y);
  return Number(x > y ? y : x);
}

Result<Number, RemainderByZero> Number::apply_binary(Number lhs, BinaryNumericOp op, Number rhs) {
  if (lhs.is_integer() && rhs.is_integer()) return integer_binary(op, std::get<I64>(lhs.v_), std::get<I64>(rhs.v_));
  // One float operand is enough to come here, so the minimum of the integer 3 and 3.5 is the float
  // 3.0.
  return float_binary(op, lhs.as_double(), rhs.as_double());
}

}  // namespace corvane::ast
