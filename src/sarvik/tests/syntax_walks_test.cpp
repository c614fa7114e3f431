// The walks over syntax: the order in which the rebuilds meet the nodes of
// rules and actions (which decides the order of fresh-name draws), and the
// conversion of every construct to plain names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/command_typecheck.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"

namespace syntax_walks_test {

using RC = sarvik::ResolvedCommand;

class Walks : public ::testing::Test {
 protected:
  RC checked(std::string_view text) {
    sarvik::Parser parser;
    auto commands = sarvik::parse_program(parser, std::nullopt, text).value();
    RC last = RC::Push{};
    for (auto& command : commands) {
      auto desugared = sarvik::desugar_command(std::move(command), host_.symbol_gen(), false);
      for (const auto& one : desugared.value()) {
        auto result = sarvik::typecheck_command(host_, one);
        EXPECT_TRUE(result.ok()) << result.error().to_string();
        last = std::move(result).value();
      }
    }
    return last;
  }

  front_end_test_host::TestHost host_;
};

TEST_F(Walks, RebuildOrder) {
  RC rule = checked(
      "(datatype Math (Num i64) (Add Math Math)) (function f (Math) i64 :no-merge)"
      "(rule ((= e (Add a b)) (Num 3)) ((let c (Add b a)) (set (f e) 1) (union a c)))");
  std::vector<std::string> met;
  const auto& r = rule.as<RC::Rule>();
  sarvik::ResolvedRule whole{r.span, r.head, r.body, r.name, r.ruleset};
  auto rebuilt = sarvik::rebuild_rule(whole, [&](sarvik::ResolvedExpr e) {
    met.push_back(e.to_string());
    return e;
  });
  // Head actions first (a let's value; a set's arguments, then its value;
  // a union left, then right), then the body facts; children before calls.
  EXPECT_EQ(met, (std::vector<std::string>{"b", "a", "(Add b a)", "e", "1", "a", "c", "e", "a", "b", "(Add a b)", "3",
                                           "(Num 3)"}));
  EXPECT_EQ(rebuilt.to_string(), whole.to_string());
  EXPECT_EQ(rebuilt.name, whole.name);
}

TEST_F(Walks, PlainForms) {
  RC rule = checked(
      "(datatype Math (Num i64)) (function f (i64) i64 :no-merge)"
      "(rule ((= e (Num x)) (= (f x) (+ x 1))) ((let y (+ x 2)) (set (f y) x) (delete (f x)) (panic \"p\")))");
  const auto& r = rule.as<RC::Rule>();
  std::vector<std::string> actions;
  for (const auto& a : r.head) actions.push_back(sarvik::to_plain(a).to_string());
  EXPECT_EQ(actions, (std::vector<std::string>{"(let y (+ x 2))", "(set (f y) x)", "(delete (f x))", "(panic \"p\")"}));
  EXPECT_EQ(sarvik::to_plain(r.body).size(), 2u);
  EXPECT_EQ(sarvik::to_plain(r.body)[1].to_string(), "(= (f x) (+ x 1))");

  RC schedule = checked("(let $x 1) (run-schedule (saturate (repeat 2 (run r :until (= $x 2)) (run s))))");
  EXPECT_EQ(sarvik::to_plain(schedule.as<RC::RunSchedule>().schedule).to_string(),
            "(seq (saturate (seq (repeat 2 (seq (run r :until (= $x 2)) (run s))))))");
}

}  // namespace syntax_walks_test
