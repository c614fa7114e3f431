// The union-find table's row index: every entered id finds its row and no
// other id finds one, whichever form the index holds, across its turns
// between the array and the hash, a copy and a clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/displaced_row_index.h"

namespace sarvik {
namespace displaced_row_index_test {

struct Entered {
  DisplacedRowIndex index;
  std::vector<std::pair<Value, Value>> rows;

  void enter(std::uint32_t id) {
    index.make_room(id, rows.size() + 1, [&] { return std::span<const std::pair<Value, Value>>(rows); });
    index.set(id, RowId::from_usize(rows.size()));
    rows.emplace_back(Value(id), Value(0));
  }

  // Empty when every entered id finds its row and the ids between them
  // (and one beyond the largest) find none.
  std::string mismatch() const {
    std::vector<std::int64_t> row_of;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::uint32_t id = rows[r].first.raw();
      if (row_of.size() <= id + 1) row_of.resize(id + 2, -1);
      row_of[id] = static_cast<std::int64_t>(r);
    }
    for (std::uint32_t id = 0; id < row_of.size(); ++id) {
      const std::optional<RowId> got = index.find(id);
      const std::int64_t want = row_of[id];
      if (got.has_value() != (want >= 0) || (got && got->raw() != want)) return "id " + std::to_string(id);
    }
    return "";
  }
};

TEST(DisplacedRowIndex, FindsEachRowInEitherForm) {
  struct Case {
    std::string name;
    std::function<std::uint32_t(std::uint32_t)> id;
    std::uint32_t n;
    // The form after the first id, and after the last.
    bool dense_first;
    bool dense_last;
  };
  const Case cases[] = {
      {"ids as dense as a plain run's", [](std::uint32_t i) { return (i * 7919) % 5000; }, 5000, true, true},
      {"one id in a hundred", [](std::uint32_t i) { return 100 * i + 99; }, 5000, false, false},
      // A few thin ids, then every id below them: the hash turns back to
      // the array, which must hold the rows entered while hashed.
      {"thin, then filled in", [](std::uint32_t i) { return i < 8 ? 40000 + 997 * i : i - 8; }, 40008, false, true},
      // Dense at first, then one id far beyond: the array turns to the
      // hash, which must hold the rows entered before.
      {"dense, then one far id", [](std::uint32_t i) { return i < 3000 ? i : 1000000 + i; }, 3001, true, false},
  };
  for (const Case& k : cases) {
    Entered e;
    for (std::uint32_t i = 0; i < k.n; ++i) {
      e.enter(k.id(i));
      if (i == 0) {
        EXPECT_EQ(e.index.dense(), k.dense_first) << k.name;
      }
      // Checked all through the first steps and then now and then: each
      // turn between the forms happens at one of them.
      if (i < 64 || i % 997 == 0 || i + 1 == k.n) {
        ASSERT_EQ(e.mismatch(), "") << k.name << " after " << i + 1 << " ids";
      }
    }
    EXPECT_EQ(e.index.dense(), k.dense_last) << k.name;

    Entered copy = e;
    EXPECT_EQ(copy.mismatch(), "") << k.name << ", copied";
    e.index.clear();
    e.rows.clear();
    EXPECT_TRUE(e.index.dense()) << k.name;
    EXPECT_EQ(e.mismatch(), "") << k.name << ", cleared";
    EXPECT_FALSE(e.index.find(k.id(0)).has_value()) << k.name << ", cleared";
    e.enter(3);
    EXPECT_EQ(e.mismatch(), "") << k.name << ", entered after the clear";
  }
}

}  // namespace displaced_row_index_test
}  // namespace sarvik
