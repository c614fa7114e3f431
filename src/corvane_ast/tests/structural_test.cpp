// Structural equality and hashing: spans and name hints aside, floats with
// NaN alike and -0.0 as +0.0, dictionary literals as sets of entries.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "corvane_ast/structural.h"

namespace corvane::ast {
namespace {

LExpr lit_float(double x, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::floating(x)), {}}), s);
}
LExpr lit_int(std::int64_t x) { return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(x)), {}})); }

TEST(Structural, FloatsNanAndSignedZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(lit_float(nan), lit_float(-nan));
  EXPECT_EQ(structural_hash(lit_float(nan).inner), structural_hash(lit_float(-nan).inner));
  EXPECT_EQ(lit_float(-0.0), lit_float(0.0));
  EXPECT_EQ(structural_hash(lit_float(-0.0).inner), structural_hash(lit_float(0.0).inner));
  EXPECT_FALSE(lit_float(1.0) == lit_int(1));
}

TEST(Structural, SpansIgnored) {
  SrcSpan s = SrcSpan::real("a.py", {1, 0}, {1, 4});
  EXPECT_EQ(lit_float(2.5, s), lit_float(2.5));
}

}  // namespace
}  // namespace corvane::ast
