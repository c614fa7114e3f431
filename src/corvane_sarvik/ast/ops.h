// The operator vocabularies of the e-graph nodes: MathBinOp, the operator
// of a two-operand `Bin` node, and MathPrimOp, the primitive function of a
// `Call` node. The values and their order are fixed (the order is the
// order of comparison); the conversions from the expression tree's
// operators map by name, never by position.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/operators.h"

namespace corvane::ast {
class DebugOut;
}

namespace corvane::sarvik_ast {

enum class MathBinOp : std::uint8_t {
  Add, Sub, Mul, Div, Rem, Pow, Max, Min, And, Or, Xor, Diff, Eql, Neq, Lt, Leq, Gt, Geq,
};
inline constexpr int kMathBinOpCount = 18;

enum class MathPrimOp : std::uint8_t {
  Shape, LenAt, Sum, Prod, Roll, Rows, Indices, Max, Min,
  Neg, Abs, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh, Asinh, Acosh, Atanh, Exp, Ln, Log10,
  Log2, Ceil, Floor,
  Not, IterCategoryLabels, CategoryLabelCount, Set, Unique, Enumerate, NDEnumerate, Map, FlatMap, Filter,
  GenArray, GenDict, Range, DictKeys, DictValues, DictItems,
};
inline constexpr int kMathPrimOpCount = 46;

// The value's own name ("Add", "LenAt"); the engine constructor is "B" or
// "P" followed by it.
std::string_view name_of(MathBinOp op);
std::string_view name_of(MathPrimOp op);

MathBinOp bin_op_of(ast::BinaryNumericOp op);
MathBinOp bin_op_of(ast::BinaryLogicalOp op);
MathBinOp bin_op_of(ast::ComparisonOp op);
// The unary numeric functions keep the expression tree's order from Neg.
MathPrimOp prim_op_of(ast::UnaryNumericOp op);
// Sum, Prod, Min, Max of a tensor fold that names axes.
MathPrimOp prim_op_of(ast::OverloadedFoldOp op);
MathPrimOp prim_op_of(ast::DictOpKind op);

void write_debug(ast::DebugOut& o, MathBinOp op);
void write_debug(ast::DebugOut& o, MathPrimOp op);

}  // namespace corvane::sarvik_ast
