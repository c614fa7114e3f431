// The value hash and shard choice, and the open-addressing table under the
// shards.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/key_row_table.h"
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

// Keys come in pairs whose hashes differ only above the 32 bits a slot
// keeps, and all crowd 97 positions, so that probes run through long
// clusters with deleted slots in them; checked against a map through
// inserts, erasures, growth, in-place reserves and a clear. Keys 2j and
// 2j + 1 share the hash bits a slot keeps, so the guess of a find's first
// compared slot often names the other key's row. Every other miss is
// inserted into the vacancy its find gave, which must be the slot a plain
// insert takes: a twin table taking every key by insert keeps its rows in
// the same slots.
TEST(KeyRowTable, AgreesWithAMapThroughCollisionsErasuresAndGrowth) {
  std::vector<std::uint64_t> key_of_row;
  auto hash_of = [](std::uint64_t key) { return ((key / 2) % 97) | ((key % 2) << 40); };
  KeyRowTable table;
  KeyRowTable twin;
  std::map<std::uint64_t, RowId> model;
  auto find_in = [&](KeyRowTable& t, std::uint64_t key) -> KeyRowTable::Slot* {
    return t.find(hash_of(key), [&](RowId row) { return key_of_row[row.index()] == key; });
  };
  auto find = [&](std::uint64_t key) { return find_in(table, key); };
  auto slot_order = [](KeyRowTable& t) {
    std::vector<RowId> rows;
    t.for_each([&](RowId& row) { rows.push_back(row); });
    return rows;
  };
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    const std::uint64_t key = rng() % 600;
    KeyRowTable::Slot* vacancy = nullptr;
    KeyRowTable::Slot* found = table.find_or_vacancy(
        hash_of(key), [&](RowId row) { return key_of_row[row.index()] == key; }, vacancy);
    ASSERT_EQ(found, find(key)) << step;
    auto it = model.find(key);
    ASSERT_EQ(found != nullptr, it != model.end()) << step;
    // The guess is the first slot find compares (its own when that holds
    // the key), or says the key is absent only when it is.
    const KeyRowTable::Guess guess = table.guess(hash_of(key));
    if (guess.absent) {
      ASSERT_EQ(found, nullptr) << step;
    }
    ASSERT_FALSE(guess.absent && guess.slot != nullptr) << step;
    if (guess.slot != nullptr && key_of_row[guess.slot->row.index()] == key) {
      ASSERT_EQ(found, guess.slot) << step;
    }
    if (found != nullptr && guess.slot != nullptr && found != guess.slot) {
      ASSERT_NE(key_of_row[guess.slot->row.index()], key) << step;
    }
    if (found != nullptr) {
      ASSERT_EQ(found->row, it->second);
      if (rng() % 2 == 0) {
        table.erase(found);
        twin.erase(find_in(twin, key));
        model.erase(it);
      }
    } else {
      const RowId row = RowId::from_usize(key_of_row.size());
      key_of_row.push_back(key);
      if (step % 2 == 0) {
        table.insert_at(vacancy, hash_of(key), row);
      } else {
        table.insert(hash_of(key), row);
      }
      twin.insert(hash_of(key), row);
      model.emplace(key, row);
    }
    ASSERT_EQ(table.size(), model.size());
    if (step % 100 == 0) {
      ASSERT_EQ(slot_order(table), slot_order(twin)) << step;
    }
    if (step % 5000 == 4999) {
      table.reserve(table.size() + 1);
      twin.reserve(twin.size() + 1);
    }
  }
  EXPECT_EQ(slot_order(table), slot_order(twin));
  std::size_t visited = 0;
  table.for_each([&](RowId& row) {
    EXPECT_EQ(model.at(key_of_row[row.index()]), row);
    ++visited;
  });
  EXPECT_EQ(visited, model.size());
  const std::size_t capacity = table.capacity();
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_GE(table.capacity(), capacity);
  for (const auto& [key, row] : model) EXPECT_EQ(find(key), nullptr) << key;
}

