// The flat record containers against the ordered maps they replace: the
// same entries in the same order after the same operations, since the
// encoder writes records and parameters in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zelqa/id_map.h"
#include "zelqa/ids.h"
#include "zelqa/parameters.h"

namespace zelqa {
namespace {

using Flat = IdMap<VariableID, std::string>;
using Tree = std::map<VariableID, std::string>;

std::vector<std::pair<std::uint64_t, std::string>> flat_entries(const Flat& m) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const auto& [k, v] : m) out.emplace_back(k.value, v);
  return out;
}
std::vector<std::pair<std::uint64_t, std::string>> tree_entries(const Tree& m) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const auto& [k, v] : m) out.emplace_back(k.value, v);
  return out;
}

// Seeded random operations, keys in a small range so that they collide,
// applied to both; they agree after every step.
TEST(IdMap, AgreesWithAnOrderedMap) {
  std::mt19937_64 rng(24);
  Flat flat;
  Tree tree;
  for (int step = 0; step < 4000; ++step) {
    const VariableID key(rng() % 64);
    const std::string value = std::to_string(step);
    switch (rng() % 5) {
      case 0:
        EXPECT_EQ(flat.emplace(key, value).second, tree.emplace(key, value).second);
        break;
      case 1:
        EXPECT_EQ(flat.insert_or_assign(key, value).second, tree.insert_or_assign(key, value).second);
        break;
      case 2:
        EXPECT_EQ(flat.erase(key), tree.erase(key));
        break;
      case 3:
        flat[key] += "+";
        tree[key] += "+";
        break;
      case 4:
        ASSERT_EQ(flat.contains(key), tree.contains(key));
        if (tree.contains(key)) {
          EXPECT_EQ(flat.at(key), tree.at(key));
        }
        break;
    }
    ASSERT_EQ(flat_entries(flat), tree_entries(tree)) << "after step " << step;
  }
  EXPECT_THROW((void)flat.at(VariableID(1000)), std::out_of_range);
}

// A batch in any order, with repeated keys, as the assembly collects
// constraints: sorted once, the last of equal keys kept, as a run of
// insert_or_assign leaves it.
TEST(IdMap, FromEntriesKeepsTheLastOfEqualKeys) {
  std::mt19937_64 rng(7);
  std::vector<std::pair<VariableID, std::string>> batch;
  Tree tree;
  for (int k = 0; k < 3000; ++k) {
    const VariableID key(rng() % 500);
    batch.emplace_back(key, std::to_string(k));
    tree.insert_or_assign(key, std::to_string(k));
  }
  EXPECT_EQ(flat_entries(Flat::from_entries(std::move(batch))), tree_entries(tree));
  EXPECT_TRUE(Flat::from_entries({}).empty());
  // Ascending batches are kept as they are; a repeat at the end still
  // leaves the last.
  Flat ascending = Flat::from_entries({{VariableID(1), "a"}, {VariableID(4), "b"}, {VariableID(9), "c"}});
  EXPECT_EQ(flat_entries(ascending), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "a"}, {4, "b"}, {9, "c"}}));
  Flat repeated = Flat::from_entries({{VariableID(1), "a"}, {VariableID(4), "b"}, {VariableID(4), "c"}});
  EXPECT_EQ(flat_entries(repeated), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "a"}, {4, "c"}}));
}

// Keys in byte order (bytes above 0x7f after ASCII, the empty key first),
// the first of equal keys kept, as std::map does.
TEST(Parameters, AgreeWithAnOrderedMap) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"subscripts", "[1]"}, {"", "empty"}, {"forall.10", "a"}, {"forall.2", "b"},
      {"\xc3\xa9", "e"},     {"Z", "z"},    {"forall.2", "again"}, {"a", ""}};
  Parameters flat;
  std::map<std::string, std::string> tree;
  for (const auto& [k, v] : entries) EXPECT_EQ(flat.emplace(k, v).second, tree.emplace(k, v).second) << k;
  EXPECT_TRUE(flat == tree);
  std::vector<std::pair<std::string, std::string>> walked(flat.begin(), flat.end());
  EXPECT_EQ(walked, (std::vector<std::pair<std::string, std::string>>(tree.begin(), tree.end())));
  EXPECT_EQ(flat.at("forall.2"), "b");
  EXPECT_FALSE(flat.contains("forall.1"));
  EXPECT_THROW((void)flat.at("missing"), std::out_of_range);

  const Parameters listed = {{"k", "first"}, {"k", "second"}, {"b", "x"}};
  EXPECT_TRUE(listed == (std::map<std::string, std::string>{{"b", "x"}, {"k", "first"}}));
  EXPECT_FALSE(listed == (std::map<std::string, std::string>{{"b", "x"}}));
}

