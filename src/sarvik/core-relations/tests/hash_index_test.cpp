// Entry subsets and their arena, and the key-tuple and value indexes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/core-relations/hash_index.h"
#include "sarvik/core-relations/key_row_table.h"

namespace sarvik {
namespace hash_index_test {

std::vector<std::uint32_t> rows_of(SubsetView v) {
  std::vector<std::uint32_t> out;
  v.for_each_from(0, v.size(), [&](RowId r) { out.push_back(r.raw()); });
  return out;
}

std::vector<std::uint32_t> rows_of(const std::optional<SubsetView>& v) { return v ? rows_of(*v) : std::vector<std::uint32_t>{}; }

std::vector<Value> vals(std::initializer_list<std::uint32_t> xs) {
  std::vector<Value> out;
  for (std::uint32_t x : xs) out.push_back(Value(x));
  return out;
}

TEST(EntrySubset, RunsStayRangesAndGapsMoveToDoublingBlocks) {
  SubsetArena arena;
  EntrySubset e;
  for (std::uint32_t r : {5, 6, 7}) e.push(RowId(r), arena);
  EXPECT_FALSE(e.is_buffered());
  EXPECT_EQ(e.as_range(), RowRange(RowId(5), RowId(8)));
  EXPECT_TRUE(arena.slots().empty());

  e.push(RowId(9), arena);
  EXPECT_EQ(debug(e.as_buffered()), "BufferedVec(BufferIndex(0), BufferIndex(4))");
  EXPECT_EQ(rows_of(e.view(arena)), (std::vector<std::uint32_t>{5, 6, 7, 9}));

  e.push(RowId(10), arena);
  EXPECT_EQ(debug(e.as_buffered()), "BufferedVec(BufferIndex(4), BufferIndex(9))");
  EXPECT_EQ(arena.slots().size(), 12u);
  EXPECT_EQ(arena.free_list(4), (std::vector<BufferIndex>{BufferIndex(0)}));
  EXPECT_EQ(rows_of(e.view(arena)), (std::vector<std::uint32_t>{5, 6, 7, 9, 10}));

  // A run of four and the row after its gap go straight into a class-8
  // block: no class-4 block is filled, moved and freed on the way.
  SubsetArena fresh;
  EntrySubset run = EntrySubset::range(RowRange(RowId(5), RowId(9)));
  run.push(RowId(11), fresh);
  EXPECT_EQ(rows_of(run.view(fresh)), (std::vector<std::uint32_t>{5, 6, 7, 8, 11}));
  EXPECT_EQ(fresh.free_slots(), 0u);
  EXPECT_EQ(fresh.slots().size(), 8u);
  EXPECT_EQ(run.as_buffered().start, BufferIndex(0));

  EntrySubset dup = EntrySubset::range(RowRange(RowId(5), RowId(9)));
  dup.push(RowId(8), arena);
  EXPECT_EQ(rows_of(dup.view(arena)), (std::vector<std::uint32_t>{5, 6, 7, 8, 8}));

  try {
    e.push(RowId(3), arena);
    FAIL() << "a smaller offset was accepted";
  } catch (const corvane::InternalError& err) {
    EXPECT_EQ(std::string(err.what()), "vec=BufferedVec(BufferIndex(4), BufferIndex(9)), row=RowId(3), last_elt=RowId(10)");
  }
}

// A smaller row than the last is refused, whichever form the entry has, and
// the entry takes further rows after the fault.
TEST(EntrySubset, SmallerRowFaultsAndTheEntryGoesOn) {
  struct Case {
    std::vector<std::uint32_t> pushes;
    std::string fault;
    std::vector<std::uint32_t> after_8;
  };
  const std::vector<Case> cases = {
      {{5, 6, 7, 7}, "vec=BufferedVec(BufferIndex(0), BufferIndex(4)), row=RowId(3), last_elt=RowId(7)",
       {5, 6, 7, 7, 8}},
      {{5, 6, 7}, "vec=BufferedVec(BufferIndex(0), BufferIndex(3)), row=RowId(3), last_elt=RowId(7)", {5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SubsetArena arena;
    EntrySubset e;
    for (std::uint32_t r : c.pushes) e.push(RowId(r), arena);
    try {
      e.push(RowId(3), arena);
      ADD_FAILURE() << "a smaller row was accepted";
    } catch (const corvane::InternalError& err) {
      EXPECT_EQ(std::string(err.what()), c.fault);
    }
    e.push(RowId(8), arena);
    EXPECT_EQ(rows_of(e.view(arena)), c.after_8);
  }
}

// A range of rows pushed at once lists what pushing its rows one by one
// lists, whatever form the entry has and however far the rows carry it past
// its block's class, in entries sharing one arena whose blocks interleave;
// a range starting below the entry's last row is refused and leaves the
// entry as it was.
TEST(EntrySubset, RangesPushedAtOnceListWhatPushesOneByOneList) {
  struct Case {
    const char* what;
    std::uint32_t start;  // the entry starts as the range [start, end)
    std::uint32_t end;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // then these, one a round
  };
  const std::vector<Case> cases = {
      {"a range continued, then a gap", 3, 5, {{5, 7}, {9, 10}}},
      {"one row, then a run past two classes", 3, 4, {{6, 12}}},
      {"a run of a power-of-two length, then one row", 0, 4, {{4, 4}, {8, 9}}},
      {"a run repeating the last row", 10, 13, {{12, 14}, {20, 40}}},
      {"a block filled exactly, then grown by one", 1, 2, {{4, 7}, {9, 10}, {11, 12}}},
      {"a block grown in place, then moved", 1, 2, {{3, 4}, {6, 7}, {20, 37}}},
      {"an empty range taking a run", 7, 7, {{9, 12}, {14, 15}}},
  };
  SubsetArena at_once_arena;
  SubsetArena by_row_arena;
  std::vector<EntrySubset> at_once;
  std::vector<EntrySubset> by_row;
  std::vector<std::vector<std::uint32_t>> expected(cases.size());
  for (const Case& c : cases) {
    at_once.push_back(EntrySubset::range(RowRange(RowId(c.start), RowId(c.end))));
    by_row.push_back(at_once.back());
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (std::uint32_t r = cases[i].start; r < cases[i].end; ++r) expected[i].push_back(r);
  }
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (round >= cases[i].ranges.size()) continue;
      const auto [from, to] = cases[i].ranges[round];
      at_once[i].push_range(RowRange(RowId(from), RowId(to)), at_once_arena);
      for (std::uint32_t r = from; r < to; ++r) {
        by_row[i].push(RowId(r), by_row_arena);
        expected[i].push_back(r);
      }
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows_of(at_once[i].view(at_once_arena)), expected[i]) << cases[i].what;
    EXPECT_EQ(rows_of(by_row[i].view(by_row_arena)), expected[i]) << cases[i].what;
  }

  for (bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "a block" : "a range");
    SubsetArena arena;
    EntrySubset e = EntrySubset::range(RowRange(RowId(5), RowId(8)));
    if (buffered) e.push(RowId(10), arena);
    const std::vector<std::uint32_t> before = rows_of(e.view(arena));
    EXPECT_THROW(e.push_range(RowRange(RowId(3), RowId(12)), arena), corvane::InternalError);
    EXPECT_EQ(rows_of(e.view(arena)), before);
    e.push_range(RowRange(RowId(12), RowId(14)), arena);
    std::vector<std::uint32_t> after = before;
    after.insert(after.end(), {12, 13});
    EXPECT_EQ(rows_of(e.view(arena)), after);
  }
}

// An entry tells a range from a block by its bounds alone: empty ranges
// away from row 0, ranges and blocks starting at row 0 or at the arena's
// slot 0, rows far above their block's slots and rows at the top of the id
// space each keep their form and rows, in entries sharing one arena whose
// blocks interleave.
TEST(EntrySubset, FormsKeptApartByTheirBounds) {
  constexpr std::uint32_t kTop = KeyRowTable::kMaxRow;
  struct Case {
    const char* what;
    std::uint32_t start;  // the entry starts as the range [start, end)
    std::uint32_t end;
    std::vector<std::uint32_t> pushes;  // then these rows, one a round
    bool buffered;
    std::vector<std::uint32_t> rows;
  };
  const std::vector<Case> cases = {
      {"an empty range away from row 0", 7, 7, {}, false, {}},
      {"a range starting at row 0", 0, 3, {}, false, {0, 1, 2}},
      {"an empty range away from row 0, then one row", 7, 7, {2}, false, {2}},
      {"a range starting at row 0, then its successor", 0, 1, {1}, false, {0, 1}},
      {"a block in slot 0 over high rows", 1000, 1002, {4000}, true, {1000, 1001, 4000}},
      {"a block made from row 0 alone", 0, 1, {5}, true, {0, 5}},
      {"a range ending at the top row", kTop - 2, kTop, {}, false, {kTop - 2, kTop - 1}},
      {"a block ending at the top row", 3, 4, {kTop - 1}, true, {3, kTop - 1}},
      {"a block grown past two size classes", 1, 2, {3, 5, 7, 9}, true, {1, 3, 5, 7, 9}},
  };
  SubsetArena arena;
  std::vector<EntrySubset> entries;
  for (const Case& c : cases) entries.push_back(EntrySubset::range(RowRange(RowId(c.start), RowId(c.end))));
  for (std::size_t round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (round < cases[i].pushes.size()) entries[i].push(RowId(cases[i].pushes[round]), arena);
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(entries[i].is_buffered(), cases[i].buffered) << cases[i].what;
    EXPECT_EQ(rows_of(entries[i].view(arena)), cases[i].rows) << cases[i].what;
  }
}

TEST(EntrySubset, SizeClasses) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}};
  for (auto [n, c] : cases) EXPECT_EQ(size_class(n), c) << n;
}

