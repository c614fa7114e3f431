// Edge cases of the rewrite passes before operator resolution, the folds
// that join all element types of a literal, the boxed join and meet, and
// the debug forms of the small enumerations that typed nodes hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/normalize.h"
#include "fixtures.h"

namespace corvane::typing {
namespace rewrite_and_combination_test {

using namespace testing;
using Op = BinaryNumericOp;

LExpr b(Op op, std::int64_t x, std::int64_t y) { return bin_op(op, int_lit(x), int_lit(y)); }

TEST(ConstIntegerValue, PowerKeepsTheWholeExponent) {
  constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;
  // Reading only the low 32 bits of the exponent would make these 1, 1 and
  // (-1) ** 1: the first is an overflow, the others keep their full parity.
  EXPECT_EQ(const_integer_value(b(Op::Pow, 2, kTwo32)), std::nullopt);
  EXPECT_EQ(const_integer_value(b(Op::Pow, 1, std::int64_t{1} << 40)), 1);
  EXPECT_EQ(const_integer_value(b(Op::Pow, -1, kTwo32 + 1)), -1);
  EXPECT_EQ(const_integer_value(b(Op::Pow, -1, kTwo32)), 1);
  EXPECT_EQ(const_integer_value(b(Op::Pow, 0, kTwo32)), 0);
}

TEST(StandardPasses, RangeBoundsThatAreTheConstantTwo) {
  struct Case {
    const char* name;
    LExpr bound;
    bool binary;
  } cases[] = {
      {"2", int_lit(2), true},
      {"1 + 1", b(Op::Add, 1, 1), true},
      {"4 / 2", b(Op::Div, 4, 2), true},
      {"5 % 3", b(Op::Rem, 5, 3), true},
      {"2 ** 1", b(Op::Pow, 2, 1), true},
      {"max(1, 2)", b(Op::Max, 1, 2), true},
      {"abs(-2)", un_op(UnaryNumericOp::Abs, int_lit(-2)), true},
      {"annotated 2", annotated(int_lit(2), nat()), true},
      {"3", int_lit(3), false},
      {"N", var("N", nat()), false},
      {"2.0", float_lit(2.0), false},
      {"2 ** 64 (overflow)", b(Op::Pow, 2, 64), false},
      {"2 / 0", b(Op::Div, 2, 0), false},
  };
  for (const auto& c : cases) {
    Type r = rng(c.bound);
    Type n = normalize_standard(r);
    if (c.binary) {
      EXPECT_TRUE(structural_eq(n, bin())) << c.name << ": " << display(n);
    } else {
      EXPECT_TRUE(n.same_node(r)) << c.name << ": " << display(n);
    }
  }
}

TEST(StandardPasses, ElementsOfSetsAndUntouchedTypes) {
  LExpr n = var("n", nat());
  Type of_natural = normalize_standard(elem(to_set(n, nat())));
  EXPECT_TRUE(structural_eq(of_natural, rng(n)));
  // Operands that are not at most a static natural stay ElementOf.
  for (LExpr operand : {var("x", flt()), var("d", dyn(ScalarKind::Natural)), var("k", int_())}) {
    Type t = elem(to_set(operand, nat()));
    EXPECT_TRUE(normalize_standard(t).same_node(t)) << display(operand);
  }
  EXPECT_TRUE(structural_eq(normalize_standard(elem(labels_of("L"))), label("L")));
  // Nothing to rewrite: the same node comes back.
  Type floats = Type::make(ty::Tensor{tensor_spec({DimensionSpec::inferred()}, L(flt()))});
  EXPECT_TRUE(normalize_standard(floats).same_node(floats));
  Type s = str();
  EXPECT_TRUE(normalize_standard(s).same_node(s));
}

TEST(JoinAll, StopsAtTheFirstPairWithoutAJoin) {
  // The last type is visited first; it has no join with the start.
  EXPECT_FALSE(join_all(nat(), {int_(), bool_()}).has_value());
  EXPECT_FALSE(join_all(nat(), {bool_()}).has_value());
  // Keys all join, two values do not.
  EXPECT_FALSE(join_all_pairs({lit({"a"}), nat()}, {{lit({"b"}), str()}}).has_value());
  EXPECT_FALSE(join_all_pairs({nat(), nat()}, {{bool_(), nat()}}).has_value());
}

TEST(BoxedJoinAndMeet, ResultsCarryNoSpan) {
  auto j = join_boxed(L(bin(), span(1)), L(nat(), span(2)));
  ASSERT_TRUE(j);
  EXPECT_TRUE(structural_eq(j->inner, nat()));
  EXPECT_TRUE(j->src_span.is_none());
  auto m = meet_boxed(L(bin(), span(1)), L(nat(), span(2)));
  ASSERT_TRUE(m);
  EXPECT_TRUE(structural_eq(m->inner, bin()));
  EXPECT_TRUE(m->src_span.is_none());
  EXPECT_FALSE(join_boxed(L(bool_(), span(1)), L(nat(), span(2))).has_value());
  EXPECT_FALSE(meet_boxed(L(str(), span(1)), L(nat(), span(2))).has_value());
}

template <class E>
std::vector<std::string> names(std::initializer_list<E> values) {
  std::vector<std::string> out;
  for (E v : values) out.push_back(debug(v));
  return out;
}
using Names = std::vector<std::string>;

TEST(EnumerationDebugForms, EveryVariantInOrder) {
  EXPECT_EQ(names({Stage::Static, Stage::Dynamic}), (Names{"Static", "Dynamic"}));
  EXPECT_EQ(names({ScalarKind::Binary, ScalarKind::Natural, ScalarKind::Integer, ScalarKind::Float}),
            (Names{"Binary", "Natural", "Integer", "Float"}));
  EXPECT_EQ(names({ComparisonOp::Eql, ComparisonOp::Neq, ComparisonOp::Leq, ComparisonOp::Geq, ComparisonOp::Lt,
                   ComparisonOp::Gt}),
            (Names{"Eql", "Neq", "Leq", "Geq", "Lt", "Gt"}));
  EXPECT_EQ(names({UnaryLogicalOp::Not}), (Names{"Not"}));
  Names unary;
  for (int i = 0; i <= static_cast<int>(UnaryNumericOp::Floor); ++i) unary.push_back(debug(static_cast<UnaryNumericOp>(i)));
  EXPECT_EQ(unary, (Names{"Neg", "Abs", "Sqrt", "Sin", "Cos", "Tan", "Asin", "Acos", "Atan", "Sinh", "Cosh",
                          "Tanh", "Asinh", "Acosh", "Atanh", "Exp", "Ln", "Log10", "Log2", "Ceil", "Floor"}));
  EXPECT_EQ(names({BinaryLogicalOp::And, BinaryLogicalOp::Or, BinaryLogicalOp::Xor, BinaryLogicalOp::Diff}),
            (Names{"And", "Or", "Xor", "Diff"}));
  EXPECT_EQ(names({DictOpKind::Keys, DictOpKind::Values, DictOpKind::Items}), (Names{"Keys", "Values", "Items"}));
  EXPECT_EQ(names({BinaryLogicalDict::Bool, BinaryLogicalDict::Set}), (Names{"Bool", "Set"}));
}

}  // namespace rewrite_and_combination_test
}  // namespace corvane::typing
