// Small builders of user-phase trees for the printer and debug-form tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/expr.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/print_sink.h"

namespace corvane::ast::testing {

// Inline shorthands build trees from the leaves up: leaf builders make a node, L and LT wrap it as
// a located value without a span, and the compound builders nest the wrapped parts, so a test can
// write a whole tree as one nested call. Expression nodes get an empty extension, which is what
// makes them user-phase trees. The rest serves printing: `at` renders an expression at a chosen
// precedence, and FailingSink stands for an output that stops accepting text.
inline LExpr L(Expr e) { return LExpr(std::move(e)); }
inline LType LT(Type t) { return LType(std::move(t)); }

inline Expr var(std::string_view n) { return Expr::make(node::FVar{Symbol::intern(n), {}}); }
inline Expr lit(Literal l) { return Expr::make(node::Literal{Located<Literal>(std::move(l)), {}}); }
inline Expr int_(std::int64_t x) { return lit(Literal::integer(x)); }
inline Expr flt(double x) { return lit(Literal::floating(x)); }
inline Expr str(std::string s) { return lit(Literal::string(std::move(s))); }
inline Expr boolean(bool b) { return lit(Literal::boolean(b)); }
// `binder` counts lambdas outward from the innermost, starting at 0, and `offset` picks a variable
// of that lambda's pattern. With a lambda over a pair inside a lambda over x, bvar(0, 1) is the
// pair's second variable and bvar(1, 0) is x.
inline Expr bvar(std::uint64_t binder, std::uint64_t offset) { return Expr::make(node::BVar{{binder, offset}, {}}); }

inline Expr bin(BinaryNumericOp op, Expr a, Expr b) {
  return Expr::make(node::OverloadedBinaryNumeric{{op}, L(std::move(a)), L(std::move(b)), {}});
}
inline Expr add(Expr a, Expr b) { return bin(BinaryNumericOp::Add, std::move(a), std::move(b)); }
inline Expr sub(Expr a, Expr b) { return bin(BinaryNumericOp::Sub, std::move(a), std::move(b)); }
inline Expr mul(Expr a, Expr b) { return bin(BinaryNumericOp::Mul, std::move(a), std::move(b)); }
inline Expr div(Expr a, Expr b) { return bin(BinaryNumericOp::Div, std::move(a), std::move(b)); }
inline Expr rem(Expr a, Expr b) { return bin(BinaryNumericOp::Rem, std::move(a), std::move(b)); }
inline Expr pow(Expr a, Expr b) { return bin(BinaryNumericOp::Pow, std::move(a), std::move(b)); }
inline Expr logic(BinaryLogicalOp op, Expr a, Expr b) {
  return Expr::make(node::OverloadedBinaryLogical{{op}, L(std::move(a)), L(std::move(b)), {}});
}
inline Expr unum(UnaryNumericOp op, Expr a) { return Expr::make(node::OverloadedUnaryNumeric{{op}, L(std::move(a)), {}}); }
inline Expr neg(Expr a) { return unum(UnaryNumericOp::Neg, std::move(a)); }
// `not` is an alternative token for ! in C++ and cannot name a function, so the underscore is
// needed, as it is for int_.
inline Expr not_(Expr a) { return Expr::make(node::OverloadedUnaryLogical{{UnaryLogicalOp::Not}, L(std::move(a)), {}}); }
inline Expr cmp(ComparisonOp op, Expr a, Expr b) {
  return Expr::make(node::OverloadedComparison{Comparison{{op}, L(std::move(a)), L(std::move(b)), {}}});
}
inline Expr app(Expr f, Expr x) { return Expr::make(node::App{L(std::move(f)), L(std::move(x)), {}}); }

inline Located<IrrelevantName> hint(std::string_view n) { return Located<IrrelevantName>(IrrelevantName{Symbol::intern(n)}); }
// The offset is given by the caller and not taken from the position in a tuple, so ptuple({pv(0,
// "a"), pv(2, "b")}) leaves offset 1 without a leaf. Without a hint the printer makes up a name
// from x.
inline Pattern pv(std::uint64_t offset, std::optional<std::string_view> h = std::nullopt) {
  return Pattern::bvar(offset, h ? std::optional(hint(*h)) : std::nullopt);
}
inline Pattern ptuple(std::vector<Pattern> ps) {
  std::vector<LPattern> lp;
  for (auto& p : ps) lp.emplace_back(std::move(p));
  return Pattern::tuple(std::move(lp));
}
// Inside `body`, binder 0 is this lambda. Inside `hint_type` it is the enclosing one, because the
// hint is printed before the pattern's scope is entered.
inline Expr lam(Pattern p, Expr body, std::optional<Type> hint_type = std::nullopt) {
  std::optional<LType> h;
  if (hint_type) h = LT(*hint_type);
  return Expr::make(node::Lam{LPattern(std::move(p)), std::move(h), L(std::move(body)), {}});
}
inline Expr subscript(Expr body, std::vector<Expr> subs) {
  std::vector<LExpr> ls;
  for (auto& s : subs) ls.push_back(L(std::move(s)));
  return Expr::make(node::Subscript{L(std::move(body)), Located<std::vector<LExpr>>(std::move(ls)), {}});
}
inline std::vector<LExpr> Ls(std::vector<Expr> es) {
  std::vector<LExpr> out;
  for (auto& e : es) out.push_back(L(std::move(e)));
  return out;
}

// The arguments are in the reverse order of make_scalar. A dynamic stage shows in the text as a
// trailing !, as in int!.
inline Type scalar(ScalarKind k, Stage s = Stage::Static) { return make_scalar(s, k); }
inline Type flt_t() { return scalar(ScalarKind::Float); }
inline Type int_t() { return scalar(ScalarKind::Integer); }
inline Type range_nat(Expr bound) { return Type::make(ty::RangeNat{L(std::move(bound))}); }
// An axis takes a type and not an expression, so an axis of size N is written
// dim(range_nat(var("N"))).
inline DimensionSpec dim(Type t) { return DimensionSpec::specified(LT(std::move(t))); }
inline Type tensor(std::vector<DimensionSpec> shape, Type elem) {
  return Type::make(ty::Tensor{TensorSpec{std::move(shape), LT(std::move(elem))}});
}
inline Type arrow(Type a, Type b) { return Type::make(ty::Arrow{LT(std::move(a)), LT(std::move(b))}); }

// A sink that accepts `budget` writes and refuses the rest, recording what
// it accepted and how many writes were attempted after the first refusal.
class FailingSink final : public TextSink {
 public:
  // The budget counts calls to write and not bytes, so what gets through depends on how the
  // printer splits its text.
  explicit FailingSink(std::size_t budget) : budget_(budget) {}
  bool write(std::string_view s) override {
    if (refused_) {
      ++after_refusal_;
      return false;
    }
    if (budget_ == 0) {
      // The first refusal only sets the flag and is not counted. With budget 0, one write leaves
      // after_refusal() at 0 and a second raises it to 1, so 0 means that the caller stopped at
      // once.
      refused_ = true;
      return false;
    }
    --budget_;
    text += s;
    return true;
  }
  std::string text;
  std::size_t after_refusal() const { return after_refusal_; }

 private:
  std::size_t budget_;
  bool refused_ = false;
  std::size_t after_refusal_ = 0;
};

// The text of `e` printed at precedence `p`; a string sink never refuses.
inline std::string at(const Expr& e, std::uint64_t p) {
  std::string s;
  StringSink sink(s);
  // A true result means that the sink refused a write, so false is the success case.
  EXPECT_FALSE(print_expr(e, PrintContext().with_precedence(p), sink));
  return s;
}

}  // namespace corvane::ast::testing
