// The persistent hash map: copies never see each other's updates, keys of
// one hash stay apart, updates in place touch only unshared nodes, and a
// large map frees without a deep stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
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

// The key is its own hash, so a test can choose which bits agree.
struct IdentityHash {
  std::size_t operator()(std::uint64_t v) const { return static_cast<std::size_t>(v); }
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

TEST(PersistentHashMap, HashesAgreeingOnManyLevels) {
  // Keys that share every bit below the top one, or the low five bits, or
  // none; each added key must leave the others findable.
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  const std::uint64_t keys[] = {0, top, std::uint64_t{1} << 60, 32, 31, top | 1};
  corvane::PersistentHashMap<std::uint64_t, int, IdentityHash> map;
  for (int i = 0; i < 6; ++i) {
    auto before = map;
    map.insert(keys[i], i);
    for (int j = 0; j <= i; ++j) {
      ASSERT_NE(map.find(keys[j]), nullptr) << i << " " << j;
      EXPECT_EQ(*map.find(keys[j]), j);
    }
    EXPECT_EQ(before.find(keys[i]), nullptr);
  }
  EXPECT_EQ(map.find(std::uint64_t{1} << 62), nullptr);
  EXPECT_EQ(map.find(64), nullptr);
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

// Few full hashes (buckets of many keys), and hashes that agree on their
// low 40 bits (paths five levels deep before they part).
struct BucketHash {
  std::size_t operator()(int v) const { return static_cast<std::size_t>(v % 7) * 0x9E3779B97F4A7C15ull; }
};
struct DeepHash {
  std::size_t operator()(int v) const { return static_cast<std::size_t>(v % 97) << 40; }
};

// Seeded random updates on a pool of versions, some copies of others that
// then go their own ways, some dropped (so nodes they shared become
// unshared again and are changed in place): every version must hold what a
// plain map given the same updates holds.
template <class H>
void compare_with_plain_maps(std::uint64_t seed) {
  using Map = corvane::PersistentHashMap<int, int, H>;
  struct Version {
    Map map;
    std::map<int, int> plain;
  };
  std::mt19937_64 random(seed);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::vector<Version> versions(1);
  for (int step = 0; step < 20000; ++step) {
    const std::size_t pick = below(versions.size());
    const std::size_t action = below(10);
    if (action == 0 && versions.size() < 12) {
      versions.push_back(versions[pick]);
      continue;
    }
    if (action == 1 && versions.size() > 1) {
      versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(pick));
      continue;
    }
    const int key = static_cast<int>(below(3000));
    const int value = static_cast<int>(below(1000000));
    versions[pick].map.insert(key, value);
    versions[pick].plain[key] = value;
  }
  for (std::size_t v = 0; v < versions.size(); ++v) {
    for (int key = 0; key < 3000; ++key) {
      const int* found = versions[v].map.find(key);
      auto it = versions[v].plain.find(key);
      if (it == versions[v].plain.end()) {
        ASSERT_EQ(found, nullptr) << "seed " << seed << " version " << v << " key " << key;
      } else {
        ASSERT_NE(found, nullptr) << "seed " << seed << " version " << v << " key " << key;
        ASSERT_EQ(*found, it->second) << "seed " << seed << " version " << v << " key " << key;
      }
    }
  }
}

TEST(PersistentHashMap, SharedAndUnsharedCopiesAgreeWithPlainMaps) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    compare_with_plain_maps<FullHash>(seed);
    compare_with_plain_maps<BucketHash>(seed);
    compare_with_plain_maps<DeepHash>(seed);
  }
}

// An update in place must not show in a copy taken before it, nor one
// made after it in the copy.
TEST(PersistentHashMap, UnsharedUpdatesStayOutOfEarlierCopies) {
  corvane::PersistentHashMap<int, int, FullHash> map;
  for (int i = 0; i < 1000; ++i) map.insert(i, i);
  auto copy = map;
  map.insert(5, -5);
  map.insert(1000, 1000);
  copy.insert(6, -6);
  for (int i = 0; i < 1000; ++i) map.insert(i + 2000, i);
  EXPECT_EQ(*copy.find(5), 5);
  EXPECT_EQ(copy.find(1000), nullptr);
  EXPECT_EQ(copy.find(2000), nullptr);
  EXPECT_EQ(*map.find(5), -5);
  EXPECT_EQ(*map.find(6), 6);
  EXPECT_EQ(*map.find(2999), 999);
}

}  // namespace persistent_hash_map_test
