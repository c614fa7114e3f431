// The persistent hash map: copies never see each other's updates, keys of
// one hash stay apart, and a large map frees without a deep stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/persistent_hash_map.h"

namespace persistent_hash_map_test {

// Two hashes only, so most keys collide.
struct CoarseHash {
  std::size_t operator()(const std::string& s) const { return s.size() % 2; }
};
struct FullHash {
  std::size_t operator()(int v) const { return static_cast<std::size_t>(v) * 0x9E3779B97F4A7C15ull; }
};

using Coarse = corvane::PersistentHashMap<std::string, int, CoarseHash>;

TEST(PersistentHashMap, CopiesAreIsolatedAndCollisionsKeptApart) {
  Coarse a;
  EXPECT_EQ(a.find("x"), nullptr);
  a.insert("x", 1);
  a.insert("yy", 2);
  a.insert("z", 3);  // same hash as "x"
  Coarse b = a;
  b.insert("x", 10);
  b.insert("w", 4);
  auto value = [](const Coarse& map, const char* key) {
    const int* found = map.find(key);
    return found == nullptr ? -1 : *found;
  };
  struct Row {
    const char* key;
    int in_a;
    int in_b;
  };
  // "q" has the hash of "x" and "z" but is absent.
  for (const Row& row : {Row{"x", 1, 10}, Row{"yy", 2, 2}, Row{"z", 3, 3}, Row{"w", -1, 4}, Row{"q", -1, -1}}) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(value(a, row.key), row.in_a);
    EXPECT_EQ(value(b, row.key), row.in_b);
  }
}

TEST(PersistentHashMap, ManyVersionsOfALargeMap) {
  corvane::PersistentHashMap<int, int, FullHash> map;
  std::vector<corvane::PersistentHashMap<int, int, FullHash>> versions;
  constexpr int n = 200000;
  for (int i = 0; i < n; ++i) {
    map.insert(i, i * 2);
    if (i % 50000 == 0) versions.push_back(map);
  }
  for (int i = 0; i < n; i += 997) ASSERT_EQ(*map.find(i), i * 2);
  EXPECT_EQ(versions[1].find(50001), nullptr);
  EXPECT_EQ(*versions[1].find(50000), 100000);
}

}  // namespace persistent_hash_map_test
