// The names of the operator vocabularies and the mappings from the
// expression tree's operators, by name.
#include "corvane_sarvik/ast/ops.h"

#include <array>

#include "corvane_ast/debug.h"

namespace corvane::sarvik_ast {
namespace {

// Gives the e-graph operator enums their text names and converts the expression tree's operators
// into them. The two name tables are indexed by enumerator value, so their order must follow the
// enums in the header exactly; name_of reads them and write_debug prints through name_of. The
// conversions are switches that match enumerators by name, except the one for unary numeric
// functions, which works by offset.
constexpr std::array<std::string_view, kMathBinOpCount> kBinOpNames = {
    "Add", "Sub", "Mul", "Div", "Rem", "Pow", "Max", "Min", "And",
    "Or",  "Xor", "Diff", "Eql", "Neq", "Lt", "Leq", "Gt", "Geq"};

// A missing name still compiles: std::array fills the tail with empty views and the names after
// the gap shift by one. A surplus name does not compile.
constexpr std::array<std::string_view, kMathPrimOpCount> kPrimOpNames = {
    "Shape", "LenAt", "Sum", "Prod", "Roll", "Rows", "Indices", "Max", "Min",
    "Neg", "Abs", "Sqrt", "Sin", "Cos", "Tan", "Asin", "Acos", "Atan", "Sinh", "Cosh", "Tanh", "Asinh", "Acosh",
    "Atanh", "Exp", "Ln", "Log10", "Log2", "Ceil", "Floor",
    "Not", "IterCategoryLabels", "CategoryLabelCount", "Set", "Unique", "Enumerate", "NDEnumerate", "Map",
    "FlatMap", "Filter", "GenArray", "GenDict", "Range", "DictKeys", "DictValues", "DictItems"};

}  // namespace

// The index is unchecked, so op must be a declared enumerator. Pow has value 5 and reads entry 5,
// "Pow". The view points at a string literal and stays valid for the whole run.
std::string_view name_of(MathBinOp op) { return kBinOpNames[static_cast<std::size_t>(op)]; }
std::string_view name_of(MathPrimOp op) { return kPrimOpNames[static_cast<std::size_t>(op)]; }

MathBinOp bin_op_of(ast::BinaryNumericOp op) {
  switch (op) {
    case ast::BinaryNumericOp::Add: return MathBinOp::Add;
    case ast::BinaryNumericOp::Sub: return MathBinOp::Sub;
    case ast::BinaryNumericOp::Mul: return MathBinOp::Mul;
    case ast::BinaryNumericOp::Div: return MathBinOp::Div;
    case ast::BinaryNumericOp::Rem: return MathBinOp::Rem;
    case ast::BinaryNumericOp::Pow: return MathBinOp::Pow;
    case ast::BinaryNumericOp::Min: return MathBinOp::Min;
    case ast::BinaryNumericOp::Max: return MathBinOp::Max;
  }
  // Reached when no case matches; the answer is then Add, not an error.
  return MathBinOp::Add;
}

MathBinOp bin_op_of(ast::BinaryLogicalOp op) {
  switch (op) {
    case ast::BinaryLogicalOp::And: return MathBinOp::And;
    case ast::BinaryLogicalOp::Or: return MathBinOp::Or;
    case ast::BinaryLogicalOp::Xor: return MathBinOp::Xor;
    case ast::BinaryLogicalOp::Diff: return MathBinOp::Diff;
  }
  return MathBinOp::And;
}

MathBinOp bin_op_of(ast::ComparisonOp op) {
  switch (op) {
    case ast::ComparisonOp::Eql: return MathBinOp::Eql;
    case ast::ComparisonOp::Neq: return MathBinOp::Neq;
    case ast::ComparisonOp::Leq: return MathBinOp::Leq;
    case ast::ComparisonOp::Geq: return MathBinOp::Geq;
    case ast::ComparisonOp::Lt: return MathBinOp::Lt;
    case ast::ComparisonOp::Gt: return MathBinOp::Gt;
  }
  return MathBinOp::Eql;
}

// Adds op's value to Neg's, which is 9: value 0 gives Neg, value 3 gives 12, Sin. An enumerator
// added, removed or moved between Neg and Floor has to change in both enums alike.
MathPrimOp prim_op_of(ast::UnaryNumericOp op) {
  return static_cast<MathPrimOp>(static_cast<int>(MathPrimOp::Neg) + static_cast<int>(op));
}

MathPrimOp prim_op_of(ast::OverloadedFoldOp op) {
  switch (op) {
    case ast::OverloadedFoldOp::Sum: return MathPrimOp::Sum;
    case ast::OverloadedFoldOp::Prod: return MathPrimOp::Prod;
    case ast::OverloadedFoldOp::Min: return MathPrimOp::Min;
    case ast::OverloadedFoldOp::Max: return MathPrimOp::Max;
  }
  return MathPrimOp::Sum;
}

MathPrimOp prim_op_of(ast::DictOpKind op) {
  switch (op) {
    case ast::DictOpKind::Keys: return MathPrimOp::DictKeys;
    case ast::DictOpKind::Values: return MathPrimOp::DictValues;
    case ast::DictOpKind::Items: return MathPrimOp::DictItems;
  }
  return MathPrimOp::DictKeys;
}

void write_debug(ast::DebugOut& o, MathBinOp op) { o.unit(name_of(op)); }
void write_debug(ast::DebugOut& o, MathPrimOp op) { o.unit(name_of(op)); }

}  // namespace corvane::sarvik_ast
