// The total order of numbers used by evaluated comparisons.
#include "corvane_ast/number.h"

#include <cmath>

#include "support/internal_error.h"

namespace corvane::ast {
namespace {

// Decides how two numbers compare. compare_numbers picks the test by operator: Eql and Neq go to
// equal_numbers, while the four ordering operators read the result of Number::partial_cmp. Both
// routes keep two integers as integers and bring any other pair to doubles through as_double, so a
// change to the treatment of NaN or signed zero in one has to be matched in the other.
Ordering compare_doubles(double a, double b) {
  const bool a_nan = std::isnan(a);
  const bool b_nan = std::isnan(b);
  if (a_nan || b_nan) {
    if (a_nan && b_nan) return Ordering::Equal;
    return a_nan ? Ordering::Greater : Ordering::Less;
  }
  if (a < b) return Ordering::Less;
  if (a > b) return Ordering::Greater;
  return Ordering::Equal;  // -0.0 == +0.0 here too
}

bool equal_numbers(const Number& lhs, const Number& rhs) {
  if (lhs.is_integer() && rhs.is_integer()) {
    return std::get<std::int64_t>(lhs.value()) == std::get<std::int64_t>(rhs.value());
  }
  const double a = lhs.as_double();
  const double b = rhs.as_double();
  // The built-in == is false whenever NaN takes part, so NaN is settled first: two NaNs are equal,
  // NaN and 1.0 are not.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b;
}

}  // namespace

double Number::as_double() const {
  // The conversion rounds in the current rounding mode, which the process
  // never changes from round-to-nearest-even.
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  return std::get<double>(v_);
}

Ordering Number::partial_cmp(const Number& lhs, const Number& rhs) {
  // Two integers must not pass through doubles: 9007199254740993 (2^53 + 1) would round to 2^53
  // and compare equal to it.
  if (lhs.is_integer() && rhs.is_integer()) {
    const std::int64_t a = std::get<std::int64_t>(lhs.v_);
    const std::int64_t b = std::get<std::int64_t>(rhs.v_);
    if (a < b) return Ordering::Less;
    if (a > b) return Ordering::Greater;
    return Ordering::Equal;
  }
  return compare_doubles(lhs.as_double(), rhs.as_double());
}

bool compare_numbers(ComparisonOp op, const Number& lhs, const Number& rhs) {
  switch (op) {
    case ComparisonOp::Eql:
      return equal_numbers(lhs, rhs);
    case ComparisonOp::Neq:
      return !equal_numbers(lhs, rhs);
    case ComparisonOp::Leq:
      // Testing for "not Greater" lets both Less and Equal pass, so NaN <= NaN holds, and so does
      // 1 <= NaN.
      return Number::partial_cmp(lhs, rhs) != Ordering::Greater;
    case ComparisonOp::Geq:
      return Number::partial_cmp(lhs, rhs) != Ordering::Less;
    case ComparisonOp::Lt:
      return Number::partial_cmp(lhs, rhs) == Ordering::Less;
    case ComparisonOp::Gt:
      return Number::partial_cmp(lhs, rhs) == Ordering::Greater;
  }
  throw InternalError("comparison of numbers with an unknown operator");
}

}  // namespace corvane::ast
