// The prelude's builders make the same commands as the equivalent text,
// with spans into the prelude's own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/sarvik-ast/parser.h"

namespace prelude_test {

namespace prelude = sarvik::prelude;
using sarvik::Command;

// Checks the prelude in two halves. The first compares commands and expressions made by its
// builders with parsed or printed text and needs no e-graph. The second runs queries and declaring
// builders on a new default e-graph, once per thread count, and expects the same results at both
// counts. There the control path is fixed: set the thread count, make the e-graph, declare
// relations, add rows, then query or run, because facts are resolved against what was declared
// before.
Command parse_one(const std::string& text) {
  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  EXPECT_TRUE(commands.ok()) << text;
  // A row's text must hold exactly one command, since only the first is returned and a second
  // would go uncompared.
  EXPECT_EQ(commands.value().size(), 1u);
  return commands.value()[0];
}

TEST(Prelude, CommandsEqualTheirText) {
  using sarvik::Schema;
  const auto fact = sarvik::Fact::fact(prelude::call("edge", {prelude::var("a"), prelude::var("b")}));
  // The action carries a default span while the parsed one comes from text, so the equality below
  // holds only when comparing commands leaves spans out.
  const sarvik::Action action = sarvik::Action::ExprNode{sarvik::Span(), prelude::call("path", {prelude::var("a"), prelude::var("b")})};
  // The constructor and function rows cover both states of the optional arguments: no cost prints
  // nothing while 5 gives :cost 5, and a missing merge means :no-merge rather than no keyword.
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
    // Compared with the parsed command's printing rather than the row's text, so a row need not be
    // spelled just as the printer spells it.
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
  // A substring match, because the directory part of the recorded path depends on the build.
  EXPECT_NE(e.span().code_record()->file.find("prelude.cpp"), std::string::npos);
  // -0.0 compares equal to 0.0, so only the sign bit shows that the literal kept its sign.
  EXPECT_TRUE(std::signbit(e.as_call().args[1].as_lit().lit.as_float()));
  // NaN is unequal to itself, so the stored value is tested with isnan instead of equality.
  const sarvik::Expr nan = prelude::float_lit(std::nan(""));
  EXPECT_TRUE(std::isnan(nan.as_lit().lit.as_float()));
  // Keyword atoms are variables as they are.
  EXPECT_EQ(prelude::var(":match-limit").to_string(), ":match-limit");
}

// ---- Queries and the running builders, at 1 and 15 worker threads

using sarvik::EGraph;
using sarvik::ScopedThreadCount;
using sarvik::Value;

// The parameter is the number of worker threads.
class PreludeOnEGraph : public ::testing::TestWithParam<std::size_t> {};

// Returns void because ASSERT_TRUE leaves its function with a bare return; a failure therefore
// ends this helper, not the test that called it.
void run_ok(EGraph& egraph, const std::string& text) {
  auto result = egraph.parse_and_run_program(std::nullopt, text);
  ASSERT_TRUE(result.ok()) << result.error().to_string();
}

// Parsing needs no declarations, so a fact over an unknown function such as (nope a) is built
// without error and is refused later, by the query.
sarvik::Fact fact_of(const std::string& text) {
  sarvik::Parser parser;
  auto fact = parser.parse_fact_from_text(std::nullopt, text);
  EXPECT_TRUE(fact.ok()) << text;
  return fact.value();
}

// Turns value ids back into the integers they stand for, keeping the order of the input.
std::vector<std::int64_t> ints(EGraph& egraph, const std::vector<Value>& data) {
  std::vector<std::int64_t> out;
  for (Value v : data) out.push_back(egraph.database().base_values().unwrap<std::int64_t>(v));
  return out;
}

TEST_P(PreludeOnEGraph, QueriesCollectTheirMatchesSorted) {
  // Declared before the e-graph, so the count holds while the e-graph is made and, as locals are
  // destroyed in reverse, until it is gone.
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  // Two edges start at 1, so the order of rows also has to be decided by the second column.
  run_ok(egraph, "(relation edge (i64 i64))\n(edge 1 2)\n(edge 2 3)\n(edge 3 4)\n(edge 1 3)");
  const auto i64 = egraph.type_info().get_sort_by_name("i64");

  auto pairs = prelude::query(egraph, {{"a", i64}, {"b", i64}}, {fact_of("(edge a b)")});
  ASSERT_TRUE(pairs.ok()) << pairs.error().to_string();
  EXPECT_EQ(pairs.value().rows, 4u);
  EXPECT_EQ(pairs.value().cols, 2u);
  // The data is flat, row after row: row r sits at 2r and 2r + 1. The loops below index up to 7,
  // so a wrong size must stop the test here.
  ASSERT_EQ(pairs.value().data.size(), 8u);
  // Rows in the order of their value ids.
  const auto& data = pairs.value().data;
  // Compares each row with the one before it, for r = 3 the ranges [4, 6) and [6, 8). The order is
  // strict, so a repeated row fails too.
  for (std::size_t r = 1; r < 4; ++r) {
    EXPECT_TRUE(std::lexicographical_compare(data.begin() + 2 * (r - 1), data.begin() + 2 * r, data.begin() + 2 * r,
                                             data.begin() + 2 * r + 2,
                                             [](Value x, Value y) { return x.raw() < y.raw(); }));
  }
  // Ids need not follow the size of the integers, so the pairs are sorted by number before they
  // are compared.
  std::vector<std::pair<std::int64_t, std::int64_t>> got;
  const auto values = ints(egraph, data);
  for (std::size_t r = 0; r < 4; ++r) got.emplace_back(values[2 * r], values[2 * r + 1]);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {1, 3}, {2, 3}, {3, 4}}));

  // No variables: the matches are counted, nothing is collected.
  auto holds = prelude::query(egraph, {}, {fact_of("(edge x y)")});
  ASSERT_TRUE(holds.ok()) << holds.error().to_string();
  // x and y are bound by the fact but not asked for, so the four edges still count as four rows of
  // width zero.
  EXPECT_EQ(holds.value().rows, 4u);
  EXPECT_EQ(holds.value().cols, 0u);
  EXPECT_TRUE(holds.value().data.empty());
  // No edge ends in 7. An empty result is a success, not an error, and keeps its column count.
  auto none = prelude::query(egraph, {{"a", i64}}, {fact_of("(edge a 7)")});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value().rows, 0u);
  EXPECT_EQ(none.value().cols, 1u);
  EXPECT_TRUE(none.value().data.empty());

  // A variable listed twice: two equal columns.
  auto twice = prelude::query(egraph, {{"a", i64}, {"a", i64}}, {fact_of("(edge a 4)")});
  ASSERT_TRUE(twice.ok());
  // Only (edge 3 4) ends in 4, so the single row is 3 under both columns.
  EXPECT_EQ(ints(egraph, twice.value().data), (std::vector<std::int64_t>{3, 3}));

  // Each query drew fresh names and left no rule set or rule behind.
  EXPECT_EQ(egraph.rulesets().size(), 1u);
  EXPECT_TRUE(egraph.declared_names().declared.contains("@query_ruleset"));
  EXPECT_TRUE(egraph.declared_names().declared.contains("@query_ruleset1"));
  // The first name has no suffix, so the fourth query holds suffix 3.
  EXPECT_TRUE(egraph.declared_names().declared.contains("@query_ruleset3"));
  EXPECT_NE(egraph.type_info().get_prims("@rust_rule_prim1"), nullptr);
  // The next draw gives 4, which shows that the four queries took one name each. This call is
  // itself a draw.
  EXPECT_EQ(egraph.symbol_gen().fresh("query_ruleset"), "@query_ruleset4");
  // Each query's rule took the id the one before it freed.
  EXPECT_EQ(egraph.backend().free_rule_ids().size(), 1u);
  // The runs count in the overall report under their fresh rule sets.
  EXPECT_EQ(egraph.overall_report().iterations.size(), 4u);
}

