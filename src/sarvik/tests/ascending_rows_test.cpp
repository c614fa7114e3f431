// The relaxation's waiting rows: taken smallest first across the word and
// level boundaries, duplicates kept once, and the faults on misuse.
#include "sarvik/extraction/ascending_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/internal_error.h"

namespace sarvik {
namespace {

// Drains the set, returning the rows in the order taken.
std::vector<std::uint32_t> drain(AscendingRows& rows) {
  std::vector<std::uint32_t> out;
  while (!rows.empty()) out.push_back(rows.take_first());
  return out;
}

struct InsertCase {
  std::string name;
  std::size_t count;
  std::vector<std::uint32_t> inserted;
  std::vector<std::uint32_t> taken;
};

TEST(AscendingRowsTest, TakesTheInsertedRowsInIncreasingOrder) {
  const std::vector<InsertCase> cases = {
      {"no rows at all", 0, {}, {}},
      {"one row of one", 1, {0}, {0}},
      // The last bit of a word and the first of the next.
      {"a word boundary", 65, {64, 63, 0}, {0, 63, 64}},
      {"a row inserted twice is taken once", 10, {7, 3, 7, 3}, {3, 7}},
      // 4096 rows fill the 64 words one summary word covers: row 4096
      // starts a second summary word, so a third level appears.
      {"a summary word boundary", 4097, {4096, 4095, 1}, {1, 4095, 4096}},
      // Three levels of summaries over rows far apart.
      {"rows far apart in three levels", 300000, {299999, 262144, 262143, 5}, {5, 262143, 262144, 299999}},
  };
  for (const InsertCase& c : cases) {
    AscendingRows rows(c.count);
    for (std::uint32_t r : c.inserted) rows.insert(r);
    EXPECT_EQ(drain(rows), c.taken) << c.name;
    EXPECT_TRUE(rows.empty()) << c.name;
  }
}

// A pass interleaves: rows after the one taken join while it runs, and a
// row taken may come back later, as the relaxation's next pass has it.
TEST(AscendingRowsTest, AgreesWithAnOrderedSetUnderInterleavedUse) {
  for (const std::size_t count : {std::size_t{70}, std::size_t{5000}, std::size_t{270000}}) {
    std::mt19937 random(static_cast<std::uint32_t>(count));
    std::uniform_int_distribution<std::uint32_t> any(0, static_cast<std::uint32_t>(count - 1));
    AscendingRows rows(count);
    std::set<std::uint32_t> expected;
    for (int step = 0; step < 20000; ++step) {
      if (expected.empty() || random() % 3 != 0) {
        const std::uint32_t r = any(random);
        rows.insert(r);
        expected.insert(r);
        continue;
      }
      ASSERT_FALSE(rows.empty()) << count;
      ASSERT_EQ(rows.take_first(), *expected.begin()) << count << " at step " << step;
      expected.erase(expected.begin());
    }
    std::vector<std::uint32_t> rest(expected.begin(), expected.end());
    EXPECT_EQ(drain(rows), rest) << count;
  }
}

TEST(AscendingRowsTest, FaultsOnARowPastTheEndAndOnTakingFromNothing) {
  AscendingRows rows(100);
  EXPECT_THROW(rows.insert(100), corvane::InternalError);
  EXPECT_THROW(rows.take_first(), corvane::InternalError);
  AscendingRows none(0);
  EXPECT_TRUE(none.empty());
  EXPECT_THROW(none.insert(0), corvane::InternalError);
  EXPECT_THROW(none.take_first(), corvane::InternalError);
}

}  // namespace
}  // namespace sarvik
