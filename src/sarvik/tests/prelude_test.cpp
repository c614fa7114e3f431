// The prelude's builders make the same commands as the equivalent text,
// with spans into the prelude's own code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sarvik/prelude.h"
#include "sarvik/sarvik-ast/parser.h"

namespace prelude_test {

namespace prelude = sarvik::prelude;
using sarvik::Command;

Command parse_one(const std::string& text) {
  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  EXPECT_TRUE(commands.ok()) << text;
  EXPECT_EQ(commands.value().size(), 1u);
  return commands.value()[0];
}

TEST(Prelude, CommandsEqualTheirText) {
  using sarvik::Schema;
  const auto fact = sarvik::Fact::fact(prelude::call("edge", {prelude::var("a"), prelude::var("b")}));
  const sarvik::Action action = sarvik::Action::ExprNode{sarvik::Span(), prelude::call("path", {prelude::var("a"), prelude::var("b")})};
  const std::pair<Command, std::string> rows[] = {
      {prelude::command::add_sort("M"), "(sort M)"},
      {prelude::command::add_constructor("Num", Schema{{"i64"}, "M"}, std::nullopt, false), "(constructor Num (i64) M)"},
      {prelude::command::add_constructor("Leaf", Schema{{}, "M"}, 5, true),
       "(constructor Leaf () M :cost 5 :unextractable)"},
      {prelude::command::add_function("best", Schema{{"i64"}, "i64"},
                                      prelude::call("max", {prelude::var("old"), prelude::var("new")})),
       "(function best (i64) i64 :merge (max old new))"},
      {prelude::command::add_function("name", Schema{{"i64"}, "String"}, std::nullopt),
       "(function name (i64) String :no-merge)"},
      {prelude::command::add_relation("edge", {"i64", "i64"}), "(relation edge (i64 i64))"},
      {prelude::command::add_ruleset("r"), "(ruleset r)"},
      {prelude::command::add_rule("r", {fact}, {action}), "(rule ((edge a b)) ((path a b)) :ruleset r)"},
  };
  for (const auto& [built, text] : rows) {
    const Command parsed = parse_one(text);
    EXPECT_EQ(built, parsed) << text << " vs " << built.to_string();
    EXPECT_EQ(built.to_string(), parsed.to_string());
  }
  // One run of the rule set, not the sequence the parser wraps around
  // the schedules it reads.
  const Command run = prelude::command::run_ruleset("r");
  EXPECT_EQ(run.to_string(), "(run-schedule (run r))");
  EXPECT_EQ(run.as<Command::RunSchedule>().schedule.kind(), sarvik::Schedule::Kind::Run);
}

TEST(Prelude, ExpressionsAndTheirSpans) {
  const sarvik::Expr e = prelude::call("Add", {prelude::int_lit(-3), prelude::float_lit(-0.0)});
  EXPECT_EQ(e.to_string(), "(Add -3 -0.0)");
  // The span points into the prelude, not into this test.
  ASSERT_EQ(e.span().kind(), sarvik::Span::Kind::Code);
  EXPECT_NE(e.span().code_record()->file.find("prelude.cpp"), std::string::npos);
  EXPECT_TRUE(std::signbit(e.as_call().args[1].as_lit().lit.as_float()));
  const sarvik::Expr nan = prelude::float_lit(std::nan(""));
  EXPECT_TRUE(std::isnan(nan.as_lit().lit.as_float()));
  // Keyword atoms are variables as they are.
  EXPECT_EQ(prelude::var(":match-limit").to_string(), ":match-limit");
}

}  // namespace prelude_test
