// Merge functions: what each resolved node yields and stages, the failure
// message each soft failure records, the merge of subsumed flags, and a
// merge nested 10^5 deep resolved, copied, dropped and run on 15 threads
// without recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/merge_function.h"
#include "sarvik/sarvik-bridge/tests/bridge_test_util.h"

namespace sarvik_bridge {
namespace {

using namespace test_util;
using sarvik::ExecutionState;

std::vector<MergeFn> args(MergeFn a) {
  std::vector<MergeFn> out;
  out.push_back(std::move(a));
  return out;
}

FunctionConfig binary(std::string name, FunctionDefault d, MergeFn merge) {
  return FunctionConfig{{ColumnTy::id(), ColumnTy::id()}, std::move(name), d, std::move(merge), false};
}

TEST(MergeFunctions, EachNodeYieldsStagesAndRecordsAsItShould) {
  // Fixture: g (fresh ids) and gf (lookups fail) to look up in, half as
  // the primitive; f is the function whose merge runs, at timestamp 5.
  struct Case {
    const char* what;
    std::function<MergeFn(FunctionId g, FunctionId gf, ExternalFunctionId half)> merge;
    std::uint32_t old_val, new_val;
    std::uint32_t expect;
    std::optional<std::string> message;
    std::vector<Row> uf_rows, g_rows;
  };
  const Case cases[] = {
      {"union of two ids", [](auto, auto, auto) { return MergeFn::union_id(); }, 7, 3, 3, {}, {{7, 3, 5}}, {}},
      {"union of one id", [](auto, auto, auto) { return MergeFn::union_id(); }, 4, 4, 4, {}, {}, {}},
      {"equal values agree", [](auto, auto, auto) { return MergeFn::assert_eq(); }, 1, 1, 1, {}, {}, {}},
      {"values disagree",
       [](auto, auto, auto) { return MergeFn::assert_eq(); },
       1,
       2,
       1,
       "Illegal merge attempted for function f",
       {},
       {}},
      {"old", [](auto, auto, auto) { return MergeFn::old(); }, 1, 2, 1, {}, {}, {}},
      {"new", [](auto, auto, auto) { return MergeFn::new_val(); }, 1, 2, 2, {}, {}, {}},
      {"constant", [](auto, auto, auto) { return MergeFn::constant(Value(9)); }, 1, 2, 9, {}, {}, {}},
      {"primitive", [](auto, auto, ExternalFunctionId h) { return MergeFn::primitive(h, args(MergeFn::new_val())); },
       1, 4, 2, {}, {}, {}},
      {"primitive without a value",
       [](auto, auto, ExternalFunctionId h) { return MergeFn::primitive(h, args(MergeFn::new_val())); },
       1,
       3,
       1,
       "Merge function for f primitive call failed",
       {},
       {}},
      // Equal values look nothing up, so g gains no row.
      {"lookup of equal values",
       [](FunctionId g, auto, auto) { return MergeFn::function(g, args(MergeFn::new_val())); },
       4, 4, 4, {}, {}, {}},
      {"lookup with a fresh id",
       [](FunctionId g, auto, auto) { return MergeFn::function(g, args(MergeFn::new_val())); },
       1, 4, 0, {}, {}, {{4, 0, 1}}},
      {"failed lookup",
       [](auto, FunctionId gf, auto) { return MergeFn::function(gf, args(MergeFn::new_val())); },
       1,
       4,
       1,
       "Lookup on gf failed in the merge function for f",
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackendEGraph eg;
    const FunctionId g = eg.add_table(binary("g", FunctionDefault::fresh_id(), MergeFn::union_id()));
    const FunctionId gf = eg.add_table(binary("gf", FunctionDefault::fail(), MergeFn::union_id()));
    const ExternalFunctionId half = eg.register_external_func(std::make_unique<Half>());
    const ResolvedMergeFn merge = ResolvedMergeFn::resolve(c.merge(g, gf, half), "f", eg);
    {
      ExecutionState state(eg.database());
      EXPECT_EQ(merge.run(state, Value(c.old_val), Value(c.new_val), Value(5)), Value(c.expect));
      EXPECT_EQ(state.should_stop(), c.message.has_value());
    }
    eg.database().merge_all();
    EXPECT_EQ(eg.take_panic_message(), c.message);
    EXPECT_EQ(rows_of(eg.database(), eg.uf_table()), c.uf_rows);
    EXPECT_EQ(rows_of(eg.database(), eg.function_info(g).table), c.g_rows);
  }
}

// A union kept in a parent table: two different ids give the smaller, and
// their index entries as the table held them (an id without one being its
// own), when those differ, get the smaller as the larger's entry, at the
// merged row's timestamp. The engine's own union-find gets no row either
// way.
TEST(MergeFunctions, UnitingInTablesStagesTheIndexEntry) {
  struct Case {
    const char* what;
    std::uint32_t old_val, new_val;
    std::vector<Row> index_before;
    std::uint32_t expect;
    std::vector<Row> index_rows;
  };
  const Case cases[] = {
      {"a larger new id", 3, 7, {}, 3, {{7, 3, 5}}},
      {"a smaller new id", 7, 3, {}, 3, {{7, 3, 5}}},
      {"equal ids", 4, 4, {}, 4, {}},
      // The old id's entry 2 and the new id (its own entry) are united.
      {"an indexed old id", 7, 3, {{7, 2, 1}}, 3, {{3, 2, 5}, {7, 2, 1}}},
      {"two ids of one class", 7, 3, {{7, 2, 1}, {3, 2, 1}}, 3, {{3, 2, 1}, {7, 2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackendEGraph eg;
    const FunctionId index = eg.add_table(binary("index", FunctionDefault::fail(), MergeFn::old()));
    const ResolvedMergeFn merge = ResolvedMergeFn::resolve(MergeFn::unite(index), "f", eg);
    {
      ExecutionState state(eg.database());
      for (const Row& row : c.index_before) {
        const Value entry[3] = {Value(row[0]), Value(row[1]), Value(row[2])};
        state.stage_insert(eg.function_info(index).table, entry);
      }
    }
    eg.database().merge_all();
    {
      ExecutionState state(eg.database());
      EXPECT_EQ(merge.run(state, Value(c.old_val), Value(c.new_val), Value(5)), Value(c.expect));
      EXPECT_FALSE(state.should_stop());
    }
    eg.database().merge_all();
    // Sorted: the entries staged before and by the merge, in any layout.
    std::vector<Row> index_rows = rows_of(eg.database(), eg.function_info(index).table);
    std::sort(index_rows.begin(), index_rows.end());
    EXPECT_EQ(index_rows, c.index_rows);
    EXPECT_EQ(rows_of(eg.database(), eg.uf_table()), std::vector<Row>{});
  }
}

// A parent table's merge: two different ids give the smaller, and the
// larger, unless it is the row's own key (a leader the write has put
// under the smaller), gets its edge to the smaller at the merged row's
// timestamp. Nothing else is written.
TEST(MergeFunctions, LinkingStagesTheParentLeftBehindAsAnEdge) {
  struct Case {
    const char* what;
    std::uint32_t old_val, new_val;
    std::optional<std::uint32_t> key;
    std::uint32_t expect;
    std::vector<Row> edge_rows;
  };
  const Case cases[] = {
      {"a parent lowered", 7, 3, 9, 3, {{7, 3, 3, 5}}},
      {"a smaller parent kept", 3, 7, 9, 3, {{7, 3, 3, 5}}},
      {"a leader put under a parent", 9, 3, 9, 3, {}},
      // A larger id written over a leader's own entry still joins it.
      {"a larger id over a leader", 3, 7, 3, 3, {{7, 3, 3, 5}}},
      {"equal ids", 4, 4, 9, 4, {}},
      {"no key", 7, 3, std::nullopt, 3, {{7, 3, 3, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackendEGraph eg;
    const FunctionId edges = eg.add_table(
        FunctionConfig{{ColumnTy::id(), ColumnTy::id(), ColumnTy::id()}, "edges", FunctionDefault::fresh_id(),
                       MergeFn::old(), false});
    const ResolvedMergeFn merge = ResolvedMergeFn::resolve(MergeFn::link(edges), "f", eg);
    {
      ExecutionState state(eg.database());
      const std::optional<Value> key = c.key ? std::optional<Value>(Value(*c.key)) : std::nullopt;
      EXPECT_EQ(merge.run(state, Value(c.old_val), Value(c.new_val), Value(5), key), Value(c.expect));
      EXPECT_FALSE(state.should_stop());
    }
    eg.database().merge_all();
    EXPECT_EQ(rows_of(eg.database(), eg.function_info(edges).table), c.edge_rows);
    EXPECT_EQ(rows_of(eg.database(), eg.uf_table()), std::vector<Row>{});
  }
}

TEST(MergeFunctions, ATableMergeKeepsTheNewKeysAndTimestampSubsumedRowsAndTheSmallerProofId) {
  BackendEGraph eg;
  // The fourth column is the subsumed flag, or with tracing the proof id.
  const SchemaMath subsume{false, true, 2};
  const SchemaMath tracing{true, false, 2};
  const ResolvedMergeFn merge = ResolvedMergeFn::resolve(MergeFn::new_val(), "f", eg);
  struct Case {
    const char* what;
    const SchemaMath& math;
    Row current, staged;
    bool changed;
    Row out;
  };
  const Case cases[] = {
      {"same value, newly subsumed", subsume, {1, 5, 1, 0}, {1, 5, 3, 1}, true, {1, 5, 3, 1}},
      {"same value, subsumed before", subsume, {1, 5, 1, 1}, {1, 5, 3, 0}, false, {}},
      {"new value, subsumed before", subsume, {1, 5, 1, 1}, {1, 6, 3, 0}, true, {1, 6, 3, 1}},
      {"nothing new", subsume, {1, 5, 1, 0}, {1, 5, 3, 0}, false, {}},
      {"same value, smaller proof", tracing, {1, 5, 1, 9}, {1, 5, 3, 4}, true, {1, 5, 3, 4}},
      {"same value, larger proof", tracing, {1, 5, 1, 4}, {1, 5, 3, 9}, false, {}},
      {"new value keeps the smaller proof", tracing, {1, 5, 1, 4}, {1, 6, 3, 9}, true, {1, 6, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExecutionState state(eg.database());
    std::vector<Value> out;
    EXPECT_EQ(merge_rows(merge, c.math, state, values(c.current), values(c.staged), out), c.changed);
    if (c.changed) {
      EXPECT_EQ(out, values(c.out));
    }
  }
  // Through a table: f's second write of key 1 merges into one row.
  const FunctionId f = eg.add_table(binary("f", FunctionDefault::fresh_id(), MergeFn::union_id()));
  const TableId t = eg.function_info(f).table;
  load(eg.database(), t, {{1, 7, 1}});
  load(eg.database(), t, {{1, 3, 5}});
  EXPECT_EQ(rows_of(eg.database(), t), (std::vector<Row>{{1, 3, 5}}));
  EXPECT_EQ(rows_of(eg.database(), eg.uf_table()), (std::vector<Row>{{7, 3, 5}}));
}

// A table whose merge keeps the old value takes no merge callback where
// that callback could change no stored row; where rows carry a subsumed
// flag it keeps one, so a later write still subsumes the row. The fourth
// column is the subsumed flag.
TEST(MergeFunctions, ATableKeepingOldValuesKeepsTheFirstRowAndTakesALaterSubsumption) {
  struct Case {
    const char* what;
    MergeFn merge;
    bool can_subsume;
    std::vector<Row> first, second, want;
  };
  const Case cases[] = {
      {"old keeps the first value and timestamp", MergeFn::old(), false, {{1, 5, 1}}, {{1, 6, 3}}, {{1, 5, 1}}},
      {"old on subsumable rows takes the subsumption", MergeFn::old(), true, {{1, 5, 1, 0}}, {{1, 6, 3, 1}},
       {{1, 5, 3, 1}}},
      {"old on subsumable rows, nothing new", MergeFn::old(), true, {{1, 5, 1, 0}}, {{1, 6, 3, 0}},
       {{1, 5, 1, 0}}},
      {"new still takes the second value", MergeFn::new_val(), false, {{1, 5, 1}}, {{1, 6, 3}}, {{1, 6, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackendEGraph eg;
    FunctionConfig config = binary("f", FunctionDefault::fail(), c.merge);
    config.can_subsume = c.can_subsume;
    const TableId t = eg.function_info(eg.add_table(std::move(config))).table;
    load(eg.database(), t, c.first);
    load(eg.database(), t, c.second);
    EXPECT_EQ(rows_of(eg.database(), t), c.want);
  }
}

TEST(MergeFunctions, AMergeNested100000DeepResolvesCopiesAndRunsOnFifteenThreads) {
  constexpr std::uint32_t kDepth = 100000;
  sarvik::ScopedThreadCount threads(15);
  BackendEGraph eg;
  auto calls = std::make_shared<std::atomic<std::uint64_t>>(0);
  const ExternalFunctionId inc = eg.register_external_func(std::make_unique<Inc>(calls));
  // inc(inc(... inc(new) ...)), built from the inside out.
  MergeFn chain = MergeFn::new_val();
  for (std::uint32_t i = 0; i < kDepth; ++i) chain = MergeFn::primitive(inc, args(std::move(chain)));
  MergeFn copy = chain;
  const FunctionId f = eg.add_table(binary("f", FunctionDefault::fresh_id(), std::move(copy)));
  const ResolvedMergeFn merge = ResolvedMergeFn::resolve(chain, "f", eg);
  EXPECT_EQ(merge.step_count(), kDepth + 1);
  // One failure function for every node of the chain.
  EXPECT_EQ(eg.panic_funcs().size(), 1u);
  std::vector<std::uint32_t> results(15);
  {
    sarvik::TaskScope scope;
    for (std::uint32_t i = 0; i < 15; ++i) {
      scope.spawn([&, i] {
        ExecutionState state(eg.database());
        results[i] = merge.run(state, Value(0), Value(i), Value(1)).raw();
      });
    }
    scope.wait();
  }
  for (std::uint32_t i = 0; i < 15; ++i) EXPECT_EQ(results[i], i + kDepth);
  // The table's own merge: key 1 written twice.
  const TableId t = eg.function_info(f).table;
  load(eg.database(), t, {{1, 7, 1}});
  load(eg.database(), t, {{1, 8, 2}});
  EXPECT_EQ(rows_of(eg.database(), t), (std::vector<Row>{{1, 8 + kDepth, 2}}));
  EXPECT_EQ(calls->load(), 16u * kDepth);
  EXPECT_FALSE(eg.take_panic_message().has_value());
}

}  // namespace
}  // namespace sarvik_bridge
