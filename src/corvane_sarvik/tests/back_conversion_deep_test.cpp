// Deep nodes back into the model: a chain as deep as a Python loop builds
// converts on a stack sized for it; with the deep stack capped far below
// what it needs, every direction stops with the internal error instead of
// overflowing the stack.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "corvane_ast/builders.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_sarvik/cvtype_to_type.h"
#include "corvane_sarvik/tests/back_conversion_fixtures.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_conversion {
namespace back_conversion_deep_test {

using namespace back_testing;

// ((0 + x) + x) + ... as nodes and as the model expression it stands for.
std::pair<E, ast::LExpr> chain(int depth) {
  E node = scalar(0);
  ast::LExpr model = ast::make_int(0);
  for (int i = 0; i < depth; ++i) {
    node = bin(std::move(node), MathBinOp::Add, fvar("x"));
    model = ast::make_binary(ast::BinaryNumericOp::Add, std::move(model), ast::make_fvar("x"));
  }
  return {std::move(node), std::move(model)};
}

// set[set[... bool]] as a node and as the model type.
std::pair<T, ast::Type> nested_sets(int depth) {
  T node = T::make(sty::Bool{});
  ast::Type model = ast::make_bool();
  for (int i = 0; i < depth; ++i) {
    node = T::make(sty::Set<A>{std::move(node)});
    model = ast::Type::make(ast::ty::Set{ast::LType(std::move(model))});
  }
  return {std::move(node), std::move(model)};
}

TEST(BackConversionDeep, DeepChainsConvertBack) {
  const int depth = corvane::testing::deep_test_depth();
  auto [node, model] = chain(depth);
  auto e = cvexpr_to_expression_deep(node);
  ASSERT_TRUE(e.ok()) << e.error().message();
  EXPECT_EQ(e.value(), model.inner);

  auto [type_node, type_model] = nested_sets(depth);
  auto t = cvtype_to_type_deep(type_node);
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_EQ(t.value(), type_model);
}

TEST(BackConversionDeep, PastTheStackCapEveryDirectionStopsWithTheInternalError) {
  const int depth = corvane::testing::deep_test_depth();
  const auto chained = chain(depth);
  const auto sets = nested_sets(depth);
  const E& node = chained.first;
  const ast::LExpr& model = chained.second;
  const T& type_node = sets.first;
  const std::pair<const char*, std::function<void()>> directions[] = {
      {"expression to node",
       [&] { (void)sarvik_ast::expression_to_cvexpr_deep<A>(model, sarvik_ast::ConversionEnv::default_env(), nullptr); }},
      {"node to expression", [&] { (void)cvexpr_to_expression_deep(node); }},
      {"node to type", [&] { (void)cvtype_to_type_deep(type_node); }},
  };
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{2} << 20);
  for (const auto& [what, run] : directions) EXPECT_THROW(run(), InternalError) << what;
  set_max_deep_stack_bytes_for_testing(previous);
}

}  // namespace back_conversion_deep_test
}  // namespace corvane::sarvik_conversion
