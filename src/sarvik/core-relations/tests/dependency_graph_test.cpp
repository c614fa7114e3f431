// The dependency graph: levels from dependencies, write sets in order, and
// a table added twice.
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/core-relations/dependency_graph.h"
#include "support/internal_error.h"

namespace sarvik {
namespace dependency_graph_test {

// Small graphs are built with add_table, given a table, its dependencies and its write set, and
// read back through level_of, levels and write_set. This helper turns a returned set into a vector
// in iteration order, so the comparisons check order as well as membership.
std::vector<TableId> tables(const TableSet& set) { return {set.begin(), set.end()}; }

TEST(DependencyGraph, LevelsFollowDependencies) {
  const TableId a(0), b(1), c(2), d(3);
  DependencyGraph graph;
  graph.add_table(a, {}, {});
  std::vector<TableId> on_a = {a};
  graph.add_table(b, on_a, on_a);
  std::vector<TableId> on_a_b = {a, b};
  // d is named here before it is added: unlike a dependency, a written table need not be in the
  // graph yet. The repeated d must collapse into its first place, giving {d, a} and not id order.
  std::vector<TableId> writes = {d, a, d};
  graph.add_table(c, on_a_b, writes);
  graph.add_table(d, {}, {});
  EXPECT_EQ(*graph.level_of(a), LevelId(0));
  EXPECT_EQ(*graph.level_of(b), LevelId(1));
  // One above the highest dependency: a is at 0 and b at 1, so c is at 2. Writing d does not lift
  // d off level 0.
  EXPECT_EQ(*graph.level_of(c), LevelId(2));
  EXPECT_EQ(*graph.level_of(d), LevelId(0));
  EXPECT_EQ(tables(*graph.levels().get(LevelId(0))), (std::vector<TableId>{a, d}));
  EXPECT_EQ(tables(graph.write_set(c)), (std::vector<TableId>{d, a}));
  EXPECT_TRUE(graph.write_set(d).empty());
  // Caught by hand because EXPECT_THROW would check the type but not the message.
  try {
    graph.add_table(a, {}, {});
    ADD_FAILURE() << "a table was added twice";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "table TableId(0) already added to graph");
  }
  std::vector<TableId> on_unknown = {TableId(9)};
  EXPECT_THROW(graph.add_table(TableId(4), on_unknown, {}), corvane::InternalError);
}

// Copies share their tables until one adds a table: each then sees only
// its own additions, whichever side adds first, and a moved-from graph
// still reads as the one it held.
TEST(DependencyGraph, CopiesAreIndependentOnceEitherAdds) {
  const TableId a(0), b(1), c(2);
  DependencyGraph original;
  original.add_table(a, {}, {});
  std::vector<TableId> on_a = {a};
  for (bool copy_adds_first : {false, true}) {
    DependencyGraph copy(original);
    DependencyGraph& first = copy_adds_first ? copy : original;
    DependencyGraph& second = copy_adds_first ? original : copy;
    first.add_table(b, on_a, on_a);
    // For a table the graph lacks, level_of returns null while write_set throws.
    EXPECT_EQ(second.level_of(b), nullptr);
    EXPECT_THROW(second.write_set(b), corvane::InternalError);
    // c only writes a and depends on nothing, so it joins a at level 0.
    second.add_table(c, {}, on_a);
    EXPECT_EQ(first.level_of(c), nullptr);
    EXPECT_EQ(*first.level_of(b), LevelId(1));
    EXPECT_EQ(tables(first.write_set(b)), (std::vector<TableId>{a}));
    EXPECT_EQ(tables(*second.levels().get(LevelId(0))), (std::vector<TableId>{a, c}));
    EXPECT_EQ(tables(*first.levels().get(LevelId(0))), (std::vector<TableId>{a}));
    // Either side has gained b or c by now; the next pass and the move below need a graph holding
    // a alone.
    original = DependencyGraph();
    original.add_table(a, {}, {});
  }
  DependencyGraph moved(std::move(original));
  EXPECT_EQ(*moved.level_of(a), LevelId(0));
  EXPECT_EQ(*original.level_of(a), LevelId(0));  // NOLINT(bugprone-use-after-move)
  moved.add_table(b, on_a, {});
  EXPECT_EQ(original.level_of(b), nullptr);  // NOLINT(bugprone-use-after-move)
}

}  // namespace dependency_graph_test
}  // namespace sarvik
