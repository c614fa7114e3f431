// The node table over nodes whose hashes are chosen: nodes of one hash,
// and nodes whose hashes differ but meet once folded to the map's key,
// each find their own value, and a node never added finds none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_sarvik/node_table.h"

namespace corvane::sarvik_conversion {
namespace node_table_test {

struct FakeNode {
  std::uint64_t hash;
  std::string name;
  std::uint64_t scoped_hash() const { return hash; }
  friend bool operator==(const FakeNode& a, const FakeNode& b) { return a.hash == b.hash && a.name == b.name; }
};

TEST(NodeTable, NodesSharingAHashOrAFoldedKeyKeepTheirOwnValues) {
  struct Case {
    const char* what;
    std::vector<FakeNode> added;
    std::vector<FakeNode> absent;
  };
  const std::vector<Case> cases = {
      {"one hash, several nodes", {{7, "a"}, {7, "b"}, {7, "c"}}, {{7, "d"}}},
      {"hashes apart whose halves fold alike",
       {{0x0000000100000000, "high"}, {0x0000000000000001, "low"}, {0x0000000300000002, "both"}},
       {{0x0000000200000003, "both"}, {0x0000000100000000, "low"}}},
      {"a fold meeting a hash met twice",
       {{0x0000000500000000, "x"}, {0x0000000000000005, "y"}, {0x0000000500000000, "z"}},
       {{0x0000000000000005, "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeTable<FakeNode, int> table;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      ASSERT_EQ(table.find(c.added[i]), nullptr);
      table.add(c.added[i], static_cast<int>(i));
    }
    EXPECT_EQ(table.size(), c.added.size());
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      const int* found = table.find(c.added[i]);
      ASSERT_NE(found, nullptr) << c.added[i].name;
      EXPECT_EQ(*found, static_cast<int>(i)) << c.added[i].name;
    }
    for (const FakeNode& n : c.absent) EXPECT_EQ(table.find(n), nullptr) << n.name;
  }
}

}  // namespace node_table_test
}  // namespace corvane::sarvik_conversion
