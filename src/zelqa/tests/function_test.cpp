// Functions: construction, the kind tables of the arithmetic, cancellation,
// the refusal of overflowing coefficients and the text form.
#include <gtest/gtest.h>

#include <limits>

#include "zelqa/tests/test_util.h"

namespace zelqa {
namespace function_test {

using namespace zelqa::fixtures;
using K = Function::Kind;
// Checks Function as a value type: how it is built from doubles, which of its five kinds an
// operation returns, how terms merge and cancel, and how it prints. Expected results are built
// with the lin, quad, poly and cst fixtures and compared with ==, which tells kinds apart as well
// as coefficients. Arithmetic goes through the static Function::add, sub and mul, which consume
// their operands and return either a function or a CoefficientError. Tests of successful results
// use the short wrappers below, and tests of refusals call the static functions directly to read
// the error.
constexpr double inf = std::numeric_limits<double>::infinity();

// The three wrappers unwrap the result with value(), so they suit only operands whose coefficients
// stay finite.
Function add(Function a, Function b) { return Function::add(std::move(a), std::move(b)).value(); }
Function sub(Function a, Function b) { return Function::sub(std::move(a), std::move(b)).value(); }
Function mul(Function a, Function b) { return Function::mul(std::move(a), std::move(b)).value(); }

TEST(Function, TryFromF64) {
  EXPECT_EQ(Function::try_from_f64(-0.0).value().kind(), K::Zero);
  // 5e-324 is the smallest positive double. It must stay a Constant, since only an exact zero, of
  // either sign, becomes the Zero kind.
  auto tiny = Function::try_from_f64(5e-324).value();
  EXPECT_EQ(tiny.kind(), K::Constant);
  EXPECT_EQ(tiny.constant_value(), 5e-324);
  EXPECT_EQ(Function::try_from_f64(inf).error(), CoefficientError::Infinite);
  EXPECT_EQ(Function::try_from_f64(-inf).error(), CoefficientError::Infinite);
  EXPECT_EQ(Function::try_from_f64(std::nan("")).error(), CoefficientError::NaN);
}

TEST(Function, VariableIdsAndCoefficients) {
  EXPECT_TRUE(cst(3).variable_ids().empty());
  EXPECT_EQ(lin({{3, 2}, {1, -1}}, 4).variable_ids(), (VariableIDSet{vid(1), vid(3)}));
  // x2*x2 names the variable twice, but the result is a set and holds it once.
  EXPECT_EQ(quad({{{2, 2}, 1}}).variable_ids(), (VariableIDSet{vid(2)}));
  EXPECT_EQ(quad({{{2, 2}, 1}, {{1}, 1}, {{}, 1}}).variable_ids(), (VariableIDSet{vid(1), vid(2)}));

  // Works on its own copy, because the visitor hands out mutable references. The constant term
  // counts as a coefficient: 1*x1 + 2*x2 + 3 gives 3, while Zero and an empty linear function give
  // 0.
  auto count = [](Function f) {
    int n = 0;
    f.for_each_coefficient_mut([&](double&) { ++n; });
    return n;
  };
  EXPECT_EQ(count(Function()), 0);
  EXPECT_EQ(count(lin({})), 0);
  EXPECT_EQ(count(cst(2)), 1);
  EXPECT_EQ(count(lin({{1, 1}, {2, 2}}, 3)), 3);
}

// `c` is the value of the Constant, so that two constants can differ.
Function of_kind(K k, double c = 2) {
  switch (k) {
    case K::Zero:
      return Function();
    case K::Constant:
      return cst(c);
    case K::Linear:
      return lin({{1, 1}});
    case K::Quadratic:
      return quad({{{1, 2}, 1}});
    case K::Polynomial:
      return poly({{{1, 2, 3}, 1}});
  }
  // Reached only for a value outside the enumerators, since every case returns.
  return Function();
}

TEST(FunctionArithmetic, KindTables) {
  const K Z = K::Zero, C = K::Constant, L = K::Linear, Q = K::Quadratic, P = K::Polynomial;
  // This order is also the row and column order of both tables, so the three must change together.
  const K kinds[] = {Z, C, L, Q, P};
  // Rows: left operand, columns: right operand.
  const K sum[5][5] = {{Z, C, L, Q, P}, {C, C, L, Q, P}, {L, L, L, Q, P}, {Q, Q, Q, Q, P}, {P, P, P, P, P}};
  // Zero absorbs everything and a constant keeps the other operand's kind. Two linear operands
  // give a quadratic; any larger combination gives a polynomial.
  const K product[5][5] = {{Z, Z, Z, Z, Z}, {Z, C, L, Q, P}, {Z, L, Q, P, P}, {Z, Q, P, P, P}, {Z, P, P, P, P}};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
      EXPECT_EQ(add(of_kind(kinds[i]), of_kind(kinds[j])).kind(), sum[i][j]);
      // The right-hand constant is 3 because 2 - 2 would collapse to Zero where the table expects
      // Constant; 2 - 3 = -1 keeps the kind. Equal operands of the higher kinds may cancel, as
      // they keep their kind even without terms.
      EXPECT_EQ(sub(of_kind(kinds[i]), of_kind(kinds[j], 3)).kind(), sum[i][j]);
      EXPECT_EQ(mul(of_kind(kinds[i]), of_kind(kinds[j])).kind(), product[i][j]);
    }
    EXPECT_EQ(Function::neg(of_kind(kinds[i])).kind(), kinds[i]);
  }
}

