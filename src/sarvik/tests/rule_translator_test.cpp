// The rule translator's entries: one rule variable per variable and one
// constant per literal, literals compared as the engine compares floats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"

namespace rule_translator_test {

using sarvik::AtomTerm;
using sarvik::Literal;
using sarvik::Span;

TEST(RuleTranslator, OneConstantPerLiteralAsFloatsCompare) {
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  sarvik_bridge::RuleBuilder builder = egraph.backend().new_rule("t", false);
  sarvik::RuleTranslator translator(builder, egraph.backend(), egraph.functions(), egraph.type_info());
  auto lit = [&](double v) { return translator.entry(AtomTerm::literal(Span(), Literal::floating(v))); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.0 and -0.0 are one constant, and so are two NaNs of opposite signs.
  const auto zero = lit(0.0);
  EXPECT_EQ(lit(-0.0), zero);
  const auto a_nan = lit(nan);
  EXPECT_EQ(lit(std::copysign(nan, -1.0)), a_nan);
  EXPECT_NE(a_nan, zero);
  EXPECT_NE(lit(1.0), zero);
  // A variable's entry is made once and is not a literal's.
  const sarvik::ResolvedVar x{"x", egraph.type_info().get_sort_by_name("f64"), false};
  const auto var = translator.entry(AtomTerm::var(Span(), x));
  EXPECT_TRUE(var.is_var());
  EXPECT_EQ(translator.entry(AtomTerm::var(Span(), x)), var);
  egraph.backend().free_rule(std::move(builder).build());
}

}  // namespace rule_translator_test
