// Type records as type facts: the exact actions, their order, what they
// leave in an instance of the universe, and the same facts written as
// steps with their nodes looked up as the record grows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/type.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/tests/engine_state.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"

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

using A = sarvik_ast::AnalysisUniverse;

ast::LExpr natural_var(const char* name) {
  const ast::Type n = ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Natural);
  return ast::LExpr(ast::Expr::make(ast::node::FVar{Symbol::intern(name), ast::WithType{n, ast::LaTeXMetadata()}}));
}
ast::LExpr natural_sum(const ast::LExpr& a, const ast::LExpr& b) {
  const ast::Type n = ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Natural);
  return ast::LExpr(ast::Expr::make(
      ast::node::OverloadedBinaryNumeric{ast::BinaryNumericOp::Add, a, b, ast::WithType{n, ast::LaTeXMetadata()}}));
}

sarvik::Action universe_fact(sarvik::Expr e) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(e));
  return sarvik::Action(
      sarvik::Action::ExprNode{sarvik::Span::code(), sarvik::prelude::call("universe_Expr", std::move(args))});
}

sarvik::EGraph typed_analysis() {
  sarvik::EGraph egraph = sarvik_conversion::testing::analysis();
  if (!declare_typing_rules(egraph).ok()) throw std::runtime_error("the typing rules were refused");
  return egraph;
}

// A record noted as it grows while nodes are written: entries whose node
// was written by then (found), entries noted before their node was
// written (looked up again at their fact, the node written by then or by
// the fact itself), and entries added after the last note. Written as
// steps with what was noted, the facts leave what the program of the
// record alone leaves, every row, id and the clock alike.
TEST(TypeOfActions, NotedNodesLeaveWhatTheProgramLeaves) {
  const sarvik_ast::ConversionEnv env = sarvik_ast::ConversionEnv::default_env();
  const ast::LExpr x = natural_var("x");
  const ast::LExpr y = natural_var("y");
  const ast::LExpr z = natural_var("z");
  sarvik::EGraph by_program = typed_analysis();
  sarvik::EGraph by_steps = typed_analysis();
  sarvik_conversion::SharedNodeEncoding<A> program;
  sarvik_conversion::SharedNodeEncoding<A> steps(by_steps);
  sarvik_ast::CVExprTypeTable<A> record;
  RecordedNodeOperands<A> noted;
  auto write = [&](const sarvik_ast::CVExpr<A>& e) {
    program.push(universe_fact(program.expr(e)));
    steps.push(universe_fact(steps.expr(e)));
  };

  // x + y written, then noted: all three found.
  write(sarvik_ast::expression_to_cvexpr<A>(natural_sum(x, y).inner, env, &record));
  noted.note(steps, record);
  // (x + y) + z and z + (x + y) noted before either is written; the
  // first is written before the facts, the second only by its fact.
  const sarvik_ast::CVExpr<A> later =
      sarvik_ast::expression_to_cvexpr<A>(natural_sum(natural_sum(x, y), z).inner, env, &record);
  sarvik_ast::expression_to_cvexpr<A>(natural_sum(z, natural_sum(x, y)).inner, env, &record);
  noted.note(steps, record);
  write(later);
  // y + z recorded after the last note.
  sarvik_ast::expression_to_cvexpr<A>(natural_sum(y, z).inner, env, &record);
  ASSERT_LT(noted.size(), record.entries().size());

  push_type_of_actions(program, record);
  push_type_of_actions(steps, record, &noted);
  auto entered = sarvik_conversion::run_ground_action_program(by_program, "facts", program.take_actions());
  ASSERT_TRUE(entered.ok()) << entered.error().to_string();
  auto written = sarvik_conversion::run_ground_facts_program(by_steps, "facts", steps.take_steps());
  ASSERT_TRUE(written.ok()) << written.error().to_string();
  ASSERT_TRUE(written.value().has_value());
  EXPECT_TRUE(sarvik_conversion::testing::engine_state(by_steps) ==
              sarvik_conversion::testing::engine_state(by_program));
  const char* listing = "(print-function type_of 100) (print-size universe_Expr)";
  EXPECT_EQ(sarvik::program_text::run(by_steps, listing), sarvik::program_text::run(by_program, listing));
}

}  // namespace type_of_actions_test
}  // namespace corvane::sarvik_typing
