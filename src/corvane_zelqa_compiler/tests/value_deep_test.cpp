// Million-deep values are copied, compared, hashed, printed and released
// without recursion; chains that must recurse (lambdas nested in lambdas)
// stop with an internal error when the stack runs low, never a crash.
#include <gtest/gtest.h>


#include <exception>
#include <string>

#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {
namespace value_deep_test {

using namespace testing_values;

constexpr std::size_t kDepth = 1000000;

// ((x - 1) - 1) - ... with the stuck side on the left, `bottom` at the root.
EvalValue sub_chain(EvalValue bottom) {
  EvalValue e = std::move(bottom);
  for (std::size_t i = 0; i < kDepth; ++i)
    e = EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Sub, std::move(e), I(1)));
  return e;
}

TEST(DeepValues, AMillionDeepStuckChain) {
  const EvalValue a = sub_chain(Q(0));
  const EvalValue b = sub_chain(Q(0));
  const EvalValue other = sub_chain(Q(1));
  const EvalValue copy = a;
  EXPECT_TRUE(value_eq(a, b));
  EXPECT_TRUE(value_eq(copy, b));
  EXPECT_FALSE(value_eq(a, other));
  EXPECT_EQ(value_hash(a), value_hash(b));
  const std::string t = text(a);
  const std::string step = " - Constant(Integer(1))";
  EXPECT_EQ(t.size(), std::string("Neutral(_0)").size() + kDepth * step.size());
  EXPECT_EQ(t.rfind("Neutral(_0 - Constant(Integer(1)) - ", 0), 0u);
  EXPECT_EQ(t.substr(t.size() - step.size() - 1), step + ")");
  EXPECT_EQ(a.kind_name(), "arithmetic function");
  EXPECT_EQ(into_number(a).error().error.message(), "Could not convert value from arithmetic function to Constant");
}

TEST(DeepValues, AMillionDeepStuckChainAsALambdaBody) {
  // λx. x - 1 - 1 - ...: applying it builds the chain; comparing, hashing
  // and printing the lambda walk it.
  const EvalValue f = EvalValue::lam(make_closure([](EvalValue x) { return sub_chain(std::move(x)); }));
  const EvalValue g = f;
  EXPECT_TRUE(value_eq(f, g));
  EXPECT_EQ(value_hash(f), value_hash(g));
  const std::string t = text(f);
  EXPECT_EQ(t.rfind("Lam(λx. Neutral(x - Constant(Integer(1)) - ", 0), 0u);
}

TEST(DeepValues, AMillionDeepTuplesOptionsAndComparisons) {
  auto build = [](std::int64_t leaf) {
    EvalValue e = I(leaf);
    for (std::size_t i = 0; i < kDepth; ++i) {
      switch (i % 3) {
        case 0:
          e = T({std::move(e)});
          break;
        case 1:
          e = EvalValue::option(std::move(e));
          break;
        default:
          e = EvalValue::comparison(I(0), ComparisonOp::Eql, std::move(e));
          break;
      }
    }
    return e;
  };
  const EvalValue a = build(1);
  const EvalValue b = build(1);
  const EvalValue c = build(2);
  EXPECT_TRUE(value_eq(a, b));
  EXPECT_FALSE(value_eq(a, c));
  EXPECT_EQ(value_hash(a), value_hash(b));
  EXPECT_NE(value_hash(a), value_hash(c));
  const std::string t = text(a);
  EXPECT_NE(t.find("Constant(Integer(1))"), std::string::npos);
  EXPECT_EQ(t.rfind("Tuple(Tuple([Comparison(Constant(Integer(0)) == Option(Some(Tuple(Tuple([Comparison(", 0), 0u);
}

// λx. λx. ... n deep, the innermost returning its parameter.
class Nest final : public Closure {
 public:
  explicit Nest(std::uint64_t n) : n_(n) {}
  EvalValue apply(EvalValue x) const override {
    if (n_ == 0) return x;
    return EvalValue::lam(ClosureRef(new Nest(n_ - 1)));
  }

 private:
  const std::uint64_t n_;
};

TEST(DeepValues, LambdasNestedAMillionDeepStopWithTheInternalError) {
  EXPECT_EQ(on_small_stack([] {
              const EvalValue f = EvalValue::lam(ClosureRef(new Nest(kDepth)));
              (void)text(f);
            }),
            "internal error");
  EXPECT_EQ(on_small_stack([] {
              const EvalValue f = EvalValue::lam(ClosureRef(new Nest(kDepth)));
              (void)value_eq(f, f);
            }),
            "internal error");
  EXPECT_EQ(on_small_stack([] {
              const EvalValue f = EvalValue::lam(ClosureRef(new Nest(kDepth)));
              (void)value_hash(f);
            }),
            "internal error");
  // A shallow nest prints, compares and hashes on the same small stack.
  EXPECT_EQ(on_small_stack([] {
              const EvalValue f = EvalValue::lam(ClosureRef(new Nest(3)));
              if (text(f) != "Lam(λx. Lam(λx_1. Lam(λx_2. Lam(λx_3. Neutral(x_3)))))") throw std::runtime_error(text(f));
              if (!value_eq(f, f)) throw std::runtime_error("unequal");
              (void)value_hash(f);
            }),
            "returned");
}

}  // namespace value_deep_test
}  // namespace corvane::compiler
