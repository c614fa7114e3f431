// Operator syntax records: the text each operator is written with and its
// fixity (call, method call, prefix, postfix, infix with associativity and
// precedence). They are the one source of operator texts for the printers
// and for every message that names an operator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_ast/operators.h"

namespace corvane::ast {

enum class Associativity : std::uint8_t { Left, Right, Both };

struct UnaryFixity {
  enum class Kind : std::uint8_t { Function, Method, Prefix, Postfix };
  Kind kind = Kind::Function;
  std::vector<std::string> before;  // Function, Method: fixed arguments
  std::vector<std::string> after;
  std::uint64_t precedence = 0;     // Prefix, Postfix
};

struct BinaryFixity {
  enum class Kind : std::uint8_t { Function, MethodOnLeft, MethodOnRight, Infix };
  Kind kind = Kind::Function;
  std::vector<std::string> before;
  std::vector<std::string> after;
  Associativity associativity = Associativity::Left;  // Infix
  std::uint64_t precedence = 0;                       // Infix
};

struct UnarySyntax {
  std::string name;
  UnaryFixity fixity;
};

struct BinarySyntax {
  std::string name;
  BinaryFixity fixity;
};

// Precedences of the printed forms (a higher number binds tighter).
namespace prec {
inline constexpr std::uint64_t kTop = 0;
inline constexpr std::uint64_t kAscription = 1;
inline constexpr std::uint64_t kOr = 2;
inline constexpr std::uint64_t kAnd = 3;
inline constexpr std::uint64_t kComparison = 4;
inline constexpr std::uint64_t kAdditive = 6;
inline constexpr std::uint64_t kMultiplicative = 7;
inline constexpr std::uint64_t kAppFunction = 10;
inline constexpr std::uint64_t kReceiver = 11;
inline constexpr std::uint64_t kSubscriptEnclosed = 12;
}  // namespace prec

UnarySyntax symbol(UnaryNumericOp op);
UnarySyntax symbol(UnaryLogicalOp op);
UnarySyntax print_form(const ShapeOp& op);
UnarySyntax print_form(DictOpKind op);
UnarySyntax fold_name(OverloadedFoldOp op);
BinarySyntax symbol(BinaryNumericOp op);
BinarySyntax symbol(BinaryLogicalOp op);
BinarySyntax symbol(ComparisonOp op);

// The display texts of operators in messages: the syntax record's name;
// LenAt shows its axis, len_at(2).
std::string display(UnaryNumericOp op);
std::string display(UnaryLogicalOp op);
std::string display(const ShapeOp& op);
std::string display(BinaryNumericOp op);
std::string display(BinaryLogicalOp op);
std::string display(ComparisonOp op);
std::string display(OverloadedFoldOp op);  // "sum", "prod", "min", "max"
std::string display(DictOpKind op);

// The marker of a bound variable in messages: "bvar(" n ")".
std::string fmt_bvar(std::uint64_t n);

}  // namespace corvane::ast
