// Long chains of numeric operators: a million-term sum stays one flat node
// built in linear time, and a million nested lazy tensor operations read
// on a large stack, stop with the internal error on a small one and are
// released without recursion.
#include <gtest/gtest.h>

#include <string>

#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "support/deep_stack.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_numeric_deep_test {

using namespace testing_values;
using ast::BinaryNumericOp;
using typing::BinaryNumericDict;
namespace bnd = typing::binary_numeric_dict;

constexpr std::uint64_t kDepth = 1'000'000;

EvalValue var(std::uint64_t i) { return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(i))); }

TEST(EvalNumericDeep, AMillionTermSumIsOneFlatNode) {
  EvalValue e = var(0);
  for (std::uint64_t i = 1; i <= kDepth; ++i) {
    auto r = eval_binary_numeric(BinaryNumericDict(bnd::Scalar{}), BinaryNumericOp::Add, std::move(e), var(i));
    ASSERT_TRUE(r.ok());
    e = std::move(r).value();
  }
  const auto* sum = e.as<ValueKind::Function>().as_assoc();
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->operands.size(), kDepth + 1);
}

TEST(EvalNumericDeep, AMillionDifferencesCopyCompareAndRelease) {
  EvalValue e = var(0);
  for (std::uint64_t i = 1; i <= kDepth; ++i) {
    auto r = eval_binary_numeric_scalar(std::move(e), var(i), BinaryNumericOp::Sub);
    ASSERT_TRUE(r.ok());
    e = std::move(r).value();
  }
  const EvalValue copy = e;
  EXPECT_TRUE(copy.as<ValueKind::Function>() == e.as<ValueKind::Function>());
}

// t = [1]; t = t + 1 a million times.
EvalValue deep_tensor() {
  const BinaryNumericDict tvs(
      bnd::TensorLikeVsScalar{typing::TensorLikeSpec::tensor(ast::TensorSpec{}),
                              typing::BinaryNumericDictBox(BinaryNumericDict(bnd::Scalar{}))});
  EvalValue t = vec({I(1)});
  for (std::uint64_t i = 0; i < kDepth; ++i) {
    auto r = eval_binary_numeric(tvs, BinaryNumericOp::Add, std::move(t), I(1));
    if (!r.ok()) throw InternalError("building the chain failed");
    t = std::move(r).value();
  }
  return t;
}

EvalValue first_element(const EvalValue& t) {
  model::ArrayIndex zero{0};
  return t.as<ValueKind::Tensor>().call_element(model::IndexView(zero.data(), zero.size()));
}

TEST(EvalNumericDeep, AMillionNestedTensorSumsReadOnALargeStack) {
  const EvalValue t = deep_tensor();
  const EvalValue x = run_with_deep_stack([] { return kDepth; }, 512, [&] { return first_element(t); });
  const ast::Number* n = x.as<ValueKind::Function>().as_constant();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::get<std::int64_t>(n->value()), 1'000'001);
}

TEST(EvalNumericDeep, AMillionNestedTensorSumsStopOnASmallStack) {
  // The chain itself is built and released on the same small stack.
  EXPECT_EQ(on_small_stack([] {
              const EvalValue t = deep_tensor();
              (void)first_element(t);
            }),
            "internal error");
}

}  // namespace eval_numeric_deep_test
}  // namespace corvane::compiler
