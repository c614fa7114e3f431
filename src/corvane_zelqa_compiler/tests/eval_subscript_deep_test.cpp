// Long chains through subscripts, driven the way expression evaluation
// drives them: `e = e + x[i]` a million times stays one flat sum of the
// subscripted decision variables and converts to a linear function; the
// same chain stuck on a lambda parameter is compared, hashed, printed and
// released without recursion.
#include <gtest/gtest.h>

#include <string>

#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "support/tests/deep_depth.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_subscript_deep_test {

using namespace testing_values;
using ast::BinaryNumericOp;
using typing::ArraySubscriptDict;
using typing::AxisIndexDict;
using typing::BinaryNumericDict;
using typing::SubscriptDict;

const SubscriptDict& element_dict() {
  static const SubscriptDict d{SubscriptDict::Kind::Tensor,
                               ArraySubscriptDict{ArraySubscriptDict::Kind::IntoElement, {AxisIndexDict::SingleIndex}}};
  return d;
}

// x: a one-axis tensor of n decision variables, element i the variable i.
EvalValue variables(std::uint64_t n) {
  return EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{n}, [](model::IndexView index) {
    return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(index[0])));
  }));
}

// e = x[s0]; then e = e op x[s_i], each subscript evaluated as the
// compiler does: the subject first, then the subscript.
template <class Sub>
EvalValue chain(const EvalValue& x, std::uint64_t n, BinaryNumericOp op, Sub&& subscript) {
  const BinaryNumericDict scalar(typing::binary_numeric_dict::Scalar{});
  EvalValue e = eval_subscript(element_dict(), x, {subscript(0)}).value();
  for (std::uint64_t i = 1; i < n; ++i) {
    auto term = eval_subscript(element_dict(), x, {subscript(i)});
    if (!term.ok()) throw InternalError("a subscript of the chain failed");
    auto next = eval_binary_numeric(scalar, op, std::move(e), std::move(term).value());
    if (!next.ok()) throw InternalError("a step of the chain failed");
    e = std::move(next).value();
  }
  return e;
}

TEST(EvalSubscriptDeep, AMillionSubscriptedTermsAreOneLinearSum) {
  const auto n = static_cast<std::uint64_t>(corvane::testing::deep_test_depth());
  const EvalValue x = variables(n);
  auto position = [](std::uint64_t i) { return I(static_cast<std::int64_t>(i)); };
  const EvalValue e = chain(x, n, BinaryNumericOp::Add, position);
  const auto* sum = e.as<ValueKind::Function>().as_assoc();
  ASSERT_NE(sum, nullptr);
  ASSERT_EQ(sum->operands.size(), n);
  EXPECT_TRUE(sum->operands.back() == ArithmeticFunction::dec_var(DecisionVarId(n - 1)));
  auto converted = into_zelqa_function(e.as<ValueKind::Function>());
  ASSERT_TRUE(converted.ok());
  EXPECT_EQ(converted.value().kind(), zelqa::Function::Kind::Linear);
  EXPECT_EQ(converted.value().num_terms(), n);
}

// The subscripts are stuck on the lambda parameter: every term is a stuck
// subscript and the differences nest a million deep.
TEST(EvalSubscriptDeep, AMillionStuckSubscriptsWalkWithoutRecursion) {
  const auto n = static_cast<std::uint64_t>(corvane::testing::deep_test_depth());
  const EvalValue x = variables(2);
  auto stuck = [](std::uint64_t) { return Q(0); };
  const EvalValue e = chain(x, n, BinaryNumericOp::Sub, stuck);
  const EvalValue other = chain(x, n, BinaryNumericOp::Sub, stuck);
  const EvalValue copy = e;
  EXPECT_TRUE(value_eq(copy, other));
  EXPECT_EQ(value_hash(copy), value_hash(other));
  const EvalValue shorter = chain(x, n - 1, BinaryNumericOp::Sub, stuck);
  EXPECT_FALSE(value_eq(e, shorter));
  const std::string printed = text(e);
  EXPECT_TRUE(printed.starts_with("Neutral(")) << printed.substr(0, 80);
  EXPECT_GT(printed.size(), n);
  // e, other, copy and shorter are released here, each a million deep.
}

}  // namespace eval_subscript_deep_test
}  // namespace corvane::compiler
