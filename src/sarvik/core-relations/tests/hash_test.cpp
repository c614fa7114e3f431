// The value hash and shard choice, and the open-addressing table under the
// shards.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/raw_table.h"

namespace sarvik {
namespace hash_test {

std::vector<Value> vals(std::initializer_list<std::uint32_t> raw) {
  std::vector<Value> out;
  for (std::uint32_t r : raw) out.push_back(Value(r));
  return out;
}

TEST(Hash, KeyHashesAndTheirShards) {
  EXPECT_EQ(hash_key(vals({1})), 0xa8b98aa717c4d5ebull);
  EXPECT_EQ(hash_key_prefixed(vals({3, 4})), 0x90a84c4d66bfd731ull);
  EXPECT_EQ(shard_of(hash_key(vals({1})), 3), ShardId(2));
  EXPECT_EQ(shard_of(hash_key_prefixed(vals({3, 4})), 3), ShardId(2));
  EXPECT_EQ(hash_key({}), 0u);
  EXPECT_EQ(hash_key(vals({0})), 0u);
  EXPECT_EQ(shard_of(0xFFFFFFFFFFFFFFFFull, 0), ShardId(0));
}

TEST(Hash, ShardCountDoesNotFollowTheThreadCount) {
  for (std::size_t threads : {1u, 15u}) {
    ScopedThreadCount count(threads);
    ShardData<int> shards;
    EXPECT_EQ(shards.bits(), 6u);
    EXPECT_EQ(shards.size(), 64u);
  }
}

TEST(Hash, ByteStringWords) {
  EXPECT_EQ(byte_string_word(""), 0xbc13060e2d1aac79ull);
  // Each length class of the step gives distinct words for distinct texts.
  const std::vector<std::string> texts = {"a", "ab", "abc", "abcd", "abcdefg", "abcdefgh",
                                          "0123456789abcdef", "0123456789abcdefg",
                                          std::string(100, 'x'), std::string(100, 'x') + "y"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_NE(byte_string_word(texts[i]), byte_string_word(texts[j])) << texts[i] << " / " << texts[j];
    }
  }
}

// A table of ids naming rows of `rows`, as the shard tables keep them.
struct IdTable {
  std::vector<std::uint64_t> rows;
  RawTable<std::uint32_t> table;

  std::uint64_t hash_of(std::uint32_t id) const { return rows[id] * 0x9E3779B97F4A7C15ull; }
  void add(std::uint64_t row) {
    rows.push_back(row);
    auto id = static_cast<std::uint32_t>(rows.size() - 1);
    table.insert(hash_of(id), id, [this](std::uint32_t stored) { return hash_of(stored); });
  }
  const std::uint32_t* find(std::uint64_t row) const {
    return table.find(row * 0x9E3779B97F4A7C15ull, [&](std::uint32_t id) { return rows[id] == row; });
  }
};

TEST(RawTable, FindsGrowsErasesAndClearsKeepingCapacity) {
  IdTable t;
  for (std::uint64_t r = 0; r < 1000; ++r) t.add(r * 3);
  EXPECT_EQ(t.table.size(), 1000u);
  for (std::uint64_t r = 0; r < 1000; ++r) {
    const std::uint32_t* found = t.find(r * 3);
    ASSERT_NE(found, nullptr) << r;
    EXPECT_EQ(*found, r);
  }
  EXPECT_EQ(t.find(1), nullptr);
  t.table.erase(const_cast<std::uint32_t*>(t.find(30)));
  EXPECT_EQ(t.find(30), nullptr);
  EXPECT_NE(t.find(33), nullptr);
  const std::size_t capacity = t.table.capacity();
  t.table.clear();
  EXPECT_EQ(t.table.size(), 0u);
  EXPECT_GE(t.table.capacity(), capacity);
  EXPECT_EQ(t.find(33), nullptr);
}

}  // namespace hash_test
}  // namespace sarvik
