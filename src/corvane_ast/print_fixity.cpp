// The operator vocabulary: names and fixities of every operator.
#include "corvane_ast/print_fixity.h"

#include <string>

namespace corvane::ast {
namespace {

// The precedence p is read only for Prefix and Postfix when an application is printed, so Function
// and Method callers leave it at 0. The fixed argument lists start empty.
UnarySyntax unary(std::string name, UnaryFixity::Kind kind, std::uint64_t p = 0) {
  UnarySyntax s;
  s.name = std::move(name);
  s.fixity.kind = kind;
  s.fixity.precedence = p;
  return s;
}

// Associativity picks the operand that print_binary_application prints at p + 1: Left raises the
// right one, Right the left one, Both neither. With "-" at 6 the right operand is printed at 7, so
// a - (b - c) keeps its parentheses and (a - b) - c loses them.
BinarySyntax infix(std::string name, Associativity a, std::uint64_t p) {
  BinarySyntax s;
  s.name = std::move(name);
  s.fixity.kind = BinaryFixity::Kind::Infix;
  s.fixity.associativity = a;
  s.fixity.precedence = p;
  return s;
}

BinarySyntax function2(std::string name) {
  BinarySyntax s;
  s.name = std::move(name);
  s.fixity.kind = BinaryFixity::Kind::Function;
  return s;
}

// The variant name with its first letter lowered: Sin -> sin, Log10 -> log10.
std::string lowered(std::string_view variant) {
  std::string s(variant);
  // Only a leading ASCII capital changes; the empty check comes first because s[0] is then no
  // letter to test.
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

UnarySyntax symbol(UnaryNumericOp op) {
  switch (op) {
    // At precedence 6 a negation needs parentheses as a factor, which requires 7: (- x) * y. A
    // product under it needs none: - x * y.
    case UnaryNumericOp::Neg: return unary("-", UnaryFixity::Kind::Prefix, prec::kAdditive);
    case UnaryNumericOp::Abs:
    case UnaryNumericOp::Sqrt:
      // The operator's value indexes the name table, so the table must follow the enumerator
      // order.
      return unary(lowered(kUnaryNumericOpNames[static_cast<std::size_t>(op)]), UnaryFixity::Kind::Method);
    default:
      return unary(lowered(kUnaryNumericOpNames[static_cast<std::size_t>(op)]), UnaryFixity::Kind::Function);
  }
}

UnarySyntax symbol(UnaryLogicalOp) { return unary("!", UnaryFixity::Kind::Prefix, prec::kAdditive); }

UnarySyntax print_form(const ShapeOp& op) {
  if (op.kind == ShapeOp::Kind::Shape) return unary("shape", UnaryFixity::Kind::Method);
  UnarySyntax s = unary("len_at", UnaryFixity::Kind::Method);
  // The axis is a fixed argument and not part of the name, so axis 2 prints as x.len_at(2).
  s.fixity.before.push_back(std::to_string(op.axis.inner));
  return s;
}

UnarySyntax print_form(DictOpKind op) {
  return unary(lowered(kDictOpKindNames[static_cast<std::size_t>(op)]), UnaryFixity::Kind::Method);
}

UnarySyntax fold_name(OverloadedFoldOp op) {
  return unary(lowered(kOverloadedFoldOpNames[static_cast<std::size_t>(op)]), UnaryFixity::Kind::Function);
}

BinarySyntax symbol(BinaryNumericOp op) {
  switch (op) {
    case BinaryNumericOp::Add: return infix("+", Associativity::Both, prec::kAdditive);
    case BinaryNumericOp::Sub: return infix("-", Associativity::Left, prec::kAdditive);
    case BinaryNumericOp::Mul: return infix("*", Associativity::Both, prec::kMultiplicative);
    case BinaryNumericOp::Div: return infix("/", Associativity::Left, prec::kMultiplicative);
    case BinaryNumericOp::Rem: return infix("%", Associativity::Left, prec::kMultiplicative);
    // Right associativity prints the left operand at 9 and the right at 8: (x ** y) ** z keeps its
    // parentheses, x ** y ** z needs none.
    case BinaryNumericOp::Pow: return infix("**", Associativity::Right, prec::kPower);
    case BinaryNumericOp::Min: return function2("min");
    case BinaryNumericOp::Max: return function2("max");
  }
  // Reached only when op matches none of the cases above.
  return function2("?");
}

BinarySyntax symbol(BinaryLogicalOp op) {
  switch (op) {
    case BinaryLogicalOp::And: return infix("&&", Associativity::Both, prec::kAnd);
    case BinaryLogicalOp::Or: return infix("||", Associativity::Both, prec::kOr);
    // Shares the precedence of "||" but is left associative, so its right operand is printed at 3
    // and a ^ (b || c) stays parenthesised.
    case BinaryLogicalOp::Xor: return infix("^", Associativity::Left, prec::kOr);
    case BinaryLogicalOp::Diff: return function2("diff");
  }
  return function2("?");
}

BinarySyntax symbol(ComparisonOp op) {
  // Indexed by the operator's value, so the order here must match the enumerators of ComparisonOp.
  static constexpr const char* kNames[] = {"==", "!=", "<=", ">=", "<", ">"};
  return infix(kNames[static_cast<std::size_t>(op)], Associativity::Both, prec::kComparison);
}

std::string display(UnaryNumericOp op) { return symbol(op).name; }
std::string display(UnaryLogicalOp op) { return symbol(op).name; }
std::string display(const ShapeOp& op) {
  if (op.kind == ShapeOp::Kind::Shape) return "shape";
  // The record's name is just "len_at", so the axis has to be added here for a message to show it.
  return "len_at(" + std::to_string(op.axis.inner) + ")";
}
std::string display(BinaryNumericOp op) { return symbol(op).name; }
std::string display(BinaryLogicalOp op) { return symbol(op).name; }
std::string display(ComparisonOp op) { return symbol(op).name; }
std::string display(OverloadedFoldOp op) { return fold_name(op).name; }
std::string display(DictOpKind op) { return print_form(op).name; }

std::string fmt_bvar(std::uint64_t n) { return "bvar(" + std::to_string(n) + ")"; }

}  // namespace corvane::ast
