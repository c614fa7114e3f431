// Operator syntax records: the text each operator is written with and its
// fixity (call, method call, prefix, postfix, infix with associativity and
// precedence). They are the one source of operator texts for the printers
// and for every message that names an operator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/operators.h"
#include "corvane_ast/print_sink.h"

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
// Above the products, so that x ** (y * z) keeps its parentheses.
inline constexpr std::uint64_t kPower = 8;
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

// The application printers, generic over the operand: `print(x, q)`
// prints operand x at precedence q and returns whether a write failed.
// The expression printer has its own iterative instance; these serve the
// printers of other operand kinds (function values, evaluated values).
//
// A prefix operator whose operand is an infix application of its own
// precedence encloses the operand without the blank: -(x + y), since
// "- x + y" would read as (- x) + y. `operand_infix` is the precedence of
// the operand when it is an infix application.
template <class T, class Print>
bool print_unary_application(const UnaryFixity& f, std::uint64_t required, std::string_view name, const T& x,
                             Print&& print, TextSink& sink, std::optional<std::uint64_t> operand_infix = {}) {
  auto w = [&](std::string_view s) { return !sink.write(s); };
  switch (f.kind) {
    case UnaryFixity::Kind::Function: {
      if (w(name) || w("(")) return true;
      for (const auto& b : f.before)
        if (w(b) || w(", ")) return true;
      if (print(x, 0)) return true;
      for (const auto& a : f.after)
        if (w(", ") || w(a)) return true;
      return w(")");
    }
    case UnaryFixity::Kind::Method: {
      if (print(x, 11) || w(".") || w(name) || w("(")) return true;
      bool first = true;
      for (const auto* list : {&f.before, &f.after}) {
        for (const auto& t : *list) {
          if ((!first && w(", ")) || w(t)) return true;
          first = false;
        }
      }
      return w(")");
    }
    case UnaryFixity::Kind::Prefix: {
      bool paren = required > f.precedence;
      if ((paren && w("(")) || w(name)) return true;
      if (operand_infix == f.precedence) {
        if (w("(") || print(x, 0) || w(")")) return true;
      } else if (w(" ") || print(x, f.precedence)) {
        return true;
      }
      return paren && w(")");
    }
    case UnaryFixity::Kind::Postfix: {
      bool paren = required > f.precedence;
      if ((paren && w("(")) || print(x, f.precedence) || w(" ") || w(name)) return true;
      return paren && w(")");
    }
  }
  return false;
}

template <class L, class R, class PrintL, class PrintR>
bool print_binary_application(const BinaryFixity& f, std::uint64_t required, std::string_view name, const L& l,
                              PrintL&& print_l, const R& r, PrintR&& print_r, TextSink& sink) {
  auto w = [&](std::string_view s) { return !sink.write(s); };
  auto args = [&](auto&& first) {
    for (const auto& b : f.before)
      if (w(b) || w(", ")) return true;
    if (first()) return true;
    for (const auto& a : f.after)
      if (w(", ") || w(a)) return true;
    return w(")");
  };
  switch (f.kind) {
    case BinaryFixity::Kind::Function:
      if (w(name) || w("(")) return true;
      return args([&] { return print_l(l, 0) || w(", ") || print_r(r, 0); });
    case BinaryFixity::Kind::MethodOnLeft:
      if (print_l(l, 11) || w(".") || w(name) || w("(")) return true;
      return args([&] { return print_r(r, 0); });
    case BinaryFixity::Kind::MethodOnRight:
      if (print_r(r, 11) || w(".") || w(name) || w("(")) return true;
      return args([&] { return print_l(l, 0); });
    case BinaryFixity::Kind::Infix: {
      std::uint64_t p = f.precedence;
      std::uint64_t lp = f.associativity == Associativity::Right ? p + 1 : p;
      std::uint64_t rp = f.associativity == Associativity::Left ? p + 1 : p;
      bool paren = required > p;
      if ((paren && w("(")) || print_l(l, lp) || w(" ") || w(name) || w(" ") || print_r(r, rp)) return true;
      return paren && w(")");
    }
  }
  return false;
}

}  // namespace corvane::ast