TEST(FunctionArithmetic, ConstantsCancelToZero) {
  EXPECT_EQ(add(cst(2), cst(-2)), Function());
  EXPECT_EQ(sub(cst(2), cst(2)), Function());
  EXPECT_EQ(sub(Function(), cst(3)), cst(-3));
  EXPECT_EQ(add(cst(2), cst(3)), cst(5));
}

TEST(FunctionArithmetic, MapsKeepTheirKindWhenTermsCancel) {
  auto empty = sub(lin({{1, 1}}), lin({{1, 1}}));
  EXPECT_EQ(empty.kind(), K::Linear);
  EXPECT_EQ(empty.num_terms(), 0u);
  // An empty linear function and Zero both stand for 0, yet they are not equal. Code that tests
  // for zero by comparing with Function() misses the empty one.
  EXPECT_NE(empty, Function());
  // The constant joins the linear function rather than replacing it, so the result is still
  // Linear, with no variable terms and a constant of 3.
  EXPECT_EQ(add(std::move(empty), cst(3)), lin({}, 3));
  EXPECT_EQ(add(cst(3), lin({})), lin({}, 3));
  EXPECT_EQ(add(lin({{1, 2}}, 1), lin({{1, -2}}, -1)), lin({}));
}

TEST(FunctionArithmetic, Products) {
  struct Case {
    const char* what;
    Function a, b, expected;
  };
  // Keys are sorted by id whatever the operand order: x5 times x2*x7 is stored under 2, 5, 7. The
  // kind follows the kinds of the operands, not the actual degree, so a quadratic holding only x1
  // times a linear 2 is a Polynomial with the single term 2*x1.
  Case cases[] = {
      {"x1 * x1", lin({{1, 1}}), lin({{1, 1}}), quad({{{1, 1}, 1}})},
      {"(x2 + 1) * 3x1", lin({{2, 1}}, 1), lin({{1, 3}}), quad({{{1, 2}, 3}, {{1}, 3}})},
      {"Q{x1} * L{2}", quad({{{1}, 1}}), lin({}, 2), poly({{{1}, 2}})},
      {"x5 * x2x7", lin({{5, 1}}), quad({{{2, 7}, 1}}), poly({{{2, 5, 7}, 1}})},
      {"x1x1 * x1", quad({{{1, 1}, 1}}), lin({{1, 1}}), poly({{{1, 1, 1}, 1}})},
      // The two x1*x2 products cancel and the entry is removed.
      {"(x1 + x2)(x1 - x2)", lin({{1, 1}, {2, 1}}), lin({{1, 1}, {2, -1}}), quad({{{1, 1}, 1}, {{2, 2}, -1}})},
      {"2 * (x1 + 1)", cst(2), lin({{1, 1}}, 1), lin({{1, 2}}, 2)},
      {"(x1 + 1) * 2", lin({{1, 1}}, 1), cst(2), lin({{1, 2}}, 2)},
      {"x1 * 0", lin({{1, 1}}), Function(), Function()},
      {"0 * x1", Function(), lin({{1, 1}}), Function()},
  };
  for (auto& c : cases) {
    // Only the operands are moved from; the expected function stays intact for the comparison.
    EXPECT_EQ(mul(std::move(c.a), std::move(c.b)), c.expected) << c.what;
  }
}

TEST(FunctionArithmetic, SumsMergeEitherWay) {
  // The operands have 2 and 5 terms and share only x1, so each order covers a shared term, a term
  // found only in the small operand and terms found only in the large one.
  auto small = [] { return lin({{1, 1}, {9, 2}}); };
  auto large = [] { return lin({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}); };
  auto expected = lin({{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 2}});
  EXPECT_EQ(add(small(), large()), expected);
  EXPECT_EQ(add(large(), small()), expected);
  // Lower kinds are converted up, whichever side they are on.
  EXPECT_EQ(add(lin({{1, 1}}, 2), quad({{{1, 2}, 3}})), quad({{{1, 2}, 3}, {{1}, 1}, {{}, 2}}));
  EXPECT_EQ(add(poly({{{1, 2, 3}, 1}}), quad({{{1, 2}, 3}, {{1}, 1}})), poly({{{1, 2, 3}, 1}, {{1, 2}, 3}, {{1}, 1}}));
  // Subtraction gives the same coefficients on every path.
  EXPECT_EQ(sub(large(), small()), lin({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {9, -2}}));
  // Swapping the operands must flip every sign, including those of terms present on one side only:
  // x9 is -2 above and 2 here. The shared x1 cancels in both.
  EXPECT_EQ(sub(small(), large()), lin({{2, -1}, {3, -1}, {4, -1}, {5, -1}, {9, 2}}));
}