TEST(KeyTupleIndex, GetAddAndClear) {
  KeyTupleIndex index(2);
  index.add_row(vals({3, 4}), RowId(10));
  index.add_row(vals({3, 4}), RowId(11));
  EXPECT_EQ(rows_of(index.get(vals({3, 4}))), (std::vector<std::uint32_t>{10, 11}));
  EXPECT_TRUE(index.get(vals({3, 4}))->is_dense());
  EXPECT_FALSE(index.get(vals({4, 3})));
  EXPECT_FALSE(index.get(vals({3})));
  index.add_row(vals({3, 4}), RowId(12));
  index.add_row(vals({3, 4}), RowId(20));
  EXPECT_EQ(rows_of(index.get(vals({3, 4}))), (std::vector<std::uint32_t>{10, 11, 12, 20}));
  EXPECT_FALSE(index.get(vals({3, 4}))->is_dense());
  EXPECT_THROW(index.add_row(vals({1}), RowId(0)), corvane::InternalError);

  index.add_row(vals({1, 1}), RowId(10));
  index.add_row(vals({2, 2}), RowId(150));
  index.add_row(vals({2, 2}), RowId(160));
  std::vector<std::vector<std::uint32_t>> seen;
  index.for_each_in(RowRange(RowId(100), RowId(200)), [&](std::span<const Value> key, SubsetView rows) {
    std::vector<std::uint32_t> got = {key[0].raw()};
    for (std::uint32_t r : rows_of(rows)) got.push_back(r);
    seen.push_back(got);
  });
  EXPECT_EQ(seen, (std::vector<std::vector<std::uint32_t>>{{2, 150, 160}}));

  index.clear();
  EXPECT_FALSE(index.get(vals({3, 4})));
  index.add_row(vals({7, 7}), RowId(1));
  std::size_t s = index.shard_of_hash(KeyTupleIndex::hash_of(vals({7, 7})));
  EXPECT_EQ(index.shard(s).keys.size(), 1u);  // key rows restart at 0
}

