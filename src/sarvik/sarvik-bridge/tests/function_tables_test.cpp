// Functions as tables: the table each schema gets, the merge's table
// dependencies, reading rows back (lookup_id, table_size, for_each), table
// actions from inside an action, and the row tails that write_table_row
// appends, which never pad or cut a row of the wrong length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "sarvik/core-relations/query_builder.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "sarvik/sarvik-bridge/tests/bridge_test_util.h"

namespace sarvik_bridge {
namespace {

using namespace test_util;
using sarvik::ExecutionState;

// Runs f and hands back the text of the InternalError it throws, or "no fault" when it returns
// normally. An exception of another type passes through and fails the test.
template <class F>
std::string fault_of(F&& f) {
  try {
    f();
  } catch (const corvane::InternalError& e) {
    return e.what();
  }
  return "no fault";
}

// The last schema entry is the value column and those before it are the keys, so {id, id} declares
// a function of one key. Unless a test says otherwise, a missing row gets a fresh id and two
// values for one key are united.
FunctionConfig config(std::vector<ColumnTy> schema, std::string name, FunctionDefault d = FunctionDefault::fresh_id(),
                      MergeFn merge = MergeFn::union_id(), bool can_subsume = false) {
  return FunctionConfig{std::move(schema), std::move(name), d, std::move(merge), can_subsume};
}

// The downcast is unchecked, so f must be a function made by add_table, whose tables are of this
// type. The reference points into eg's database and must not outlive it.
const sarvik::SortedWritesTable& table_of(const BackendEGraph& eg, FunctionId f) {
  return static_cast<const sarvik::SortedWritesTable&>(eg.database().get_table(eg.function_info(f).table).table());
}

// A table has one key fewer than the schema has entries, and one column more for the timestamp,
// plus another when rows can be subsumed. "mixed" has 3 entries: 2 keys, the value at column 2,
// the timestamp at 3 and the flag at 4, which makes 5 columns.
TEST(AddTable, EachSchemaGetsKeysValueTimestampAndTheOptionalFlag) {
  const ColumnTy i64 = ColumnTy::base(BaseValueId(3));
  struct Case {
    const char* what;
    std::vector<ColumnTy> schema;
    bool can_subsume;
    std::size_t keys, columns;
    std::vector<std::uint32_t> id_columns;
  };
  const Case cases[] = {
      {"no keys", {ColumnTy::id()}, false, 0, 2, {0}},
      {"no keys, subsumable", {ColumnTy::id()}, true, 0, 3, {0}},
      {"no id column", {i64, i64, i64}, false, 2, 4, {}},
      {"mixed", {i64, ColumnTy::id(), ColumnTy::id()}, true, 2, 5, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new backend for each case keeps the first function's id at 0.
    BackendEGraph eg;
    const FunctionId f = eg.add_table(config(c.schema, "f", FunctionDefault::fresh_id(), MergeFn::old(), c.can_subsume));
    EXPECT_EQ(f, FunctionId(0));
    const sarvik::SortedWritesTable& t = table_of(eg, f);
    EXPECT_EQ(t.n_keys(), c.keys);
    EXPECT_EQ(t.n_columns(), c.columns);
    // The timestamp comes right after the schema's columns, so its index equals the schema's size.
    // The optional flag comes later and doesn't move it.
    EXPECT_EQ(t.sort_by(), ColumnId::from_usize(c.schema.size()));
    std::vector<std::uint32_t> ids;
    // Only columns of type Id can hold ids that a union replaces. Base values, the timestamp and
    // the flag must stay out of this list, or a rebuild would treat plain numbers as ids.
    for (ColumnId col : t.rebuild_columns()) ids.push_back(col.raw());
    EXPECT_EQ(ids, c.id_columns);
    EXPECT_EQ(*eg.database().get_table_info(eg.function_info(f).table).name, "f");
  }
  // This backend declares no function, so FunctionId(5) is unknown to it.
  BackendEGraph eg;
  EXPECT_EQ(fault_of([&] { eg.add_table(config({}, "empty")); }), "must have at least one column in schema");
  EXPECT_EQ(fault_of([&] { (void)eg.table_size(FunctionId(5)); }), "no function FunctionId(5) is declared");
}

// Declaring a function must derive from its merge, however deeply nested, which tables that merge
// touches. The dependency graph needs this to order the tables' merges.
TEST(AddTable, AMergeReadsAndWritesTheTablesItUses) {
  BackendEGraph eg;
  // g comes first because f's merge refers to it by id.
  const FunctionId g = eg.add_table(config({ColumnTy::id(), ColumnTy::id()}, "g"));
  const ExternalFunctionId prim = eg.register_external_func(std::make_unique<Half>());
  // Primitive(Function g (UnionId)): g's table read and written, the
  // union-find table written.
  std::vector<MergeFn> inner;
  // One argument, since g has one key.
  inner.push_back(MergeFn::union_id());
  std::vector<MergeFn> outer;
  outer.push_back(MergeFn::function(g, std::move(inner)));
  const FunctionId f = eg.add_table(config({ColumnTy::id(), ColumnTy::id()}, "f", FunctionDefault::fresh_id(),
                                           MergeFn::primitive(prim, std::move(outer))));
  const sarvik::DependencyGraph& graph = eg.database().dependency_graph();
  const TableId gt = eg.function_info(g).table;
  const TableId ft = eg.function_info(f).table;
  EXPECT_EQ(*graph.level_of(gt), sarvik::LevelId(0));
  // f sits a level above g because its merge looks rows up in g. g's own merge only unites ids,
  // which leaves it at level 0.
  EXPECT_EQ(*graph.level_of(ft), sarvik::LevelId(1));
  const sarvik::TableSet& writes = graph.write_set(ft);
  // The nested lookup can add a row to g, so g counts as written and not just read. f itself is
  // not in its own write set.
  EXPECT_EQ(std::vector<TableId>(writes.begin(), writes.end()), (std::vector<TableId>{eg.uf_table(), gt}));
  // A merge naming a function with another arity is a fault.
  std::vector<MergeFn> two;
  // Two arguments for g's single key.
  two.push_back(MergeFn::old());
  two.push_back(MergeFn::new_val());
  EXPECT_EQ(fault_of([&] {
              eg.add_table(config({ColumnTy::id(), ColumnTy::id()}, "h", FunctionDefault::fresh_id(),
                                  MergeFn::function(g, std::move(two))));
            }),
            "Merge function for h must match function arity for g");
}

TEST(ReadingFunctions, ForEachStreamsLiveRowsAndOnlyFlagOneIsSubsumed) {
  BackendEGraph eg;
  const FunctionId f = eg.add_table(
      config({ColumnTy::id(), ColumnTy::id()}, "f", FunctionDefault::fresh_id(), MergeFn::old(), true));
  const TableId t = eg.function_info(f).table;
  // 34 rows (key, value, ts, flag): flag 1 for key 5, 2 for key 6.
  std::vector<Row> rows;
  // Removing one of 34 rows leaves 33 live, one more than a batch of 32, so the last row is
  // reached only if a partly filled batch is delivered too. Flag 2 tells a test for exactly 1 from
  // a test for non-zero.
  for (std::uint32_t k = 0; k < 34; ++k) rows.push_back({k, 100 + k, 1, k == 5 ? 1u : k == 6 ? 2u : 0u});
  load(eg.database(), t, rows);
  {
    // Removing key 0 leaves a stale row in the store.
    ExecutionState state(eg.database());
    const Value key[1] = {Value(0)};
    // The removal is only staged here; the table changes at the merge_all that follows the state's
    // block.
    state.stage_remove(t, key);
  }
  eg.database().merge_all();
  std::vector<Row> seen;
  std::vector<std::uint32_t> subsumed;
  eg.for_each(f, [&](const FunctionRow& row) {
    seen.push_back({row.vals[0].raw(), row.vals[1].raw()});
    if (row.subsumed) subsumed.push_back(row.vals[0].raw());
  });
  // Table order, the removed row's stale copy passed over: 32 rows from the
  // first batch, 1 from the next.
  std::vector<Row> expect;
  for (const Row& r : rows_of(eg.database(), t)) expect.push_back({r[0], r[1]});
  // Checks the reference list itself, so that the comparison below cannot pass on two lists that
  // are short in the same way.
  ASSERT_EQ(expect.size(), 33u);
  EXPECT_EQ(seen, expect);
  EXPECT_EQ(subsumed, (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(eg.table_size(f), 33u);
  const Value present[1] = {Value(7)};
  const Value absent[1] = {Value(0)};
  EXPECT_EQ(eg.lookup_id(f, present), Value(107));
  EXPECT_EQ(eg.lookup_id(f, absent), std::nullopt);
  // f's default is a fresh id, yet looking up the missing key 0 gave nothing and the count is
  // unchanged: reading from outside doesn't apply the default.
  EXPECT_EQ(eg.table_size(f), 33u);
}

// Three functions differ in their default: a fresh id, a failure and a constant. The first state
// stages rows that the tables show only after merge_all, and the second state then reads and
// removes them.
TEST(TableActions, LookupsInsertsAndRemovesFromInsideAnAction) {
  BackendEGraph eg;
  const FunctionId fresh = eg.add_table(config({ColumnTy::id(), ColumnTy::id()}, "fresh"));
  const FunctionId fails = eg.add_table(config({ColumnTy::id(), ColumnTy::id()}, "fails", FunctionDefault::fail()));
  const FunctionId sub = eg.add_table(config({ColumnTy::id(), ColumnTy::id()}, "sub",
                                             FunctionDefault::constant(Value(9)), MergeFn::old(), true));
  TableAction on_fresh(eg, fresh);
  TableAction on_fails(eg, fails);
  TableAction on_sub(eg, sub);
  EXPECT_EQ(on_fresh.debug(),
            "TableAction { table: TableId(2), table_math: SchemaMath { tracing: false, subsume: false, func_cols: 2 }, "
            "default: Some(Counter(CounterId(0))), timestamp: CounterId(2), scratch: [] }");
  // The two positions agree when the first "default: " in the text is followed by None.
  EXPECT_EQ(on_fails.debug().find("default: None"), on_fails.debug().find("default: "));
  EXPECT_NE(on_sub.debug().find("default: Some(Constant(Value(9)))"), std::string::npos);
  EXPECT_EQ(on_fresh, TableAction(eg, fresh));
  EXPECT_EQ(on_fresh.hash(), TableAction(eg, fresh).hash());
  EXPECT_FALSE(on_fresh == on_fails);
  const Value k7[1] = {Value(7)};
  const Value k8[1] = {Value(8)};
  {
    ExecutionState state(eg.database());
    // A failing function's missing key: none, nothing staged.
    EXPECT_EQ(on_fails.lookup_or_default(state, k7), std::nullopt);
    // A fresh id, the same one again for the same key in this state.
    EXPECT_EQ(on_fresh.lookup_or_default(state, k7), Value(0));
    // The state must remember the row it has just made, since the table doesn't hold it yet. A
    // second draw here would return 1 and push key 8 to 2.
    EXPECT_EQ(on_fresh.lookup_or_default(state, k7), Value(0));
    EXPECT_EQ(on_fresh.lookup_or_default(state, k8), Value(1));
    // A constant default draws no id, so key 9 below still gets 2.
    EXPECT_EQ(on_sub.lookup_or_default(state, k7), Value(9));
    // The value alone, from the rows this state made and from a new one;
    // without a default there is none to make.
    EXPECT_EQ(on_fresh.lookup_or_make(state, k8), Value(1));
    const Value k9[1] = {Value(9)};
    EXPECT_EQ(on_fresh.lookup_or_make(state, k9), Value(2));
    // The same missing key gave an empty result from lookup_or_default. lookup_or_make has to
    // return a value, so it faults instead.
    EXPECT_EQ(fault_of([&] { on_fails.lookup_or_make(state, k7); }),
              "TableAction: table TableId(3) has no default to make");
    EXPECT_EQ(fault_of([&] { on_fresh.lookup_or_make(state, std::vector<Value>{}); }),
              "TableAction: table TableId(2) has 1 keys but got 0");
    const Value row[2] = {Value(5), Value(50)};
    // The caller passes only keys and value; the action adds the timestamp and, for sub, a flag of
    // 0, giving {5, 50, 1, 0}.
    on_sub.insert(state, row);
    on_fails.insert(state, row);
    EXPECT_EQ(fault_of([&] { on_fails.insert(state, k7); }),
              "TableAction: table TableId(3) takes 2 keys and values but got 1");
  }
  eg.database().merge_all();
  // Rows are compared in stored order, which is neither key order nor the order of the lookups:
  // key 9 was made last and stands first.
  EXPECT_EQ(rows_of(eg.database(), eg.function_info(fresh).table),
            (std::vector<Row>{{9, 2, 1}, {7, 0, 1}, {8, 1, 1}}));
  EXPECT_EQ(rows_of(eg.database(), eg.function_info(fails).table), (std::vector<Row>{{5, 50, 1}}));
  EXPECT_EQ(rows_of(eg.database(), eg.function_info(sub).table), (std::vector<Row>{{7, 9, 1, 0}, {5, 50, 1, 0}}));
  // Keys 7, 8 and 9 drew 0, 1 and 2. Repeated lookups, the constant default and the faulting calls
  // drew nothing.
  EXPECT_EQ(eg.database().counters().read(eg.id_counter()), 3u);
  {
    ExecutionState state(eg.database());
    // The lookup reads the stored row now; remove stages its removal.
    EXPECT_EQ(on_fails.lookup_or_default(state, std::vector<Value>{Value(5)}), Value(50));
    on_fails.remove(state, std::vector<Value>{Value(5)});
    // The smaller id stays the leader, so the union-find row maps 4 to 3, at timestamp 1.
    UnionAction(eg).unite(state, Value(3), Value(4));
  }
  eg.database().merge_all();
  EXPECT_EQ(eg.table_size(fails), 0u);
  EXPECT_EQ(rows_of(eg.database(), eg.uf_table()), (std::vector<Row>{{4, 3, 1}}));
}

// write_table_row appends the timestamp, then the proof if tracing, then the flag if subsumable,
// and first overwrites the last entry when a value is given. In "value replaced, flag", {1, 2}
// becomes {1, 5}, then 9 and 1 follow.
TEST(RowTails, TheTailFollowsTheGivenEntriesWhateverTheirCount) {
  struct Case {
    const char* what;
    SchemaMath math;
    std::vector<int> row;
    RowVals<int> vals;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {"plain", {false, false, 2}, {1, 2}, {std::nullopt, std::nullopt, std::nullopt, 9}, {1, 2, 9}},
      {"value replaced, flag", {false, true, 2}, {1, 2}, {5, std::nullopt, 1, 9}, {1, 5, 9, 1}},
      {"proof then flag", {true, true, 2}, {1, 2}, {std::nullopt, 7, 0, 9}, {1, 2, 9, 7, 0}},
      // A short row stays short and a long one long, so the table's arity
      // check refuses them.
      {"one entry short", {false, false, 3}, {1, 2}, {std::nullopt, std::nullopt, std::nullopt, 9}, {1, 2, 9}},
      {"one entry long", {false, false, 1}, {1, 2}, {std::nullopt, std::nullopt, std::nullopt, 9}, {1, 2, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row is extended in place, so each case works on a copy.
    std::vector<int> row = c.row;
    c.math.write_table_row(row, c.vals);
    EXPECT_EQ(row, c.expect);
    // The tail's length depends on the schema alone, so the result fits the table exactly when the
    // entries did. With func_cols 3, two entries give 3 columns where the table has 4.
    EXPECT_EQ(row.size() == c.math.table_columns(), c.row.size() == c.math.func_cols);
  }
  std::vector<int> row{1, 2};
  EXPECT_EQ(fault_of([&] { SchemaMath{true, false, 2}.write_table_row(row, RowVals<int>{{}, {}, {}, 9}); }),
            "proof_id must be provided if tracing is enabled");
  // Starts again from two entries, whatever the refused call left in the row.
  row = {1, 2};
  EXPECT_EQ(fault_of([&] { SchemaMath{false, true, 2}.write_table_row(row, RowVals<int>{{}, {}, {}, 9}); }),
            "subsume flag must be provided if subsumption is enabled");
  const SchemaMath both{true, true, 3};
  // Three function columns, then the timestamp at 3, the proof at 4 and the flag at 5. Without
  // tracing the flag moves up to 4, as checked below.
  EXPECT_EQ(both.table_columns(), 6u);
  EXPECT_EQ(both.proof_id_col(), 4u);
  EXPECT_EQ(both.subsume_col(), 5u);
  EXPECT_EQ(SchemaMath({false, true, 3}).subsume_col(), 4u);
  EXPECT_EQ(fault_of([] { (void)SchemaMath({false, false, 3}).subsume_col(); }), "assertion failed: self.subsume");
  EXPECT_EQ(both.debug(), "SchemaMath { tracing: true, subsume: true, func_cols: 3 }");
}

// Follows a row of the wrong length to the place that refuses it: the table's arity check when the
// rule is built. No rule is run here.
TEST(RowTails, ARowWrittenFromTheWrongNumberOfEntriesIsRefusedByTheTable) {
  BackendEGraph eg;
  // f(x, y) = z: a table of 4 columns.
  const FunctionId f = eg.add_table(config({ColumnTy::id(), ColumnTy::id(), ColumnTy::id()}, "f"));
  const TableId t = eg.function_info(f).table;
  // Must agree with f's declaration: no tracing, no subsumption, three schema columns.
  const SchemaMath math{false, false, 3};
  struct Case {
    std::size_t entries;
    std::string error;
  };
  const Case cases[] = {
      {3, ""},
      {2, "set: table TableId(2) has 4 columns but got 3"},
      {4, "set: table TableId(2) has 4 columns but got 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    sarvik::RuleSetBuilder rules(eg.database());
    sarvik::RuleBuilder rb = rules.new_rule().build();
    // The timestamp is a variable bound by reading the clock inside the rule, so a run stamps its
    // rows with the time at which it runs.
    const sarvik::QueryEntry ts = sarvik::QueryEntry::var(rb.read_counter(eg.ts_counter()));
    // The row as a lowered set builds it: the entries, then the tail.
    absl::InlinedVector<sarvik::QueryEntry, 4> row;
    // Only the number of entries matters; their values are arbitrary.
    for (std::size_t i = 0; i < c.entries; ++i) row.push_back(sarvik::QueryEntry::constant(Value::from_usize(i)));
    math.write_table_row(row, RowVals<sarvik::QueryEntry>{{}, {}, {}, ts});
    // A wrong length comes back as an error value and not as an exception. Two entries and the
    // timestamp make 3 columns, four make 5, and the table wants 4.
    auto inserted = rb.insert(t, row);
    if (c.error.empty()) {
      EXPECT_TRUE(inserted.ok());
      continue;
    }
    ASSERT_FALSE(inserted.ok());
    // The context goes in front of the table's own message, which yields the "set: " prefix.
    EXPECT_EQ(BridgeError(inserted.error()).context("set").display_chain(), c.error);
  }
}

}  // namespace
}  // namespace sarvik_bridge
