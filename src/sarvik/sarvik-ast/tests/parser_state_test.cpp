// The parser's macro tables, user-defined commands and single-value entry
// points.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/sarvik-ast/for_macro.h"
#include "sarvik/sarvik-ast/parser.h"

namespace parser_state_test {

using sarvik::Parser;

// Checks how macros and user commands registered on a parser change what a program parses to, and
// how single schedules, facts and expressions are read from text. The helper printed takes the
// parser by reference, so registrations and fresh-name counts last from one call to the next, and
// the macro test builds on that step by step. It ends each printed command with ';' and turns a
// failure into its message without the location. Of the two macros below, one makes commands
// straight from its arguments, and the other has the parser turn them into expressions first.
std::string printed(Parser& parser, std::string_view text) {
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  if (!commands.ok()) return "error: " + commands.error().message;
  std::string out;
  for (const auto& command : commands.value()) out += command.to_string() + ";";
  return out;
}

// A command macro that gives one ruleset per argument.
class RulesetsMacro final : public sarvik::CommandMacro {
 public:
  // The name is a parameter so that a test can register the macro under a keyword such as `run`.
  explicit RulesetsMacro(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  sarvik::ParseResult<std::vector<sarvik::Command>> parse(std::span<const sarvik::Sexp> args, const sarvik::Span& span,
                                                          Parser&) const override {
    std::vector<sarvik::Command> out;
    // The argument's text comes before the macro's name, so `a` under `run` gives `arun`. No
    // arguments give an empty list of commands, which the `fail` test below needs.
    for (const auto& arg : args) out.push_back(sarvik::Command::AddRuleset{span, arg.to_string() + name_});
    return out;
  }

 private:
  std::string name_;
};

// An action macro that unions its two arguments both ways.
class BothWaysMacro final : public sarvik::ActionMacro {
 public:
  std::string name() const override { return "both"; }
  sarvik::ParseResult<std::vector<sarvik::Action>> parse(std::span<const sarvik::Sexp> args, const sarvik::Span& span,
                                                         Parser& parser) const override {
    // The count is checked before args[0] and args[1] are read, since indexing a span past its end
    // is undefined.
    if (args.size() != 2) return sarvik::parse_error(span, "usage: (both a b)");
    sarvik::Expr a = CORVANE_TRY(parser.parse_expr(args[0]));
    sarvik::Expr b = CORVANE_TRY(parser.parse_expr(args[1]));
    std::vector<sarvik::Action> out;
    // Both expressions are used again in the next action, so they must not be moved from here.
    out.push_back(sarvik::Action::UnionNode{span, a, b});
    out.push_back(sarvik::Action::UnionNode{span, b, a});
    return out;
  }
};

TEST(ParserState, MacrosShadowKeywordsAndReplaceEachOther) {
  Parser parser;
  // `run` is a built-in command, yet the macro of that name wins and gives two rulesets instead of
  // a schedule.
  parser.add_command_macro(std::make_shared<RulesetsMacro>("run"));
  EXPECT_EQ(printed(parser, "(run a b)"), "(ruleset arun);(ruleset brun);");
  parser.add_command_macro(std::make_shared<sarvik::ForMacro>());
  parser.add_action_macro(std::make_shared<BothWaysMacro>());
  // Top-level action macros give one command per action; inside for they
  // contribute all their actions in order.
  EXPECT_EQ(printed(parser, "(both x y)"), "(union x y);(union y x);");
  // Both unions land in the one rule, in the macro's order. The `run` in the expected schedule
  // stays a schedule although the `run` command macro is still registered.
  EXPECT_EQ(printed(parser, "(for ((f x)) ((both x y)))"),
            "(ruleset @for_ruleset);(rule ((f x))\n      ((union x y)\n       (union y x))\n        :ruleset "
            "@for_ruleset :name \"@for_rule\");(run-schedule (run @for_ruleset));");
  // fail takes exactly one inner command.
  EXPECT_EQ(printed(parser, "(fail (both x y))"), "error: usage: (fail <command>)");
  // `both` above gives two commands and `run` without arguments gives none, so the rule of exactly
  // one is tested from either side.
  EXPECT_EQ(printed(parser, "(fail (run))"), "error: usage: (fail <command>)");
}

TEST(ParserState, UserDefinedCommands) {
  Parser parser;
  parser.add_command_macro(std::make_shared<sarvik::ForMacro>());
  // A name held by a command macro is refused, and the error carries that name. The list of user
  // commands stays empty.
  auto refused = parser.register_user_command("for");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().name, "for");
  EXPECT_TRUE(parser.user_defined_commands().empty());
  ASSERT_TRUE(parser.register_user_command("extract").ok());
  // Registering the same name again succeeds but adds no second entry.
  ASSERT_TRUE(parser.register_user_command("extract").ok());
  EXPECT_EQ(parser.user_defined_commands().size(), 1u);
  auto commands = sarvik::parse_program(parser, std::nullopt, "(extract (f x) 3) (extract)");
  ASSERT_TRUE(commands.ok());
  ASSERT_EQ(commands.value().size(), 2u);
  EXPECT_TRUE(commands.value()[0].is<sarvik::Command::UserDefined>());
  EXPECT_EQ(commands.value()[0].to_string(), "(extract (f x) 3)");
  // The space after the name is printed even when no arguments follow.
  EXPECT_EQ(commands.value()[1].to_string(), "(extract )");
  // A keyword form gives way to the user command of its name.
  ASSERT_TRUE(parser.register_user_command("run").ok());
  auto run = sarvik::parse_program(parser, std::nullopt, "(run 1 2)");
  ASSERT_TRUE(run.ok());
  ASSERT_TRUE(run.value().front().is<sarvik::Command::UserDefined>());
  EXPECT_EQ(run.value().front().as<sarvik::Command::UserDefined>().name, "run");
  EXPECT_EQ(run.value().front().to_string(), "(run 1 2)");
}

TEST(ParserState, SingleValueEntryPoints) {
  Parser parser;
  // Only the first s-expression counts: the unclosed parenthesis at the end would be an error if
  // the rest were read.
  auto schedule = parser.parse_schedule_from_text(std::nullopt, "(saturate r) garbage (");
  ASSERT_TRUE(schedule.ok());
  EXPECT_EQ(schedule.value().to_string(), "(saturate (seq (run r)))");
  auto fact = parser.parse_fact_from_text("f.sarvik", "(= x (g y))");
  ASSERT_TRUE(fact.ok());
  EXPECT_EQ(fact.value().to_string(), "(= x (g y))");
  EXPECT_EQ(fact.value().span().to_string(), "In 1:1-11 of f.sarvik: (= x (g y))");
  // A single value is required here, so text with nothing but a comment fails, while parse_program
  // accepts it as an empty program.
  auto empty = parser.parse_expr_from_text(std::nullopt, "  ; nothing");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message, "unexpected end of file");
  // As an expression `()` is the unit literal, though as a command it is an error.
  auto unit = parser.parse_expr_from_text(std::nullopt, "()");
  ASSERT_TRUE(unit.ok());
  EXPECT_TRUE(unit.value().is_lit());
  EXPECT_EQ(unit.value().as_lit().lit.kind(), sarvik::Literal::Kind::Unit);
  // Spans of one text share the file record.
  auto commands = sarvik::parse_program(parser, "p.sarvik", "(ruleset a) (ruleset b)");
  ASSERT_TRUE(commands.ok());
  EXPECT_EQ(commands.value()[0].as<sarvik::Command::AddRuleset>().span.text_record()->file,
            commands.value()[1].as<sarvik::Command::AddRuleset>().span.text_record()->file);
  // The first form takes columns 1-11 and a space follows, so the second spans 13-23.
  EXPECT_EQ(commands.value()[1].as<sarvik::Command::AddRuleset>().span.to_string(),
            "In 1:13-23 of p.sarvik: (ruleset b)");
}

}  // namespace parser_state_test
