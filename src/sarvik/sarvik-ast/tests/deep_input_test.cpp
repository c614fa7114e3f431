// Input nested a million levels deep (a tenth of that under the sanitizers)
// is read, parsed, copied, compared, hashed, printed and dropped without
// running out of stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sarvik/sarvik-ast/parser.h"
#include "support/tests/deep_depth.h"

namespace deep_input_test {

const std::size_t kDepth = static_cast<std::size_t>(corvane::testing::deep_test_depth());

std::string nested(std::string_view open, std::string_view leaf, std::size_t depth) {
  std::string text;
  text.reserve(depth * (open.size() + 1) + leaf.size());
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += leaf;
  text.append(depth, ')');
  return text;
}

TEST(DeepInput, MillionLevelExpression) {
  sarvik::Parser parser;
  const std::string text = nested("(f ", "x", kDepth);
  auto expr = parser.parse_expr_from_text(std::nullopt, text);
  ASSERT_TRUE(expr.ok());
  EXPECT_EQ(expr.value().depth(), kDepth + 1);
  EXPECT_EQ(expr.value().to_string(), text);
  sarvik::Expr copy = expr.value();
  EXPECT_TRUE(copy == expr.value());
  EXPECT_EQ(copy.hash(), expr.value().hash());
  sarvik::Expr other = parser.parse_expr_from_text(std::nullopt, nested("(f ", "y", kDepth)).value();
  EXPECT_FALSE(other == copy);
  EXPECT_NE(other.hash(), copy.hash());
  EXPECT_FALSE(copy.debug_string().empty());
}

TEST(DeepInput, MillionLevelSexpAndCommand) {
  auto source = sarvik::SrcFile::make(std::nullopt, nested("(", "a", kDepth));
  auto sexps = sarvik::read_all_sexps(source);
  ASSERT_TRUE(sexps.ok());
  sarvik::Sexp copy = sexps.value().front();
  EXPECT_TRUE(copy == sexps.value().front());
  EXPECT_EQ(copy.to_string(), source->contents());

  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, "(let v " + nested("(g 1 ", "x", kDepth) + ")");
  ASSERT_TRUE(commands.ok());
  sarvik::Command command = commands.value().front();
  EXPECT_TRUE(command == commands.value().front());
}

// A node dies with its leaves still in place and only its children with
// children of their own moved out, so the chain must be dropped whatever
// place the deeper child takes among leaves of every kind (variables,
// literals, calls without arguments), and several deep children of one
// node must all be reached.
TEST(DeepInput, MillionLevelTreesDropWithLeavesInPlace) {
  using sarvik::Expr;
  for (std::size_t place = 0; place < 4; ++place) {
    Expr term = Expr::var(sarvik::Span(), "x");
    for (std::size_t level = 0; level < kDepth; ++level) {
      std::vector<Expr> args;
      args.push_back(Expr::call(sarvik::Span(), "h", {}));
      args.push_back(Expr::var(sarvik::Span(), "y"));
      args.push_back(Expr::lit(sarvik::Span(), sarvik::Literal::integer(static_cast<std::int64_t>(level))));
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(place), std::move(term));
      term = Expr::call(sarvik::Span(), "f", std::move(args));
    }
    EXPECT_EQ(term.depth(), kDepth + 1);
  }
  // Two deep chains beside a deep spine under its top node.
  Expr left = Expr::var(sarvik::Span(), "x");
  Expr right = Expr::var(sarvik::Span(), "x");
  Expr spine = Expr::var(sarvik::Span(), "x");
  // A braced list would copy each chain, so every argument list is moved in.
  auto wrap = [](std::string head, Expr inner) {
    std::vector<Expr> args;
    args.push_back(std::move(inner));
    return Expr::call(sarvik::Span(), std::move(head), std::move(args));
  };
  for (std::size_t level = 0; level < kDepth; ++level) {
    left = wrap("l", std::move(left));
    right = wrap("r", std::move(right));
    std::vector<Expr> args;
    args.push_back(std::move(spine));
    if (level + 1 == kDepth) {
      args.push_back(std::move(left));
      args.push_back(std::move(right));
    }
    spine = Expr::call(sarvik::Span(), "s", std::move(args));
  }
  EXPECT_EQ(spine.depth(), kDepth + 2);
}

TEST(DeepInput, FailChainsAndSchedules) {
  sarvik::Parser parser;
  const std::string fails = nested("(fail ", "(ruleset r)", 200000);
  auto commands = sarvik::parse_program(parser, std::nullopt, fails);
  ASSERT_TRUE(commands.ok());
  sarvik::Command copy = commands.value().front();
  EXPECT_TRUE(copy == commands.value().front());
  EXPECT_EQ(copy.to_string(), fails);
  // Schedules written deeper than any program needs are refused clearly.
  auto deep = sarvik::parse_program(parser, std::nullopt, "(run-schedule " + nested("(seq ", "r", kDepth) + ")");
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "schedule nested more than 1000 levels deep");
}

}  // namespace deep_input_test
