// The operator vocabulary of the overloaded expression nodes. Each operator
// is held in its node as a located value, so it keeps its own call site.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "corvane_ast/src_span.h"

namespace corvane::ast {

enum class UnaryNumericOp : std::uint8_t {
  Neg, Abs, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh,
  Asinh, Acosh, Atanh, Exp, Ln, Log10, Log2, Ceil, Floor,
};
inline constexpr std::array<std::string_view, 21> kUnaryNumericOpNames = {
    "Neg", "Abs", "Sqrt", "Sin", "Cos", "Tan", "Asin", "Acos", "Atan", "Sinh", "Cosh",
    "Tanh", "Asinh", "Acosh", "Atanh", "Exp", "Ln", "Log10", "Log2", "Ceil", "Floor"};

enum class UnaryLogicalOp : std::uint8_t { Not };
inline constexpr std::array<std::string_view, 1> kUnaryLogicalOpNames = {"Not"};

enum class BinaryLogicalOp : std::uint8_t { And, Or, Xor, Diff };
inline constexpr std::array<std::string_view, 4> kBinaryLogicalOpNames = {"And", "Or", "Xor", "Diff"};

enum class BinaryNumericOp : std::uint8_t { Add, Sub, Mul, Div, Rem, Pow, Min, Max };
inline constexpr std::array<std::string_view, 8> kBinaryNumericOpNames = {
    "Add", "Sub", "Mul", "Div", "Rem", "Pow", "Min", "Max"};

enum class ComparisonOp : std::uint8_t { Eql, Neq, Leq, Geq, Lt, Gt };
inline constexpr std::array<std::string_view, 6> kComparisonOpNames = {"Eql", "Neq", "Leq", "Geq", "Lt", "Gt"};

enum class OverloadedFoldOp : std::uint8_t { Sum, Prod, Min, Max };
inline constexpr std::array<std::string_view, 4> kOverloadedFoldOpNames = {"Sum", "Prod", "Min", "Max"};

enum class DictOpKind : std::uint8_t { Keys, Values, Items };
inline constexpr std::array<std::string_view, 3> kDictOpKindNames = {"Keys", "Values", "Items"};

// The only operator with a payload: `LenAt` carries the located axis.
struct ShapeOp {
  enum class Kind : std::uint8_t { Shape, LenAt };
  Kind kind = Kind::Shape;
  Located<std::uint64_t> axis;  // meaningful for LenAt only

  static ShapeOp shape() { return ShapeOp{}; }
  static ShapeOp len_at(Located<std::uint64_t> axis) { return ShapeOp{Kind::LenAt, axis}; }
  friend bool operator==(const ShapeOp& a, const ShapeOp& b) {
    return a.kind == b.kind && (a.kind == Kind::Shape || a.axis.inner == b.axis.inner);
  }
};

}  // namespace corvane::ast
