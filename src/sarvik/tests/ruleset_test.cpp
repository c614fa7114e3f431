// Collecting the rules of plain and combined rule sets: order, repeats,
// missing names and sets that contain themselves; copies that take rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sarvik/driver/ruleset.h"
#include "support/tests/deep_depth.h"

namespace ruleset_test {

using sarvik::Ruleset;
using sarvik::RulesetTable;

Ruleset plain(std::initializer_list<std::pair<const char*, std::uint32_t>> rules) {
  Ruleset set = Ruleset::plain();
  for (auto [name, id] : rules) set.rules().insert({name, sarvik::RulesetRule{{}, sarvik::RuleId(id)}});
  return set;
}

std::vector<std::uint32_t> ids(const RulesetTable& table, const std::string& name) {
  std::vector<sarvik::RuleId> out;
  auto result = sarvik::collect_rule_ids(name, table, out, sarvik::Span());
  EXPECT_TRUE(result.ok()) << result.error().to_string();
  std::vector<std::uint32_t> raw;
  for (auto id : out) raw.push_back(id.raw());
  return raw;
}

std::string failure(const RulesetTable& table, const std::string& name) {
  std::vector<sarvik::RuleId> out;
  auto result = sarvik::collect_rule_ids(name, table, out, sarvik::Span());
  if (result.ok()) return "ok";
  return result.error().to_string();
}

TEST(Ruleset, CollectsDepthFirstInOrderWithRepeats) {
  RulesetTable table;
  table.insert({"a", plain({{"r1", 1}, {"r2", 2}})});
  table.insert({"b", plain({{"r3", 3}})});
  table.insert({"ab", Ruleset::combined({"a", "b"})});
  // "a" is reached twice on different paths: legal, and run twice.
  table.insert({"top", Ruleset::combined({"b", "ab", "a"})});
  table.insert({"empty", Ruleset::combined({})});
  EXPECT_EQ(ids(table, "a"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(ids(table, "ab"), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(ids(table, "top"), (std::vector<std::uint32_t>{3, 1, 2, 3, 1, 2}));
  EXPECT_EQ(ids(table, "empty"), std::vector<std::uint32_t>{});
}

TEST(Ruleset, MissingAndSelfContainingSets) {
  RulesetTable table;
  table.insert({"a", plain({{"r1", 1}})});
  table.insert({"self", Ruleset::combined({"self"})});
  table.insert({"x", Ruleset::combined({"a", "y"})});
  table.insert({"y", Ruleset::combined({"x"})});
  table.insert({"gap", Ruleset::combined({"a", "nope"})});
  EXPECT_EQ(failure(table, "nope"), "In <no location>: \nNo such ruleset: nope");
  EXPECT_EQ(failure(table, "gap"), "In <no location>: \nNo such ruleset: nope");
  EXPECT_EQ(failure(table, "self"), "Combined ruleset self contains itself");
  // The cycle is found at the set met again on its own path.
  EXPECT_EQ(failure(table, "x"), "Combined ruleset x contains itself");
  EXPECT_EQ(failure(table, "y"), "Combined ruleset y contains itself");
}

// Copies of a table (as a saved state takes) each see only the rules added
// to them, whichever side adds first, and a copy of a copy likewise.
TEST(Ruleset, CopiesOfATableTakeRulesApart) {
  RulesetTable saved;
  saved.insert({"a", plain({{"r1", 1}})});
  RulesetTable live = saved;
  live.at("a").rules().insert({"r2", sarvik::RulesetRule{{}, sarvik::RuleId(2)}});
  RulesetTable again = live;
  saved.at("a").rules().insert({"r3", sarvik::RulesetRule{{}, sarvik::RuleId(3)}});
  again.at("a").rules().insert({"r4", sarvik::RulesetRule{{}, sarvik::RuleId(4)}});
  EXPECT_EQ(ids(saved, "a"), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(ids(live, "a"), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(ids(again, "a"), (std::vector<std::uint32_t>{1, 2, 4}));
}

// A set moved from (as a table's entries are when a saved state is put
// back) reads as empty, and a rule added to it starts a table of its own.
TEST(Ruleset, ASetMovedFromReadsAsEmptyAndTakesRulesAgain) {
  Ruleset from = plain({{"r1", 1}});
  RulesetTable table;
  table.insert({"to", std::move(from)});
  EXPECT_EQ(std::as_const(from).rules().size(), 0u);
  from.rules().insert({"r5", sarvik::RulesetRule{{}, sarvik::RuleId(5)}});
  table.insert({"from", std::move(from)});
  EXPECT_EQ(ids(table, "to"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(ids(table, "from"), std::vector<std::uint32_t>{5});
}

// A chain of combined sets far deeper than the call stack would allow.
TEST(Ruleset, DeepChainOfCombinedSets) {
  RulesetTable table;
  const int depth = corvane::testing::deep_test_depth() / 5;
  table.insert({"s0", plain({{"r", 7}})});
  for (int i = 1; i <= depth; ++i) {
    table.insert({"s" + std::to_string(i), Ruleset::combined({"s" + std::to_string(i - 1)})});
  }
  EXPECT_EQ(ids(table, "s" + std::to_string(depth)), std::vector<std::uint32_t>{7});
}

}  // namespace ruleset_test
