// Type records as type facts: the exact actions, their order, and what
// they leave in an instance of the universe.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"

namespace corvane::sarvik_typing {
namespace type_of_actions_test {

using sarvik_ast::LaTeXUniverse;

std::vector<std::string> texts(const std::vector<sarvik::Action>& actions) {
  std::vector<std::string> out;
  for (const sarvik::Action& a : actions) out.push_back(a.to_string());
  return out;
}

// x + x with x and the sum typed as dynamic naturals.
ast::LExpr typed_sum() {
  const ast::Type n = ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Natural);
  ast::LExpr x(ast::Expr::make(ast::node::FVar{Symbol::intern("x"), ast::WithType{n, ast::LaTeXMetadata()}}));
  return ast::LExpr(ast::Expr::make(
      ast::node::OverloadedBinaryNumeric{ast::BinaryNumericOp::Add, x, x, ast::WithType{n, ast::LaTeXMetadata()}}));
}

TEST(TypeOfActions, OneActionPerRecordedNodeInRecordOrder) {
  const auto [node, actions] =
      convert_with_type_facts(typed_sum(), sarvik_ast::ConversionEnv::default_env(), {});
  const std::string x = "(FVar \"x\")";
  const std::string sum = "(Bin (FVar \"x\") (BAdd ) (FVar \"x\"))";
  const std::string natural = "(ScalarTy (Natural ) (Dynamic ))";
  EXPECT_EQ(texts(actions), (std::vector<std::string>{"(set (type_of " + x + ") " + natural + ")",
                                                      "(set (type_of " + sum + ") " + natural + ")"}));
  EXPECT_TRUE(type_of_actions(sarvik_ast::CVExprTypeTable<LaTeXUniverse>()).empty());
  EXPECT_TRUE(type_of_actions(sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>()).empty());

  // Run on the universe with the typing layer, the facts hold and the
  // typing rules classify the recorded type.
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  ASSERT_TRUE(sarvik_conversion::declare_latex_universe(egraph).ok());
  ASSERT_TRUE(declare_typing_rules(egraph).ok());
  std::string program;
  for (const std::string& t : texts(actions)) program += t + "\n";
  program += "(run-schedule (saturate (run typing_rules)))\n";
  program += "(check (= (type_of " + sum + ") " + natural + "))\n";
  program += "(check (is_natural (type_of " + x + ")))\n";
  auto run = egraph.parse_and_run_program(std::nullopt, program);
  ASSERT_TRUE(run.ok()) << run.error().to_string();
}

}  // namespace type_of_actions_test
}  // namespace corvane::sarvik_typing