// A rehash places each key where inserting the keys one by one, in the
// order of the old slots, would: a twin with the grown slot count taken
// key by key holds the same rows in the same slots. The cases crowd the
// homes into long runs, into the last slots (walks wrap to the front), and
// leave deleted marks behind, where a rehash that skips known-taken slots
// could put a key past a free slot its lookups stop at.
TEST(KeyRowTable, RehashPlacesEachKeyAsInsertingItWould) {
  // The inverse of the odd constant that mixes a hash's kept bits, so that
  // a case can choose the mixed bits, and so the homes, of its keys.
  std::uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 0x9e3779b1u * inverse;
  auto with_mixed = [&](std::uint32_t mixed, std::uint64_t key) {
    return static_cast<std::uint64_t>(mixed * inverse) | (key << 32);
  };
  struct Case {
    const char* what;
    std::uint64_t (*mixed)(std::uint64_t key, std::mt19937& rng);
    bool erases;
  };
  const std::vector<Case> cases = {
      {"random homes", [](std::uint64_t, std::mt19937& rng) -> std::uint64_t { return rng(); }, false},
      {"random homes, half erased", [](std::uint64_t, std::mt19937& rng) -> std::uint64_t { return rng(); }, true},
      {"a few homes shared by many keys",
       [](std::uint64_t, std::mt19937& rng) -> std::uint64_t { return (rng() % 64) << 26; }, false},
      {"homes in the last slots", [](std::uint64_t, std::mt19937& rng) -> std::uint64_t { return ~(rng() % (1u << 27)); },
       false},
      {"homes in the last slots, half erased",
       [](std::uint64_t, std::mt19937& rng) -> std::uint64_t { return ~(rng() % (1u << 27)); }, true},
      {"homes descending", [](std::uint64_t key, std::mt19937&) -> std::uint64_t { return ~(key << 16); }, false},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(11);
    std::vector<std::uint64_t> hash_of_row;
    KeyRowTable table;
    auto find = [&](KeyRowTable& t, RowId row) {
      return t.find(hash_of_row[row.index()], [&](RowId r) { return r == row; });
    };
    for (int round = 0; round < 8; ++round) {
      const std::size_t adds = 40 + table.size();
      for (std::size_t i = 0; i < adds; ++i) {
        const RowId row = RowId::from_usize(hash_of_row.size());
        hash_of_row.push_back(with_mixed(static_cast<std::uint32_t>(c.mixed(row.index(), rng)), row.index()));
        table.insert(hash_of_row.back(), row);
      }
      std::vector<RowId> before;
      table.for_each([&](RowId& row) { before.push_back(row); });
      if (c.erases) {
        for (std::size_t i = 0; i < before.size(); i += 2) table.erase(find(table, before[i]));
        before.clear();
        table.for_each([&](RowId& row) { before.push_back(row); });
      }
      table.reserve(table.capacity() + 1);
      KeyRowTable twin;
      twin.reserve(table.capacity());
      ASSERT_EQ(twin.slot_count(), table.slot_count()) << c.what;
      for (RowId row : before) twin.insert(hash_of_row[row.index()], row);
      std::vector<RowId> rows;
      std::vector<RowId> twin_rows;
      table.for_each([&](RowId& row) { rows.push_back(row); });
      twin.for_each([&](RowId& row) { twin_rows.push_back(row); });
      ASSERT_EQ(rows, twin_rows) << c.what << " round " << round;
      for (RowId row : before) {
        const KeyRowTable::Slot* slot = find(table, row);
        ASSERT_TRUE(slot != nullptr && slot->row == row) << c.what << " round " << round << " row " << row.index();
      }
    }
  }
}

// A table that erasures left sparse gives its slots back and still finds
// every key it keeps, through the collisions of keys sharing their kept
// hash bits; one still loaded enough, or too small to matter, keeps them.
// A shrunk table grows again as one never shrunk.
TEST(KeyRowTable, ShrinksOnlyWhenErasuresLeftItSparse) {
  struct Case {
    std::size_t inserted;
    std::size_t kept;  // every (inserted / kept)-th key stays
    bool shrinks;
  };
  const std::vector<Case> cases = {
      {20000, 100, true},     // far under its load: shrinks to a few hundred slots
      {20000, 4000, true},    // an eighth full: shrinks
      {20000, 10000, true},   // under three eighths of its 32768 slots: shrinks
      {24576, 12288, false},  // three eighths full: keeps its slots
      {600, 10, false},       // small: keeps its slots
  };
  auto hash_of = [](std::uint64_t key) { return (key / 2) | ((key % 2) << 40); };
  for (const Case& c : cases) {
    KeyRowTable table;
    for (std::uint64_t key = 0; key < c.inserted; ++key) table.insert(hash_of(key), RowId::from_usize(key));
    const std::size_t every = c.inserted / c.kept;
    auto kept = [&](std::uint64_t key) { return key % every == 0; };
    for (std::uint64_t key = 0; key < c.inserted; ++key) {
      if (kept(key)) continue;
      KeyRowTable::Slot* slot = table.find(hash_of(key), [&](RowId row) { return row.index() == key; });
      ASSERT_NE(slot, nullptr) << key;
      table.erase(slot);
    }
    const std::size_t slots = table.slot_count();
    EXPECT_EQ(table.sparse(), c.shrinks) << c.kept;
    EXPECT_EQ(table.shrink_if_sparse(), c.shrinks) << c.kept;
    EXPECT_FALSE(table.shrink_if_sparse()) << c.kept;
    ASSERT_EQ(table.size(), c.kept);
    if (c.shrinks) {
      EXPECT_LT(table.slot_count(), slots) << c.kept;
      EXPECT_LE(table.size() * 2, table.slot_count()) << c.kept;
    } else {
      EXPECT_EQ(table.slot_count(), slots) << c.kept;
    }
    for (std::uint64_t key = 0; key < c.inserted; ++key) {
      const KeyRowTable::Slot* slot = table.find(hash_of(key), [&](RowId row) { return row.index() == key; });
      ASSERT_EQ(slot != nullptr, kept(key)) << c.kept << " " << key;
      if (slot != nullptr) {
        ASSERT_EQ(slot->row, RowId::from_usize(key));
      }
    }
    for (std::uint64_t key = c.inserted; key < 2 * c.inserted; ++key) table.insert(hash_of(key), RowId::from_usize(key));
    ASSERT_EQ(table.size(), c.kept + c.inserted);
    std::size_t visited = 0;
    table.for_each([&](RowId& row) {
      EXPECT_TRUE(row.index() >= c.inserted || kept(row.index())) << row.index();
      ++visited;
    });
    EXPECT_EQ(visited, table.size());
  }
}

TEST(KeyRowTable, RefusesTheRowIdsThatMarkSlots) {
  KeyRowTable table;
  for (std::uint32_t raw : {KeyRowTable::kFree.raw(), KeyRowTable::kDeleted.raw()}) {
    EXPECT_THROW(table.insert(5, RowId(raw)), corvane::InternalError) << raw;
  }
  table.insert(5, RowId(KeyRowTable::kMaxRow));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_NE(table.find(5, [](RowId) { return true; }), nullptr);
}

}  // namespace hash_test
}  // namespace sarvik