TEST(ValueIndex, ARowIsListedOncePerColumnHoldingTheValue) {
  ValueIndex index;
  IdTaggedRowBuffer rows(2);
  rows.add_row(RowId(7), vals({5, 5}));
  rows.add_row(RowId(8), vals({5, 6}));
  index.add_tagged_rows(rows);
  EXPECT_EQ(rows_of(index.get(Value(5))), (std::vector<std::uint32_t>{7, 7, 8}));
  EXPECT_EQ(rows_of(index.get(Value(6))), (std::vector<std::uint32_t>{8}));
  EXPECT_FALSE(index.get(Value(9)));
  IdTaggedRowBuffer ids_only(0);
  ids_only.add_row(RowId(3), {});
  index.add_tagged_rows(ids_only);
  std::size_t keys = 0;
  index.for_each([&](std::span<const Value>, SubsetView) { ++keys; });
  EXPECT_EQ(keys, 2u);
  index.clear();
  EXPECT_FALSE(index.get(Value(5)));
}

TEST(HashIndexPools, DroppedIndexesReturnTheirShardTables) {
  with_pool_set().clear();
  {
    KeyTupleIndex keys(1);
    ValueIndex values;
    for (std::uint32_t i = 0; i < 1000; ++i) {
      keys.add_row(vals({i}), RowId(i));
      values.add_row(vals({i}), RowId(i));
    }
  }
  EXPECT_GT(with_pool_set().bytes(kShardMaps), 0u);
  EXPECT_GT(with_pool_set().bytes(kIndexedMaps), 0u);
  // A new index takes them back.
  KeyTupleIndex again(1);
  EXPECT_EQ(with_pool_set().bytes(kShardMaps), 0u);
  with_pool_set().clear();
}