// Seeded random entries, texts from empty to past the room kept inside the
// record and holding zero bytes, added in and out of order to copies and to
// moved-from and cleared parameters: they hold what an ordered map holds,
// and parameters of the same entries are equal whatever the order.
TEST(Parameters, PackedEntriesAgreeWithAnOrderedMapAcrossCopiesAndGrowth) {
  std::mt19937_64 rng(57);
  auto text = [&rng] {
    std::string s(rng() % 3 == 0 ? rng() % 40 : rng() % 4, 'a');
    for (char& c : s) c = "ab\0z\xff"[rng() % 5];
    return s;
  };
  using Tree = std::map<std::string, std::string>;
  auto entries_of = [](const auto& m) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [k, v] : m) out.emplace_back(std::string(k), std::string(v));
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    Parameters flat;
    Tree tree;
    const int n = static_cast<int>(rng() % 7);
    for (int k = 0; k < n; ++k) {
      const std::string key = text();
      const std::string value = text();
      Parameters before = flat;  // a copy keeps its entries while the original grows
      const Tree tree_before = tree;
      ASSERT_EQ(flat.emplace(key, value).second, tree.emplace(key, value).second);
      ASSERT_EQ(entries_of(flat), entries_of(tree)) << "round " << round << ", entry " << k;
      ASSERT_EQ(entries_of(before), entries_of(tree_before));
      ASSERT_EQ(flat.size(), tree.size());
      ASSERT_EQ(flat.at(key), tree.at(key));
      ASSERT_EQ(flat.count(key + "\x01"), tree.count(key + "\x01"));
    }
    // The same entries added last to first give equal parameters.
    Parameters reversed;
    const auto in_order = entries_of(tree);
    for (auto it = in_order.rbegin(); it != in_order.rend(); ++it) reversed.emplace(it->first, it->second);
    EXPECT_TRUE(reversed == flat);
    EXPECT_TRUE(reversed == tree);
    Parameters moved = std::move(reversed);
    EXPECT_EQ(entries_of(moved), in_order);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.begin(), moved.end());
    EXPECT_TRUE(moved.emplace("k", "v").second);
    EXPECT_EQ(entries_of(moved), (std::vector<std::pair<std::string, std::string>>{{"k", "v"}}));
  }
}

// Seeded random batches appended at once after random entries: sorted
// batches (the one-growth path), batches out of order or repeating a key,
// empty keys and values, and keys and values of every length to 23 bytes
// (the short copies' cases and a memcpy beyond them): the parameters are
// those emplace gives entry by entry, byte for byte, and an entry added
// after them still lands in order.
TEST(Parameters, AppendingAnAscendingBatchIsEmplacingEachEntry) {
  std::mt19937_64 rng(5757);
  auto text = [&rng] {
    // Mostly a few bytes, so that keys repeat.
    std::string s(rng() % 3 == 0 ? rng() % 24 : rng() % 4, 'a');
    for (char& c : s) c = "ab\0z"[rng() % 4];
    return s;
  };
  for (int round = 0; round < 1000; ++round) {
    Parameters one_by_one;
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) one_by_one.emplace(text(), text());
    Parameters batched = one_by_one;
    std::vector<std::pair<std::string, std::string>> batch(rng() % 5);
    for (auto& [key, value] : batch) {
      key = text();
      value = text();
    }
    if (rng() % 2 == 0) std::sort(batch.begin(), batch.end());
    std::vector<Parameters::value_type> views(batch.begin(), batch.end());
    for (const auto& [key, value] : views) one_by_one.emplace(key, value);
    batched.append_ascending(views);
    ASSERT_TRUE(batched == one_by_one) << "round " << round;
    ASSERT_EQ(batched.size(), one_by_one.size());
    const std::string later = text() + "~";
    ASSERT_EQ(batched.emplace(later, "v").second, one_by_one.emplace(later, "v").second);
    ASSERT_TRUE(batched == one_by_one) << "round " << round << ", entry after the batch";
  }
}

}  // namespace
}  // namespace zelqa
