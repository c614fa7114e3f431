// The dependency graph: levels from dependencies, write sets in order, and
// a table added twice.
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/core-relations/dependency_graph.h"
#include "support/internal_error.h"

namespace sarvik {
namespace dependency_graph_test {

std::vector<TableId> tables(const TableSet& set) { return {set.begin(), set.end()}; }

TEST(DependencyGraph, LevelsFollowDependencies) {
  const TableId a(0), b(1), c(2), d(3);
  DependencyGraph graph;
  graph.add_table(a, {}, {});
  std::vector<TableId> on_a = {a};
  graph.add_table(b, on_a, on_a);
  std::vector<TableId> on_a_b = {a, b};
  std::vector<TableId> writes = {d, a, d};
  graph.add_table(c, on_a_b, writes);
  graph.add_table(d, {}, {});
  EXPECT_EQ(*graph.level_of(a), LevelId(0));
  EXPECT_EQ(*graph.level_of(b), LevelId(1));
  EXPECT_EQ(*graph.level_of(c), LevelId(2));
  EXPECT_EQ(*graph.level_of(d), LevelId(0));
  EXPECT_EQ(tables(*graph.levels().get(LevelId(0))), (std::vector<TableId>{a, d}));
  EXPECT_EQ(tables(graph.write_set(c)), (std::vector<TableId>{d, a}));
  EXPECT_TRUE(graph.write_set(d).empty());
  try {
    graph.add_table(a, {}, {});
    ADD_FAILURE() << "a table was added twice";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "table TableId(0) already added to graph");
  }
  std::vector<TableId> on_unknown = {TableId(9)};
  EXPECT_THROW(graph.add_table(TableId(4), on_unknown, {}), corvane::InternalError);
}

}  // namespace dependency_graph_test
}  // namespace sarvik
