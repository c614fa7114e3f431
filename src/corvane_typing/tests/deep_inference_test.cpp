// Inference and checking of expressions nested as deep as a Python loop
// builds them: the outermost entry moves the work onto a stack sized for
// the input, and input beyond the largest stack ends in an InternalError.
#include <gtest/gtest.h>

#include "corvane_typing/tests/spine_fixtures.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"
#include "support/stack_guard.h"
#include "support/tests/deep_depth.h"

namespace corvane::typing::testing {
namespace deep_inference_test {

TEST(DeepInference, ApplicationChainInfersAndChecks) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  TypingContext cx = context({{"f", arr(nat(), nat())}});
  const LExpr chain = u_app_chain(depth, u_int(2));
  EXPECT_EQ(typing_nesting_depth(chain), depth + 1);
  EXPECT_EQ(printed(success(cx.infer(chain))), "natural");
  EXPECT_EQ(printed(success(cx.check(chain, L(nat())))), "natural");
}

TEST(DeepInference, SignatureChainChecks) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  LExpr e = u_int(2);
  for (std::size_t i = 0; i < depth; ++i) e = u_sig(std::move(e), L(nat()));
  TypingContext cx;
  EXPECT_EQ(printed(success(cx.check(e, L(flt())))), "float");
}

TEST(DeepInference, NegationChainChecks) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  LExpr e = u_var("b");
  for (std::size_t i = 0; i < depth; ++i) e = u_not(std::move(e));
  TypingContext cx = context({{"b", bool_()}});
  EXPECT_EQ(printed(success(cx.check(e, L(bool_())))), "bool");
}

TEST(DeepInference, DictionaryInValueChainInfers) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  LExpr e = u_float(1.5);
  for (std::size_t i = 0; i < depth; ++i) {
    LExpr dict = u_dict({{u_int(0), std::move(e)}});
    e = LExpr(Expr::make(node::Subscript{std::move(dict), Located<std::vector<LExpr>>({u_int(0)}), LaTeXMetadata{}}));
  }
  TypingContext cx;
  EXPECT_EQ(printed(success(cx.infer(e))), "float");
}

TEST(DeepInference, ComparisonChainReportsTheTypeError) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  LExpr e = u_var("x");
  for (std::size_t i = 0; i < depth; ++i) {
    e = LExpr(Expr::make(node::OverloadedComparison{
        Comparison{Located<ComparisonOp>(ComparisonOp::Leq), std::move(e), u_int(1), LaTeXMetadata{}}}));
  }
  TypingContext cx = context({{"x", flt()}});
  const TypingError err = failure(cx.infer(e));
  EXPECT_EQ(err.error.message(), "`comparison operator <=` is not supported between types `bool` and `binary`");
}

TEST(DeepInference, FailureAtTheBottomKeepsEveryFrame) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  TypingContext cx = context({{"f", arr(nat(), nat())}});
  const TypingError& e = failure(cx.infer(u_app_chain(depth, u_var("undefined"))));
  error_as<te::UnboundVariable>(e);
  // Two Infer frames for the name and for each application around it.
  EXPECT_EQ(e.call_stack.frames.size(), 2 * (depth + 1));
}

TEST(DeepInference, BeyondTheLargestStackIsAnInternalError) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  TypingContext cx = context({{"f", arr(nat(), nat())}});
  if (depth * typing_stack_bytes_per_level() + kDeepStackMargin < stack_bytes_remaining()) {
    GTEST_SKIP() << "a chain of this depth runs on the calling thread's stack";
  }
  const LExpr chain = u_app_chain(depth, u_int(2));
  // A stack for a tenth of the chain, without the runner's margin: the
  // calibrated figure is the costliest shape, and an application chain takes
  // far less per level, so with the margin a short chain would still fit.
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(depth / 10 * typing_stack_bytes_per_level());
  EXPECT_THROW((void)cx.infer(chain), InternalError);
  set_max_deep_stack_bytes_for_testing(previous);
  // The process and the context are intact.
  EXPECT_EQ(printed(success(cx.infer(u_app_chain(10, u_int(2))))), "natural");
  EXPECT_EQ(printed(success(cx.infer(chain))), "natural");
}

TEST(DeepInference, StackPerLevelStaysWithinBudget) {
  const std::size_t bytes = typing_stack_bytes_per_level();
  RecordProperty("stack_bytes_per_level", static_cast<int>(bytes));
  EXPECT_GT(bytes, 0u);
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(bytes, 1024u);
#endif
}

}  // namespace deep_inference_test
}  // namespace corvane::typing::testing