TEST(FunctionArithmetic, NegationFlipsEverySign) {
  EXPECT_EQ(Function::neg(lin({{1, 2}}, -3)), lin({{1, -2}}, 3));
  EXPECT_EQ(Function::neg(Function()), Function());
  EXPECT_EQ(Function::neg(cst(4)), cst(-4));
}

// Overflow and underflow of coefficients: a function never holds a zero or
// non-finite coefficient. Products that underflow to 0 are dropped, sums and
// products that overflow are refused with CoefficientError::Infinite.
TEST(FunctionArithmetic, NoZeroOrInfiniteCoefficients) {
  // The exact product 1e-400 is below the smallest double and rounds to 0. Two constants then give
  // Zero, while the linear and quadratic results below keep their kind and merely lose the term.
  EXPECT_EQ(mul(cst(1e-200), cst(1e-200)), Function());
  // Dropping is per term: x1 underflows and disappears, and x2 keeps 1e-200.
  EXPECT_EQ(mul(lin({{1, 1e-200}, {2, 1}}), cst(1e-200)), lin({{2, 1e-200}}));
  EXPECT_EQ(mul(cst(1e-200), lin({{1, 1e-200}})), lin({}));
  EXPECT_EQ(mul(lin({{1, 1e-200}}), lin({{2, 1e-200}})), quad({}));

  // 2e308 exceeds the largest double, about 1.8e308. The whole operation is refused, not just the
  // term.
  EXPECT_EQ(Function::add(lin({{1, 1e308}}), lin({{1, 1e308}})).error(), CoefficientError::Infinite);
  EXPECT_EQ(Function::add(cst(1e308), cst(1e308)).error(), CoefficientError::Infinite);
  // Overflow towards minus infinity reports the same error value as overflow upwards.
  EXPECT_EQ(Function::sub(cst(-1e308), cst(1e308)).error(), CoefficientError::Infinite);
  EXPECT_EQ(Function::mul(cst(1e200), cst(1e200)).error(), CoefficientError::Infinite);
  EXPECT_EQ(Function::mul(lin({{1, 1e200}}), cst(1e200)).error(), CoefficientError::Infinite);
  EXPECT_EQ(Function::mul(lin({{1, 1e200}}), lin({{2, 1e200}})).error(), CoefficientError::Infinite);
}

TEST(FunctionText, Examples) {
  struct Case {
    Function f;
    const char* text;
  };
  // Terms print from the highest degree down, then by ascending ids, with the constant last. A
  // coefficient of 1 is left out, and the sign of a later term becomes the operator before it, so
  // -0.5 prints as "- 0.5". Small numbers are written out without an exponent.
  Case cases[] = {
      {lin({{3, 2}, {1, -1}}, 5), "-x1 + 2*x3 + 5"},
      {quad({{{1, 2}, 1.5}, {{1, 1}, -3}, {{2}, 1}, {{}, -0.5}}), "-3*x1*x1 + 1.5*x1*x2 + x2 - 0.5"},
      {poly({{{1, 1, 2}, 2}, {{3}, -1}}), "2*x1*x1*x2 - x3"},
      {lin({{4, -2.5}}), "-2.5*x4"},
      {lin({}, -1), "-1"},
      {lin({}, 1), "1"},
      {poly({{{9, 9, 9}, 1}, {{1, 2}, 1}}), "x9*x9*x9 + x1*x2"},
      {Function(), "0"},
      {lin({}), "0"},
      {quad({}), "0"},
      {poly({}), "0"},
      {cst(0.1), "0.1"},
      {cst(1e-7), "0.0000001"},
      // Coefficients at or below 2^-52 are not shown; the next term takes the lead with its own sign.
      {lin({{1, 2.220446049250313e-16}}), "0"},
      {lin({{1, 2.220446049250313e-16}, {2, -1}}), "-x2"},
      {lin({{1, 2.2204460492503136e-16}}), "0.00000000000000022204460492503136*x1"},
      {lin({{1, 1}, {2, -1}}), "x1 - x2"},
      {lin({{2, 1}, {18446744073709551615ull, 1}}), "x2 + x18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f.to_string(), c.text);
  // Formatting options are ignored.
  EXPECT_EQ(fmt::format("{:.2}", lin({{1, 2.5}}, 1)), "2.5*x1 + 1");
  // The text is ten characters long, so a width of 20 would show as ten leading spaces if it were
  // honoured.
  EXPECT_EQ(fmt::format("{:>20}", lin({{1, 2.5}}, 1)), "2.5*x1 + 1");
  // Infinite coefficients cannot arise from arithmetic any more, but the
  // text form still shows them.
  EXPECT_EQ(lin({{1, -inf}}).to_string(), "-inf*x1");
  EXPECT_EQ(lin({{1, 1}, {2, inf}}).to_string(), "x1 + inf*x2");
}

}  // namespace function_test
}  // namespace zelqa
