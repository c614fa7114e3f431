// Row buffers: arity checks, RowIds in insertion order, stale rows, the
// id-tagged form, the pooled storage taken on the first row, and whole-row
// appends after a reserve.
#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/row_buffer.h"
#include "support/internal_error.h"

namespace sarvik {
namespace row_buffer_test {

std::vector<Value> vals(std::initializer_list<std::uint32_t> raw) {
  std::vector<Value> out;
  for (std::uint32_t r : raw) out.push_back(Value(r));
  return out;
}

TEST(RowBuffer, ArityFaults) {
  try {
    RowBuffer none(0);
    ADD_FAILURE() << "a buffer of no columns was made";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "attempting to create a row batch with no columns");
  }
  RowBuffer three(3);
  try {
    three.add_row(vals({1, 2}));
    ADD_FAILURE() << "a short row was added";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "attempting to add a row with mismatched arity to table");
  }
  IdTaggedRowBuffer tagged(3);
  EXPECT_THROW(tagged.add_row(RowId(0), vals({1, 2, 3, 4})), corvane::InternalError);
  IdTaggedRowBuffer ids_only(0);
  EXPECT_EQ(ids_only.add_row(RowId(9), {}), RowId(0));
  EXPECT_EQ(ids_only.get_row(RowId(0)).second, RowId(9));
}

TEST(RowBuffer, RowsInInsertionOrderStaleOnesIncluded) {
  // A large vector waiting in the pool is taken for the first row.
  {
    std::vector<Value> big;
    big.reserve(1024);
    Pooled<kRowVecs> returned(std::move(big));
  }
  RowBuffer rows(3);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rows.add_row(vals({i, i + 1, i + 2})), RowId(i));
  EXPECT_GE(rows.raw().capacity(), 1024u);
  rows.set_stale(RowId(1));
  std::vector<std::vector<Value>> seen;
  rows.for_each([&](std::span<const Value> r) { seen.emplace_back(r.begin(), r.end()); });
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], (std::vector<Value>{kStale, Value(2), Value(3)}));
  EXPECT_EQ(seen[4], vals({4, 5, 6}));
  EXPECT_THROW(rows.get_row(RowId(5)), corvane::InternalError);
}

TEST(RowBuffer, IdTaggedRowsSplitTheirLastColumn) {
  IdTaggedRowBuffer tagged(2);
  tagged.add_row(RowId(42), vals({7, 8}));
  auto [values, source] = tagged.get_row(RowId(0));
  EXPECT_EQ(std::vector<Value>(values.begin(), values.end()), vals({7, 8}));
  EXPECT_EQ(source, RowId(42));
}

// A merge publishes its shards' rows by whole-row appends after one
// reserve: the rows continue the buffer's RowIds, the reserve holds every
// append without moving the stored rows, and a partial row is refused.
TEST(RowBuffer, WholeRowAppendsAfterAReserve) {
  RowBuffer rows(2);
  rows.add_row(vals({1, 2}));
  rows.reserve_rows(300);
  const Value* before = rows.raw().data();
  for (std::uint32_t i = 0; i < 100; ++i) rows.append_values(vals({i, i, i + 1, i + 1, i + 2, i + 2}));
  EXPECT_EQ(rows.raw().data(), before);
  ASSERT_EQ(rows.size(), 301u);
  EXPECT_EQ(std::vector<Value>(rows.get_row(RowId(0)).begin(), rows.get_row(RowId(0)).end()), vals({1, 2}));
  EXPECT_EQ(std::vector<Value>(rows.get_row(RowId(300)).begin(), rows.get_row(RowId(300)).end()), vals({101, 101}));
  EXPECT_THROW(rows.append_values(vals({1, 2, 3})), corvane::InternalError);
  EXPECT_EQ(rows.size(), 301u);
  rows.append_values({});
  EXPECT_EQ(rows.size(), 301u);
}

}  // namespace row_buffer_test
}  // namespace sarvik
