// Number: a scalar of evaluated data, a signed 64-bit integer or a double,
// and the total order under which the evaluator decides comparisons of
// numbers. Integers compare exactly among themselves; against a double an
// integer is first rounded to the nearest double (ties to even). NaN stands
// above every other number and equals every NaN; -0.0 equals +0.0.
#pragma once

#include <concepts>
#include <cstdint>
#include <variant>

#include "corvane_ast/operators.h"
#include "support/result.h"

namespace corvane::ast {

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

struct RemainderByZero;  // number_arithmetic.h

class Number {
 public:
  // Variant order: integer, then float.
  using Variant = std::variant<std::int64_t, double>;

  template <std::signed_integral I>
  constexpr Number(I i) : v_(static_cast<std::int64_t>(i)) {}
  constexpr Number(double d) : v_(d) {}

  bool is_integer() const { return std::holds_alternative<std::int64_t>(v_); }
  const Variant& value() const { return v_; }
  // The value as a double: an integer rounds to the nearest, ties to even.
  double as_double() const;

  // Never "unordered"; see the file comment.
  static Ordering partial_cmp(const Number& lhs, const Number& rhs);

  // The numeric operators on constants (number_arithmetic.h).
  static Number apply_unary(Number operand, UnaryNumericOp op);
  static Result<Number, RemainderByZero> apply_binary(Number lhs, BinaryNumericOp op, Number rhs);

  // The larger and the smaller of two numbers: two integers give an integer,
  // anything else a float. A NaN operand makes the maximum NaN and is passed
  // over by the minimum; of equal operands the maximum returns the second
  // and the minimum the first (so max(+0.0, -0.0) is -0.0).
  static Number max(Number a, Number b);
  static Number min(Number a, Number b);

 private:
  Variant v_;
};

// Whether `lhs op rhs` holds under the order of Number::partial_cmp. Eql and
// Neq are decided by a direct equality test under the same rules.
bool compare_numbers(ComparisonOp op, const Number& lhs, const Number& rhs);

}  // namespace corvane::ast
