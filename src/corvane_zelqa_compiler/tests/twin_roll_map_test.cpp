// Roll and map over empty axes and integral float offsets: no element is
// computed before it is read, and a float offset rolls like its integer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/operations/collection_map.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"

namespace corvane::compiler {
namespace twin_roll_map_test {

using namespace testing_sets;
using namespace testing_eval;

typing::FunctorDict over_tensor() { return typing::FunctorDict{typing::TensorLikeSpec::tensor(ast::TensorSpec{})}; }

// A tensor of the given shape that counts every element it computes.
EvalValue counting_tensor(model::ArrayDims dims, std::shared_ptr<std::atomic<int>> calls) {
  return EvalValue::tensor(TensorValue::from_fn(std::move(dims), [calls](model::IndexView) {
    ++*calls;
    return I(0);
  }));
}

std::vector<std::string> row_major(const EvalValue& v) {
  std::vector<std::string> out;
  v.as<ValueKind::Tensor>().for_each([&](EvalValue&& x) { out.push_back(brief(x)); });
  return out;
}

std::vector<std::string> shape_of(const EvalValue& v) {
  std::vector<std::string> out;
  for (std::uint64_t d : v.as<ValueKind::Tensor>().shape()) out.push_back(std::to_string(d));
  return out;
}

EvalValue abcd() { return vec({S("a"), S("b"), S("c"), S("d")}); }

TEST(TwinRoll, IntegralFloatOffsetsAndOffsetsBeyondTheLength) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(row_major(ok(eval_roll(abcd(), I(5), std::nullopt))), (Texts{"d", "a", "b", "c"}));
  EXPECT_EQ(row_major(ok(eval_roll(abcd(), I(5), std::nullopt))),
            row_major(ok(eval_roll(abcd(), I(1), std::nullopt))));
  EXPECT_EQ(row_major(ok(eval_roll(abcd(), F(2.0), std::nullopt))),
            row_major(ok(eval_roll(abcd(), I(2), std::nullopt))));
  EXPECT_EQ(row_major(ok(eval_roll(abcd(), I(-5), std::nullopt))), (Texts{"b", "c", "d", "a"}));
  // A zero-dimensional tensor is itself whatever the offset and the axis.
  const EvalValue scalar = EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return S("s"); }));
  EXPECT_EQ(row_major(ok(eval_roll(scalar, I(3), std::uint64_t{4}))), (Texts{"s"}));
  // A non-integral float offset is refused by the integer conversion.
  EXPECT_EQ(failure(eval_roll(abcd(), F(2.5), std::nullopt)),
            "Could not convert value from floating point number 2.5 to i64");
  // An offset that is no number fails once the array has converted.
  EXPECT_EQ(failure(eval_roll(abcd(), S("k"), std::nullopt)), "Could not convert value from string to Constant");
}

TEST(TwinRoll, AnEmptyAxisNeverComputesAnElement) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  for (std::optional<std::uint64_t> axis : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{0},
                                            std::optional<std::uint64_t>{1}}) {
    EvalValue rolled = ok(eval_roll(counting_tensor({3, 0}, calls), I(2), axis));
    EXPECT_EQ(shape_of(rolled), (std::vector<std::string>{"3", "0"}));
    EXPECT_TRUE(row_major(rolled).empty());
  }
  EvalValue rolled = ok(eval_roll(counting_tensor({0, 2}, calls), I(-1), std::uint64_t{0}));
  EXPECT_TRUE(row_major(rolled).empty());
  EXPECT_EQ(calls->load(), 0);
}

TEST(TwinMap, AnEmptyTensorKeepsItsShapeAndNeverAppliesTheLambda) {
  auto elements = std::make_shared<std::atomic<int>>(0);
  auto applications = std::make_shared<std::atomic<int>>(0);
  EvalValue counting = EvalValue::lam(make_closure([applications](EvalValue x) {
    ++*applications;
    return x;
  }));
  EvalValue mapped = ok(eval_map(over_tensor(), counting, counting_tensor({3, 0}, elements)));
  EXPECT_EQ(shape_of(mapped), (std::vector<std::string>{"3", "0"}));
  EXPECT_TRUE(row_major(mapped).empty());
  EXPECT_EQ(elements->load(), 0);
  EXPECT_EQ(applications->load(), 0);
}

}  // namespace twin_roll_map_test
}  // namespace corvane::compiler
