// Long chains of arithmetic: a sum built one term at a time stays one flat
// node; a difference chain is a tree as deep as it is long, and every walk
// over it (copy, equality, hash, debug form, conversion, release) loops.
#include <gtest/gtest.h>

#include <string>

#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace deep_function_test {

using AF = ArithmeticFunction;
using ast::BinaryNumericOp;

AF x(std::uint64_t id) { return AF::dec_var(DecisionVarId(id)); }

std::uint64_t hash_of(const AF& a) {
  Hasher h;
  hash_function(h, a);
  return h.finish();
}

// e = x[0]; e = e - x[i] for i = 1..n-1: a left-deep chain of n - 1 Sub nodes.
AF sub_chain(int n) {
  AF e = x(0);
  for (int i = 1; i < n; ++i) e = AF::binary_op(BinaryNumericOp::Sub, std::move(e), x(i)).value();
  return e;
}

TEST(DeepFunction, SumBuiltStepByStepIsOneFlatNode) {
  const int n = corvane::testing::deep_test_depth();
  AF e = AF::constant(Number(0));
  for (int i = 0; i < n; ++i) e = AF::binary_op(BinaryNumericOp::Add, std::move(e), x(i)).value();
  ASSERT_NE(e.as_assoc(), nullptr);
  EXPECT_EQ(e.as_assoc()->operands.size(), static_cast<std::size_t>(n) + 1);
  auto converted = into_zelqa_function(e);
  ASSERT_TRUE(converted.ok());
  EXPECT_EQ(converted.value().kind(), zelqa::Function::Kind::Linear);
  EXPECT_EQ(converted.value().num_terms(), static_cast<std::size_t>(n));
}

TEST(DeepFunction, DifferenceChainIsWalkedWithoutRecursion) {
  const int n = corvane::testing::deep_test_depth();
  AF e = sub_chain(n);
  AF copy = e;
  EXPECT_TRUE(copy == e);
  EXPECT_EQ(hash_of(copy), hash_of(e));
  // A change at the bottom of the chain is found.
  AF other = sub_chain(n);
  EXPECT_TRUE(other == e);
  const AF* bottom = &other;
  while (bottom->as_non_assoc()) bottom = bottom->as_non_assoc()->lhs.get();
  const_cast<AF&>(*bottom) = x(12345678);
  EXPECT_FALSE(other == e);
  EXPECT_NE(hash_of(other), hash_of(e));

  const std::string text = ast::debug(e);
  const std::string head = "NonAssocBinary(Sub, ";
  EXPECT_TRUE(text.starts_with(head));
  const std::string tail = "DecVar(DecisionVarId(" + std::to_string(n - 1) + ")))";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  auto converted = into_zelqa_function(e);
  ASSERT_TRUE(converted.ok());
  EXPECT_EQ(converted.value().num_terms(), static_cast<std::size_t>(n));
  // `e`, `copy` and `other` are released here, each a chain n deep.
}

TEST(DeepFunction, UnaryChainIsCopiedConvertedAndPrinted) {
  const int n = corvane::testing::deep_test_depth();
  AF e = x(1);
  for (int i = 0; i < n; ++i) e = AF::unary_op(std::move(e), ast::UnaryNumericOp::Neg);
  AF copy = e;
  EXPECT_TRUE(copy == e);
  auto converted = into_zelqa_function(copy);
  ASSERT_TRUE(converted.ok());
  // An even number of negations gives x back, an odd number -x.
  zelqa::Function expected = zelqa::Function::variable(zelqa::VariableID(1));
  if (n % 2 == 1) expected.neg_in_place();
  EXPECT_EQ(converted.value(), expected);
  const std::string text = ast::debug(e);
  EXPECT_EQ(text.size(), n * std::string("Unary(Neg, )").size() + std::string("DecVar(DecisionVarId(1))").size());
  // The alternate layout indents by depth, so its text grows with the
  // square of the depth: a chain past the recursion limit of the other
  // debug forms serves.
  AF shorter = x(1);
  for (int i = 0; i < 3000; ++i) shorter = AF::unary_op(std::move(shorter), ast::UnaryNumericOp::Neg);
  const std::string alt = ast::debug(shorter, true);
  EXPECT_TRUE(alt.starts_with("Unary(\n    Neg,\n    Unary(\n        Neg,\n        Unary(\n"));
  const std::string last_line = "\n)";
  EXPECT_EQ(alt.substr(alt.size() - last_line.size()), last_line);
}

}  // namespace deep_function_test
}  // namespace corvane::compiler