// Every (value, rows) the index visits, in its order.
std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> visits(const ValueIndex& index) {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> out;
  index.for_each([&](std::span<const Value> v, SubsetView rows) { out.emplace_back(v[0].raw(), rows_of(rows)); });
  return out;
}

TEST(ValueIndex, TheFlatFormAnswersAndVisitsAsTheShardedOne) {
  for (std::size_t n : {1u, 40u, 1024u, 1025u}) {
    SCOPED_TRACE(n);
    ValueIndex sharded;
    ValueIndex sized = ValueIndex::for_rows(n);
    EXPECT_EQ(sized.flat(), n <= 1024);
    // Values with repeats, arriving out of shard order; gaps in the rows
    // move some entries into their arenas.
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::vector<Value> row = vals({(i * 2654435761u) % 97, i % 13});
      sharded.add_row(row, RowId(3 * i));
      sized.add_row(row, RowId(3 * i));
    }
    EXPECT_EQ(sized.key_count(), sharded.key_count());
    EXPECT_EQ(visits(sized), visits(sharded));
    for (std::uint32_t v = 0; v < 100; ++v) EXPECT_EQ(rows_of(sized.get(Value(v))), rows_of(sharded.get(Value(v))));
  }
}

// A one-column buffer's rows in runs of one value go to the entry the
// run's first row found; the index must be the one row-by-row adds make,
// also when new values between two runs of an old one grow its shard's
// map (which moves the entries), when a map grows at once for the values
// the rest of the rows are guessed to add, the guess too high or too low,
// and when the rows leave gaps.
TEST(ValueIndex, RunsOfOneValueIndexAsRowByRowAdds) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> values;
  };
  std::vector<Case> cases = {
      {"one value throughout, as a flag column", std::vector<std::uint32_t>(3000, 0)},
      {"alternating values", {1, 2, 1, 2, 1, 2, 2, 1}},
      {"a run, many new values, the run's value again", {}},
      {"distinct values", {}},
      {"distinct values, then repeats of the first ones", {}},
      {"a long run, then distinct values", std::vector<std::uint32_t>(500, 3)},
  };
  for (std::uint32_t i = 0; i < 5; ++i) cases[2].values.push_back(4);
  for (std::uint32_t i = 0; i < 2000; ++i) cases[2].values.push_back(100 + i);
  for (std::uint32_t i = 0; i < 5; ++i) cases[2].values.push_back(4);
  for (std::uint32_t i = 0; i < 2000; ++i) cases[3].values.push_back(i * 7);
  for (std::uint32_t i = 0; i < 3000; ++i) cases[4].values.push_back(i < 300 ? i : i % 300);
  for (std::uint32_t i = 0; i < 2000; ++i) cases[5].values.push_back(10 + i);
  for (const Case& c : cases) {
    for (std::size_t sized : {std::size_t{1}, std::size_t{5000}}) {
      SCOPED_TRACE(std::string(c.what) + (sized == 1 ? ", flat" : ", sharded"));
      ValueIndex by_rows = ValueIndex::for_rows(sized);
      ValueIndex by_runs = ValueIndex::for_rows(sized);
      IdTaggedRowBuffer rows(1);
      for (std::size_t i = 0; i < c.values.size(); ++i) {
        // A row id is skipped after every four, so ranges turn into lists.
        const RowId row = RowId::from_usize(i + i / 4);
        by_rows.add_row(vals({c.values[i]}), row);
        rows.add_row(row, vals({c.values[i]}));
      }
      by_runs.add_tagged_rows(rows);
      EXPECT_EQ(visits(by_runs), visits(by_rows));
    }
  }
}

