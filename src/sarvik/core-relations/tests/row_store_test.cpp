// Row stores: the faults they share with row buffers, and rows that keep
// their values while the store grows from heap storage into a mapping and
// on, row by row or by appends the pool fills.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/row_store.h"
#include "support/internal_error.h"

namespace sarvik {
namespace row_store_test {

std::vector<Value> row_of(std::uint32_t i) { return {Value(i), Value(~i), Value(i * 7)}; }

bool holds_row_of(std::span<const Value> row, std::uint32_t i) {
  return row[0] == Value(i) && row[1] == Value(~i) && row[2] == Value(i * 7);
}

TEST(RowStore, Faults) {
  try {
    RowStore none(0);
    ADD_FAILURE() << "a store of no columns was made";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "attempting to create a row batch with no columns");
  }
  RowStore rows(3);
  try {
    rows.add_row(std::vector<Value>{Value(1), Value(2)});
    ADD_FAILURE() << "a short row was added";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "attempting to add a row with mismatched arity to table");
  }
  EXPECT_TRUE(rows.empty());
  rows.add_row(row_of(4));
  try {
    rows.get_row(RowId(1));
    ADD_FAILURE() << "a row beyond the store was read";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "RowId(1) is beyond the 1 rows of a row buffer");
  }
  EXPECT_THROW(rows.get_row_mut(RowId(1)), corvane::InternalError);
}

// Each way of filling the store, at 1 and 15 threads, taken past 4 MiB so
// that it moves from the heap into a mapping and grows that mapping: every
// row keeps its values, ids follow insertion order, a stale mark stays, a
// copy and a cleared store hold what they should.
TEST(RowStore, RowsSurviveGrowth) {
  struct Case {
    const char* what;
    bool by_append;
  };
  const Case cases[] = {
      {"rows added one by one", false},
      {"rows appended in batches and filled in place", true},
  };
  constexpr std::uint32_t kRows = 700000;  // 8.4 MB of rows
  for (const Case& c : cases) {
    for (std::size_t threads : {1, 15}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(threads) + " threads");
      ScopedThreadCount count(threads);
      RowStore rows(3);
      if (c.by_append) {
        std::uint32_t next = 0;
        for (std::uint32_t batch = 1; next < kRows; batch *= 3) {
          const std::uint32_t n = std::min(batch, kRows - next);
          std::span<Value> fresh = rows.append_rows(n);
          ASSERT_EQ(fresh.size(), std::size_t{n} * 3);
          for (std::uint32_t i = 0; i < n; ++i) {
            const std::vector<Value> r = row_of(next + i);
            std::copy(r.begin(), r.end(), fresh.begin() + std::ptrdiff_t{i} * 3);
          }
          next += n;
        }
      } else {
        for (std::uint32_t i = 0; i < kRows; ++i) ASSERT_EQ(rows.add_row(row_of(i)), RowId(i));
      }
      ASSERT_EQ(rows.size(), kRows);
      EXPECT_GE(rows.raw().capacity() * sizeof(Value), kRemappedMinBytes);
      rows.set_stale(RowId(5));
      std::uint32_t i = 0;
      rows.for_each([&](std::span<const Value> row) {
        if (i == 5) {
          EXPECT_EQ(row[0], kStale);
        } else if (!holds_row_of(row, i)) {
          ADD_FAILURE() << "row " << i << " changed";
        }
        ++i;
      });
      EXPECT_EQ(i, kRows);
      const RowStore copy(rows);
      ASSERT_EQ(copy.size(), kRows);
      EXPECT_TRUE(holds_row_of(copy.get_row(RowId(kRows - 1)), kRows - 1));
      EXPECT_EQ(copy.get_row(RowId(5))[0], kStale);
      const std::size_t room = rows.raw().capacity();
      rows.clear();
      EXPECT_TRUE(rows.empty());
      EXPECT_EQ(rows.raw().capacity(), room);
      EXPECT_EQ(rows.add_row(row_of(9)), RowId(0));
      EXPECT_TRUE(holds_row_of(rows.get_row(RowId(0)), 9));
    }
  }
}

// Appends large enough for the pool to fault their pages in first, into
// new storage (the stored rows move) and into room reserved before: the
// stored rows stay and the appended ones hold what the caller wrote, at 1
// and at 15 threads, through growths in a row.
TEST(RowStore, LargeAppendsKeepTheStoredRows) {
  struct Step {
    std::size_t reserve;
    std::size_t append;
  };
  constexpr std::uint32_t kStored = 300001;
  for (std::size_t threads : {1, 15}) {
    SCOPED_TRACE(threads);
    ScopedThreadCount count(threads);
    RowStore rows(3);
    for (std::uint32_t i = 0; i < kStored; ++i) rows.add_row(row_of(i));
    std::uint32_t next = kStored;
    for (const Step step : {Step{0, 600000}, Step{800000, 700000}, Step{0, 5 * 700000}}) {
      rows.reserve_rows(step.reserve);
      const std::size_t before = rows.size();
      std::span<Value> fresh = rows.append_rows(step.append);
      ASSERT_EQ(fresh.size(), step.append * 3);
      ASSERT_EQ(rows.size(), before + step.append);
      for (std::size_t i = 0; i < step.append; ++i) {
        const std::vector<Value> r = row_of(next + static_cast<std::uint32_t>(i));
        std::copy(r.begin(), r.end(), fresh.begin() + static_cast<std::ptrdiff_t>(i * 3));
      }
      next += static_cast<std::uint32_t>(step.append);
    }
    ASSERT_EQ(rows.size(), next);
    for (std::uint32_t i = 0; i < next; ++i) {
      ASSERT_TRUE(holds_row_of(rows.get_row(RowId(i)), i)) << "row " << i;
    }
  }
}

}  // namespace row_store_test
}  // namespace sarvik
