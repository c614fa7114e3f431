// DenseIdMap and RecyclingIdMap: growth only where an operation may grow,
// ownership of the values, iteration order and the reuse order of freed ids.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/numeric-id/dense_id_map.h"
#include "sarvik/numeric-id/recycling_id_map.h"
#include "support/internal_error.h"

namespace sarvik {
namespace dense_id_map_test {

SARVIK_ID_TYPE(SlotId);

using Counted = std::shared_ptr<int>;

TEST(DenseIdMap, GrowsOnlyWhereAnOperationMayGrow) {
  DenseIdMap<SlotId, std::string> map;
  map.insert(SlotId(5), "five");
  EXPECT_EQ(map.slot_count(), 6u);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(map.get(SlotId(i)), nullptr);
  EXPECT_EQ(*map.get(SlotId(5)), "five");

  // A lookup far beyond the slots finds nothing and grows nothing; a take
  // of the same id grows the slots up to it.
  EXPECT_EQ(map.get(SlotId(100)), nullptr);
  EXPECT_EQ(map.slot_count(), 6u);
  EXPECT_FALSE(map.take(SlotId(100)).has_value());
  EXPECT_EQ(map.slot_count(), 101u);
  EXPECT_EQ(map.next_id(), SlotId(101));
  EXPECT_EQ(map.push("pushed"), SlotId(101));
}

TEST(DenseIdMap, OwnsItsValues) {
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  DenseIdMap<SlotId, Counted> map;
  map.insert(SlotId(0), first);
  map.insert(SlotId(0), second);
  // The replaced value is released, the new one kept.
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 2);

  auto third = std::make_shared<int>(3);
  map.insert(SlotId(3), third);
  map.resize(2);
  EXPECT_EQ(third.use_count(), 1);
  EXPECT_EQ(second.use_count(), 2);
}

TEST(DenseIdMap, FillsAnEmptySlotOnceAndFaultsOnRemovingAnEmptyOne) {
  DenseIdMap<SlotId, int> map;
  int calls = 0;
  auto make = [&calls] { return ++calls * 10; };
  EXPECT_EQ(map.get_or_insert_with(SlotId(2), make), 10);
  map.get_or_insert_with(SlotId(2), make) += 1;
  EXPECT_EQ(map.get_or_insert_with(SlotId(2), make), 11);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(map.remove_expect(SlotId(2)), 11);
  try {
    map.remove_expect(SlotId(2));
    ADD_FAILURE() << "removed an empty slot";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "removing an empty slot of SlotId(2)");
  }
}

TEST(DenseIdMap, IteratesFilledSlotsInIdOrder) {
  DenseIdMap<SlotId, char> map;
  map.insert(SlotId(2), 'c');
  map.insert(SlotId(0), 'a');
  std::vector<std::pair<SlotId, char>> seen;
  for (auto [id, value] : map) seen.emplace_back(id, value);
  EXPECT_EQ(seen, (std::vector<std::pair<SlotId, char>>{{SlotId(0), 'a'}, {SlotId(2), 'c'}}));
}

TEST(RecyclingIdMap, ReusesTheLastFreedIdFirst) {
  RecyclingIdMap<SlotId, std::string> map;
  SlotId a = map.add("A");
  SlotId b = map.add("B");
  EXPECT_EQ(*map.take(a), "A");
  EXPECT_EQ(*map.take(b), "B");
  // Taking an empty slot frees nothing: no id is ever handed out twice.
  EXPECT_FALSE(map.take(a).has_value());
  EXPECT_EQ(map.add("C"), b);
  EXPECT_EQ(map.add("D"), a);
  EXPECT_EQ(map.add("E"), SlotId(2));
  EXPECT_EQ(*map.get(a), "D");
}

}  // namespace dense_id_map_test
}  // namespace sarvik
