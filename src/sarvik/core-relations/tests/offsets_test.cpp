// Subsets: ranges and sorted lists, their intersections, pushes, filters
// and batched visits.
#include <fmt/format.h>

#include <vector>

#include <gtest/gtest.h>

#include "sarvik/core-relations/offsets.h"
#include "support/internal_error.h"

namespace sarvik {
namespace offsets_test {

// The end is exclusive: range(5, 7) holds rows 5 and 6, and range(4, 4) holds none but still has a
// position.
RowRange range(std::uint32_t s, std::uint32_t e) { return RowRange(RowId(s), RowId(e)); }

std::vector<RowId> ids(std::initializer_list<std::uint32_t> raw) {
  std::vector<RowId> out;
  for (std::uint32_t r : raw) out.push_back(RowId(r));
  return out;
}

// Rows are given in ascending order. Going through SortedOffsets keeps the list form even for rows
// a range could hold, such as {1, 2, 3, 4} or {5}.
Subset sparse(std::initializer_list<std::uint32_t> raw) {
  SortedOffsets list;
  list.extend_from(ids(raw));
  return Subset(std::move(list));
}

TEST(Offsets, MalformedRangeNamesItsBounds) {
  try {
    range(6, 5);
    ADD_FAILURE() << "a malformed range was made";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "attempting to create malformed range RowId(6)..RowId(5)");
  }
  // Equal bounds are valid; only a start past the end is refused.
  EXPECT_TRUE(range(4, 4).empty());
}

TEST(Offsets, Intersections) {
  struct Case {
    const char* what;
    Subset self;
    std::vector<RowId> other_sparse;
    // When set, this range is the other side and other_sparse is ignored. When null, other_sparse
    // is used, even if empty.
    std::optional<RowRange> other_dense;
    std::vector<RowId> rows;
    bool dense;
  };
  std::vector<Case> cases;
  cases.push_back({"disjoint ranges", range(10, 20), {}, range(30, 40), {}, true});
  cases.push_back({"overlapping ranges", range(5, 10), {}, range(7, 12), ids({7, 8, 9}), true});
  // An empty result leaves the range form in place, while in the next case the surviving rows 3
  // and 5 turn the range into a list.
  cases.push_back({"range with empty list", range(5, 10), {}, std::nullopt, {}, true});
  cases.push_back({"range with list", range(2, 8), ids({1, 3, 5, 9}), std::nullopt, ids({3, 5}), false});
  cases.push_back({"list with range", sparse({1, 4, 6, 9}), {}, range(4, 9), ids({4, 6}), false});
  cases.push_back({"list with list", sparse({1, 4, 6, 9}), ids({0, 4, 9, 12}), std::nullopt, ids({4, 9}), false});
  for (Case& c : cases) {
    SubsetView other = c.other_dense ? SubsetView(*c.other_dense) : SubsetView(std::span<const RowId>(c.other_sparse));
    c.self.intersect(other);
    EXPECT_EQ(c.self.rows(), c.rows) << c.what;
    EXPECT_EQ(c.self.is_dense(), c.dense) << c.what;
  }
  // Comparing rows cannot show where an empty range sits. The larger start is 30 and the smaller
  // end is 20, so the result is pinned to 30..30 instead of becoming the malformed 30..20.
  Subset disjoint = range(10, 20);
  disjoint.intersect(range(30, 40));
  EXPECT_EQ(disjoint.range(), range(30, 30));
}

TEST(Offsets, PushStaysDenseWhileContiguous) {
  // An empty range does not hold its position: the first push moves it from 8 to 5..6, although 5
  // is below the old start.
  Subset s = range(8, 8);
  s.push(RowId(5));
  EXPECT_EQ(s.range(), range(5, 6));
  s.push(RowId(6));
  EXPECT_EQ(s.range(), range(5, 7));
  // The range ends at 7, so row 9 would leave a gap and the subset turns into a list. After that a
  // row below the last one, such as 8, is refused.
  s.push(RowId(9));
  EXPECT_FALSE(s.is_dense());
  EXPECT_EQ(s.rows(), ids({5, 6, 9}));
  EXPECT_THROW(s.push(RowId(8)), corvane::InternalError);
}

TEST(Offsets, FilterKeepsTheDenseFormWhileContiguous) {
  Subset below = range(0, 6);
  below.retain([](RowId r) { return r.raw() < 3; });
  EXPECT_TRUE(below.is_dense());
  EXPECT_EQ(below.range(), range(0, 3));
  // The survivors 0, 2 and 4 have gaps between them, which one range cannot express.
  Subset even = range(0, 6);
  even.retain([](RowId r) { return r.raw() % 2 == 0; });
  EXPECT_EQ(even.rows(), ids({0, 2, 4}));
  Subset list = sparse({1, 2, 3, 4});
  list.retain([](RowId r) { return r.raw() != 2; });
  EXPECT_EQ(list.rows(), ids({1, 3, 4}));
}

TEST(Offsets, ViewsBoundsOwnedCopiesAndBatchedVisits) {
  // An empty range still reports its position as bounds, while an empty list has no row to take
  // them from and gives none.
  EXPECT_EQ(SubsetView(range(4, 4)).bounds(), range(4, 4));
  std::vector<RowId> none;
  EXPECT_EQ(SubsetView(std::span<const RowId>(none)).bounds(), std::nullopt);
  std::vector<RowId> two = ids({3, 8});
  // The bounds run from the first row to one past the last, so 3..9 also spans rows the list does
  // not hold.
  EXPECT_EQ(SubsetView(std::span<const RowId>(two)).bounds(), range(3, 9));
  Subset owned = to_owned(std::span<const RowId>(none));
  EXPECT_FALSE(owned.is_dense());
  EXPECT_TRUE(owned.empty());

  struct Case {
    SubsetView view;
    // Both start and next are positions within the view, not row ids: start 4 in 100..110 visits
    // row 104 first, and three visits later next is 7.
    Offset start;
    std::size_t count;
    std::vector<RowId> visited;
    bool more;
    Offset next;
  };
  // The list cases below hold spans over this vector, so it must outlive them unchanged.
  std::vector<RowId> list = ids({2, 5, 9});
  const Case cases[] = {
      {range(100, 110), 4, 3, ids({104, 105, 106}), true, 7},
      {range(100, 110), 8, 5, ids({108, 109}), false, 10},
      {range(100, 110), 0, static_cast<std::size_t>(-1), {}, false, 10},
      {std::span<const RowId>(list), 1, 5, ids({5, 9}), false, 3},
      {std::span<const RowId>(list), 0, 2, ids({2, 5}), true, 2},
  };
  for (const Case& c : cases) {
    std::vector<RowId> visited;
    auto [more, next] = c.view.for_each_from(c.start, c.count, [&](RowId r) { visited.push_back(r); });
    // The largest count stands for no limit. That case leaves its expected rows blank, so only
    // more and next are checked.
    if (c.count != static_cast<std::size_t>(-1)) {
      EXPECT_EQ(visited, c.visited);
    }
    EXPECT_EQ(more, c.more);
    EXPECT_EQ(next, c.next);
  }
}

// A moved subset takes the rows and the form of the one moved in, whatever
// form it had: a range over a range is copied by a road of its own.
TEST(Offsets, MoveAssignmentTakesTheRowsAndFormOfEitherForm) {
  struct Case {
    Subset to;
    Subset from;
    std::vector<RowId> rows;
    bool dense;
  };
  // Covers each pairing of range and list, plus an empty range as the source, which must stay
  // dense.
  Case cases[] = {
      {Subset(range(0, 0)), Subset(range(3, 5)), ids({3, 4}), true},
      {Subset(range(1, 9)), Subset(range(7, 7)), {}, true},
      {Subset(range(1, 3)), sparse({2, 6}), ids({2, 6}), false},
      {sparse({1, 4}), Subset(range(8, 10)), ids({8, 9}), true},
      {sparse({1, 4}), sparse({5}), ids({5}), false},
  };
  for (Case& c : cases) {
    c.to = std::move(c.from);
    EXPECT_EQ(c.to.rows(), c.rows);
    EXPECT_EQ(c.to.is_dense(), c.dense);
  }
}

TEST(Offsets, SearchFromFindsTheFirstOfEqualNeighbours) {
  std::vector<RowId> list = ids({1, 3, 3, 3, 7});
  // The search starts on the last 3, at index 3, yet answers 1: the result may lie before the
  // start.
  EXPECT_EQ(search_from(list, 3, RowId(3)), (std::pair<bool, std::size_t>{true, 1}));
  // A missing value gives the index where it would be inserted; 4 belongs before the 7 at index 4.
  EXPECT_EQ(search_from(list, 0, RowId(4)), (std::pair<bool, std::size_t>{false, 4}));
  // A start equal to the length is accepted and finds nothing; one past it throws.
  EXPECT_EQ(search_from(list, 5, RowId(9)), (std::pair<bool, std::size_t>{false, 5}));
  EXPECT_THROW(search_from(list, 6, RowId(1)), corvane::InternalError);
  SortedOffsets offsets;
  offsets.extend_from(ids({4, 6}));
  offsets.extend_from(ids({6, 8}));  // equal neighbours are accepted
  try {
    // The list now ends in 8, so 7 would break the ascending order.
    offsets.extend_from(ids({7}));
    ADD_FAILURE() << "an overlapping extension was accepted";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "attempting to extend with overlapping offsets");
  }
}

}  // namespace offsets_test
}  // namespace sarvik