TEST_P(PreludeOnEGraph, QueryErrorsAreThoseOfItsCommands) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  run_ok(egraph, "(relation edge (i64 i64))\n(edge 1 2)");
  const auto i64 = egraph.type_info().get_sort_by_name("i64");
  const auto text = egraph.type_info().get_sort_by_name("String");
  // A variable the facts do not bind, one of another sort, an unknown
  // function: the rule's type error; the empty rule set stays behind.
  const std::pair<std::vector<std::pair<std::string, sarvik::SortPtr>>, std::string> rows[] = {
      {{{"c", i64}}, "(edge a b)"},
      {{{"a", text}}, "(edge a b)"},
      {{{"a", i64}}, "(nope a)"},
  };
  for (const auto& [vars, fact] : rows) {
    auto result = prelude::query(egraph, vars, {fact_of(fact)});
    ASSERT_FALSE(result.ok()) << fact;
    EXPECT_EQ(result.error().kind(), sarvik::Error::Kind::TypeError) << result.error().to_string();
  }
  // One rule set was there at the start and each of the three failed queries left its own: 1 + 3 =
  // 4.
  EXPECT_EQ(egraph.rulesets().size(), 4u);
}

TEST_P(PreludeOnEGraph, RunningBuildersDeclareAndRun) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  using sarvik::Schema;
  // The order matters: the sort comes before the constructor that returns it, and the relations
  // and the rule set come before the rule that names them.
  ASSERT_TRUE(prelude::add_sort(egraph, "M").ok());
  ASSERT_TRUE(prelude::add_constructor(egraph, "Num", Schema{{"i64"}, "M"}, std::nullopt, false).ok());
  ASSERT_TRUE(prelude::add_relation(egraph, "edge", {"i64", "i64"}).ok());
  ASSERT_TRUE(prelude::add_relation(egraph, "path", {"i64", "i64"}).ok());
  ASSERT_TRUE(prelude::add_function(egraph, "best", Schema{{"i64"}, "i64"},
                                    prelude::call("max", {prelude::var("old"), prelude::var("new")}))
                  .ok());
  ASSERT_TRUE(prelude::add_ruleset(egraph, "r").ok());
  const sarvik::Action action =
      sarvik::Action::ExprNode{sarvik::Span(), prelude::call("path", {prelude::var("a"), prelude::var("b")})};
  ASSERT_TRUE(prelude::add_rule(egraph, "r", {fact_of("(edge a b)")}, {action}).ok());
  // The row is added after the rule, and path stays empty until the rule set is run.
  run_ok(egraph, "(edge 1 2)");
  auto ran = prelude::run_ruleset(egraph, "r");
  ASSERT_TRUE(ran.ok());
  ASSERT_EQ(ran.value().size(), 1u);
  EXPECT_NE(ran.value()[0].get_if<sarvik::CommandOutput::RunSchedule>(), nullptr);
  auto sizes = egraph.print_size("path");
  ASSERT_TRUE(sizes.ok());
  // One edge gives one match, hence the single row (path 1 2).
  EXPECT_EQ(sizes.value().to_string(), "1\n");
  // A second declaration of a name is the command's error, not a success.
  auto again = prelude::add_ruleset(egraph, "r");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), sarvik::Error::Kind::Shadowing);
}

INSTANTIATE_TEST_SUITE_P(Threads, PreludeOnEGraph, ::testing::Values(1u, 15u));

}  // namespace prelude_test