// Packing moves an index's blocks into an arena without free blocks. Each
// case adds rows to a packed index and to one left unpacked; both must
// visit the same values with the same rows, before and after more rows
// arrive: an entry of a power-of-two length then moves to a new block, and
// any other appends in place, into the room its packed block must keep.
TEST(ValueIndex, PackingKeepsEveryEntryAndTheRowsAddedAfter) {
  struct Case {
    const char* what;
    std::uint32_t values;      // distinct values, taken in turn
    std::uint32_t rows;        // rows before the pack
    std::uint32_t rebuilt;     // when not 0: cleared, then this many rows
    std::uint32_t more;        // rows after the pack
    bool shrinks;              // whether the flat form's arena gets smaller
  };
  const std::vector<Case> cases = {
      {"one value grown through every block size", 1, 5000, 0, 3000, true},
      {"one value ending at a power of two", 1, 4096, 0, 5, true},
      {"many values, each a short list", 300, 9000, 0, 9000, true},
      {"cleared, then a few rows", 50, 8000, 40, 100, true},
      {"too small to be worth packing", 3, 60, 0, 60, false},
  };
  for (const Case& c : cases) {
    for (std::size_t sized : {std::size_t{1}, std::size_t{5000}}) {
      SCOPED_TRACE(std::string(c.what) + (sized == 1 ? ", flat" : ", sharded"));
      ValueIndex packed = ValueIndex::for_rows(sized);
      ValueIndex kept = ValueIndex::for_rows(sized);
      std::uint32_t next_row = 0;
      // Every third row id is skipped, so that entries are lists, not ranges.
      auto add = [&](std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i, next_row += (i % 3 == 0 ? 2 : 1)) {
          const std::vector<Value> row = vals({(i * 2654435761u) % c.values});
          packed.add_row(row, RowId(next_row));
          kept.add_row(row, RowId(next_row));
        }
      };
      add(c.rows);
      if (c.rebuilt != 0) {
        packed.clear();
        kept.clear();
        next_row = 0;
        add(c.rebuilt);
      }
      const std::size_t before = packed.shard(0).arena.slots().size();
      packed.pack();
      if (sized == 1) {
        EXPECT_EQ(packed.shard(0).arena.slots().size() < before, c.shrinks);
      }
      EXPECT_EQ(visits(packed), visits(kept));
      add(c.more);
      EXPECT_EQ(visits(packed), visits(kept));
      for (std::uint32_t v = 0; v < c.values; ++v) EXPECT_EQ(rows_of(packed.get(Value(v))), rows_of(kept.get(Value(v))));
    }
  }
}

TEST(HashIndexPools, AMapWithFewValuesInManyBucketsComesBackEmpty) {
  with_pool_set().clear();
  {
    ValueIndex big = ValueIndex::for_rows(1);
    for (std::uint32_t i = 0; i < 5000; ++i) big.add_row(vals({i}), RowId(i));
  }
  // The large map goes back to the pool and serves a small index, whose
  // values are then taken out one by one.
  for (int round = 0; round < 2; ++round) {
    ValueIndex small = ValueIndex::for_rows(1);
    EXPECT_FALSE(small.get(Value(7)));
    small.add_row(vals({7}), RowId(1));
    EXPECT_EQ(rows_of(small.get(Value(7))), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(small.key_count(), 1u);
  }
  with_pool_set().clear();
}

}  // namespace hash_index_test
}  // namespace sarvik
