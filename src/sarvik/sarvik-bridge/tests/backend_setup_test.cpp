// The e-graph's set-up and its failure functions: the tables and counters
// every engine starts with, how failure messages are recorded (first one
// wins, recipes run once), the message cache, a copied database sharing the
// slot, and failures inside rule runs at 1 and 15 threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/query_builder.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/rule_syntax.h"
#include "sarvik/sarvik-bridge/tests/bridge_test_util.h"
#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/tests/fault_text.h"

namespace sarvik_bridge {
namespace {

using namespace test_util;
using sarvik::ExecutionState;

// A recipe that counts how often it runs.
std::function<std::string()> counted(std::string text, std::shared_ptr<std::atomic<int>> runs) {
  // The lambda holds its own text and a shared counter, so clones of the recipe add to one count
  // that the test can still read after the engine has taken the recipe. The text is returned as a
  // copy, which leaves it intact for another run.
  return [text = std::move(text), runs] {
    runs->fetch_add(1);
    return text;
  };
}

TEST(BackendSetup, ANewEngineHasItsTablesCountersAndAnEmptySlot) {
  BackendEGraph eg;
  const sarvik::Database& db = eg.database();
  ASSERT_EQ(db.table_count(), 2u);
  EXPECT_EQ(eg.uf_table(), TableId(0));
  EXPECT_EQ(eg.proof_uf_table(), TableId(1));
  // An ASSERT, because the next line dereferences the pointer. The second table is registered
  // without a name, which reads as null and not as an empty string.
  ASSERT_NE(db.get_table_info(TableId(0)).name, nullptr);
  EXPECT_EQ(*db.get_table_info(TableId(0)).name, "$uf");
  EXPECT_EQ(db.get_table_info(TableId(1)).name, nullptr);
  for (TableId t : {TableId(0), TableId(1)}) {
    SCOPED_TRACE(sarvik::debug(t));
    EXPECT_EQ(db.get_table(t)->type_id(), sarvik::DisplacedTable::kKind);
    ASSERT_NE(db.dependency_graph().level_of(t), nullptr);
    // Both tables sit on the lowest level of the dependency graph, and neither declares a table
    // that it writes to.
    EXPECT_EQ(*db.dependency_graph().level_of(t), sarvik::LevelId(0));
    EXPECT_TRUE(db.dependency_graph().write_set(t).empty());
  }
  EXPECT_EQ(db.counters().size(), 3u);
  EXPECT_EQ(eg.id_counter(), CounterId(0));
  EXPECT_EQ(eg.reason_counter(), CounterId(1));
  EXPECT_EQ(eg.ts_counter(), CounterId(2));
  EXPECT_EQ(db.counters().read(CounterId(0)), 0u);
  EXPECT_EQ(db.counters().read(CounterId(1)), 0u);
  // The clock starts at 1 while the id and reason counters start at 0.
  EXPECT_EQ(db.counters().read(CounterId(2)), 1u);
  EXPECT_EQ(eg.reason_specs().size(), 1u);
  EXPECT_EQ(eg.base_reason_spec(), ReasonSpecId(0));
  EXPECT_EQ(eg.report_level(), 0);
  EXPECT_FALSE(eg.tracing());
  EXPECT_EQ(eg.function_count(), 0u);
  EXPECT_FALSE(eg.take_panic_message().has_value());
  // No external function yet: the first one registered gets id 0.
  EXPECT_EQ(eg.register_external_func(std::make_unique<Half>()), ExternalFunctionId(0));
  // The pair is the union-find table and the clock, the same ids that uf_table() and ts_counter()
  // gave above.
  EXPECT_EQ(eg.primitive_counters(), std::make_pair(TableId(0), CounterId(2)));
  // The first increment of the clock returns 1.
  EXPECT_EQ(db.counters().inc(eg.ts_counter()), 1u);
  // inc returns the value from before the step: the clock read 1, inc gave back 1, and the clock
  // now stands at 2.
  EXPECT_EQ(eg.current_timestamp(), Timestamp(2));
}

TEST(BackendSetup, ProofsAreRefusedWhereTheyWouldBeNeeded) {
  auto db = std::make_unique<sarvik::Database>();
  const TableId uf = db->add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  // The database is moved into the engine, so from here on it is reached through eg.database().
  // The union-find table has to be added first, because its id is an argument, and the final true
  // turns tracing on.
  BackendEGraph eg = BackendEGraph::from_database(std::move(db), uf, true);
  EXPECT_TRUE(eg.tracing());
  // The ids that proofs will use are there all the same.
  EXPECT_EQ(eg.proof_uf_table(), TableId(1));
  EXPECT_EQ(eg.database().counters().size(), 3u);
  // Returns the text of the fault. A call that does not throw yields "no fault", so the comparison
  // fails with a readable value, and an exception of another type escapes and fails the test.
  auto message_of = [](auto&& f) {
    try {
      f();
    } catch (const corvane::InternalError& e) {
      return std::string(e.what());
    }
    return std::string("no fault");
  };
  EXPECT_EQ(message_of([&] { (void)eg.primitive_counters(); }), "proofs not supported yet");
  // This function keeps the old value on a conflict. With tracing on, such a merge is refused when
  // the table is added, while the union merge below is accepted.
  FunctionConfig other{{ColumnTy::id(), ColumnTy::id()}, "g", FunctionDefault::fresh_id(), MergeFn::old()};
  EXPECT_EQ(message_of([&] { eg.add_table(other); }), "proofs aren't supported for non-union merge functions");
  // A union merge is a table whose rows carry a proof id after the
  // timestamp.
  FunctionConfig union_fn{{ColumnTy::id(), ColumnTy::id()}, "f", FunctionDefault::fresh_id(), MergeFn::union_id()};
  const FunctionId f = eg.add_table(union_fn);
  const sarvik::TableSpec spec = eg.database().get_table(eg.function_info(f).table)->spec();
  EXPECT_EQ(spec.n_keys, 1u);
  // Two schema columns make one key and one value; the timestamp and the proof id bring the row to
  // four columns.
  EXPECT_EQ(spec.arity(), 4u);
}

TEST(ProofRecords, ReasonSpecsAndTheirTablesAreSharedByShape) {
  auto db = std::make_unique<sarvik::Database>();
  const TableId uf = db->add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  BackendEGraph eg = BackendEGraph::from_database(std::move(db), uf, true);
  // The base reason is kind 0; later kinds count on from it.
  EXPECT_EQ(eg.base_reason_spec(), ReasonSpecId(0));
  ASSERT_EQ(eg.reason_specs().size(), 1u);
  RuleSyntax two_vars;
  two_vars.vars = {{VariableId(0), ColumnTy::id()}, {VariableId(1), ColumnTy::id()}};
  // The spec is held by a shared pointer because the test uses it twice: it is pushed here and
  // later used to look up its table.
  const auto rule_spec = std::make_shared<const ReasonSpec>(ReasonSpec::Rule{two_vars, RuleId(0)});
  EXPECT_EQ(eg.push_reason_spec(rule_spec), ReasonSpecId(1));
  // This spec has the same content as the base reason, yet it gets a new id, 2. Pushing does not
  // look for equal specs; sharing happens only at the level of the tables.
  EXPECT_EQ(eg.push_reason_spec(std::make_shared<const ReasonSpec>()), ReasonSpecId(2));

  const auto spec_of = [&](TableId t) { return eg.database().get_table(t)->spec(); };
  const TableId base_reasons = eg.reason_table(*eg.reason_specs()[0]);
  const TableId rule_reasons = eg.reason_table(*rule_spec);
  // A newly built spec finds the table of the stored one, so the lookup goes by the shape of the
  // spec and not by which object is passed.
  EXPECT_EQ(eg.reason_table(ReasonSpec()), base_reasons);
  EXPECT_NE(rule_reasons, base_reasons);
  // The keys are the spec id and one column for each of the two variables, and the reason id
  // follows as the fourth column. A base reason has a single proof in place of the variables,
  // hence three columns.
  EXPECT_EQ(spec_of(rule_reasons).n_keys, 3u);
  EXPECT_EQ(spec_of(rule_reasons).arity(), 4u);
  EXPECT_EQ(spec_of(base_reasons).arity(), 3u);

  // The column count includes the value, so 2 means one key and 3 means two keys.
  const auto table_of = [&](const char* name, std::size_t columns) {
    std::vector<ColumnTy> schema(columns, ColumnTy::id());
    return eg.function_info(eg.add_table({schema, name, FunctionDefault::fresh_id(), MergeFn::union_id()})).table;
  };
  const TableId f = table_of("f", 2);
  const TableId g = table_of("g", 2);
  const TableId h = table_of("h", 3);
  // Functions with the same number of keys share one term table, and the function id in its first
  // column keeps their terms apart. h has two keys and so needs a table of its own.
  EXPECT_EQ(eg.term_table(f), eg.term_table(g));
  EXPECT_NE(eg.term_table(h), eg.term_table(f));
  // Function id and keys, then the term id and the reason id.
  EXPECT_EQ(spec_of(eg.term_table(h)).n_keys, 3u);
  EXPECT_EQ(spec_of(eg.term_table(h)).arity(), 5u);
}

TEST(ProofRecords, ATermTableKeepsTheSmallerIdAndUnitesThePair) {
  auto db = std::make_unique<sarvik::Database>();
  const TableId uf = db->add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  BackendEGraph eg = BackendEGraph::from_database(std::move(db), uf, true);
  std::vector<ColumnTy> schema(2, ColumnTy::id());
  const TableId f = eg.function_info(eg.add_table({schema, "f", FunctionDefault::fresh_id(), MergeFn::union_id()})).table;
  const TableId terms = eg.term_table(f);
  // Function 0, key 1: term 8 (reason 2), then term 5 (reason 3), then 9.
  load(eg.database(), terms, {{0, 1, 8, 2}});
  // Each row gets its own load, and so its own merge, which fixes the order in which the terms
  // meet: 5 meets the stored 8, then 9 meets the stored 5.
  load(eg.database(), terms, {{0, 1, 5, 3}});
  load(eg.database(), terms, {{0, 1, 9, 4}});
  // The reason moves with the term: when 5 replaces 8, reason 3 replaces reason 2. The later 9 is
  // larger than 5 and changes nothing in the row.
  EXPECT_EQ(rows_of(eg.database(), terms), (std::vector<Row>{{0, 1, 5, 3}}));
  // The one union recorded puts 8 under 5, from the step where the stored term was replaced. The 9
  // that lost to the stored 5 adds no row here.
  EXPECT_EQ(rows_of(eg.database(), eg.proof_uf_table()), (std::vector<Row>{{8, 5, 1}}));
}

TEST(ProofRecords, ATermConstructorCreatesAMissingTermOnceWithItsIdAsValueAndProof) {
  auto db = std::make_unique<sarvik::Database>();
  const TableId uf = db->add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  BackendEGraph eg = BackendEGraph::from_database(std::move(db), uf, true);
  // Three columns: two arguments and the id of the term.
  std::vector<ColumnTy> schema(3, ColumnTy::id());
  const FunctionId f = eg.add_table({schema, "f", FunctionDefault::fresh_id(), MergeFn::union_id()});
  const ExternalFunctionId make =
      eg.register_external_func(std::make_unique<TermConstructor>(TermConstructor::for_function(eg, f)));
  // Runs the constructor once and merges what it staged. The inner block ends the state before
  // merge_all, as load does, and the merge lets the next call find the new term.
  const auto call = [&](Row args) {
    std::optional<sarvik::Value> term;
    {
      ExecutionState state(eg.database());
      term = state.call_external_func(make, values(args));
    }
    eg.database().merge_all();
    return term;
  };
  // Atom proof 7 over the argument terms 3 and 4: reason 0, term 0.
  const std::optional<sarvik::Value> first = call({7, 3, 4});
  ASSERT_TRUE(first.has_value());
  // The columns are the two arguments, the term's id as value, the timestamp 1, and the same id
  // again as proof.
  const Row row{3, 4, first->raw(), 1, first->raw()};
  EXPECT_EQ(rows_of(eg.database(), eg.function_info(f).table), (std::vector<Row>{row}));
  // The reason row reads: spec 0, the atom's proof 7, reason id 0. The proof comes from the first
  // call argument, which is not a column of f.
  EXPECT_EQ(rows_of(eg.database(), eg.reason_table(ReasonSpec())), (std::vector<Row>{{0, 7, 0}}));
  // The same arguments find the same term; other ones draw a new one.
  EXPECT_EQ(call({7, 3, 4}), first);
  const std::optional<sarvik::Value> other = call({7, 4, 3});
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(*other, *first);
  // Swapped arguments form a different key. The lookup by 4 and 3 shows that the second term also
  // reached the table of f.
  EXPECT_EQ(eg.lookup_id(f, values({4, 3})), other);
  // The first argument is the atom's proof, so an empty argument list faults before any term can
  // be looked up.
  EXPECT_EQ(corvane::testing::fault_of([&] { (void)call({}); }), "a term constructor needs the atom's proof");
}

TEST(FailureFunctions, RecordTheFirstMessageStopEveryTimeAndFormatOnce) {
  BackendEGraph eg;
  auto runs_a = std::make_shared<std::atomic<int>>(0);
  auto runs_b = std::make_shared<std::atomic<int>>(0);
  const ExternalFunctionId a = eg.register_failure_func(counted("first", runs_a));
  const ExternalFunctionId b = eg.register_failure_func(counted("second", runs_b));
  {
    ExecutionState state(eg.database());
    // Arguments are a fault.
    const Value arg[1] = {Value(1)};
    try {
      (void)state.call_external_func(a, arg);
      ADD_FAILURE() << "no fault";
    } catch (const corvane::InternalError& e) {
      EXPECT_STREQ(e.what(), "assertion failed: args.is_empty()");
    }
    // The function yields no value and also asks the state to stop, so a caller can see the
    // failure in either way.
    EXPECT_FALSE(state.call_external_func(a, {}).has_value());
    EXPECT_TRUE(state.should_stop());
  }
  {
    // The slot is full: b still stops its run, returns none and is never
    // formatted.
    ExecutionState state(eg.database());
    EXPECT_FALSE(state.call_external_func(b, {}).has_value());
    EXPECT_TRUE(state.should_stop());
    EXPECT_FALSE(state.call_external_func(a, {}).has_value());
  }
  // Taking the message empties the slot, so the second take finds nothing and a later failure can
  // record again.
  EXPECT_EQ(eg.take_panic_message(), "first");
  EXPECT_FALSE(eg.take_panic_message().has_value());
  // A second run that reports records again from the kept text.
  {
    ExecutionState state(eg.database());
    EXPECT_FALSE(state.call_external_func(a, {}).has_value());
  }
  EXPECT_EQ(eg.take_panic_message(), "first");
  // a was called three times without arguments and its message was recorded twice, but formatted
  // once. b was called only while the slot was full, so its recipe never ran.
  EXPECT_EQ(runs_a->load(), 1);
  EXPECT_EQ(runs_b->load(), 0);
}

TEST(FailureFunctions, EqualTextsGetOneIdOnlyThroughTheMessageCache) {
  BackendEGraph eg;
  // A failure function is registered with a recipe, not a text, so two recipes that would give
  // equal text still get separate ids.
  const ExternalFunctionId r1 = eg.register_failure_func([] { return std::string("same"); });
  const ExternalFunctionId r2 = eg.register_failure_func([] { return std::string("same"); });
  EXPECT_NE(r1, r2);
  const ExternalFunctionId p1 = eg.new_panic("same");
  const ExternalFunctionId p2 = eg.new_panic("same");
  const ExternalFunctionId p3 = eg.new_panic("other");
  EXPECT_EQ(p1, p2);
  EXPECT_NE(p1, p3);
  // new_panic registered two functions, not three.
  EXPECT_EQ(eg.register_external_func(std::make_unique<Half>()), ExternalFunctionId::from_usize(p3.index() + 1));
  // The cache holds "same" and "other". The two functions registered directly above are not in it,
  // although their text is "same" as well.
  EXPECT_EQ(eg.panic_funcs().size(), 2u);
  ExecutionState state(eg.database());
  (void)state.call_external_func(p3, {});
  EXPECT_EQ(eg.take_panic_message(), "other");
}

TEST(FailureFunctions, ACopiedDatabaseSharesTheSlotBothWays) {
  BackendEGraph eg;
  const ExternalFunctionId a = eg.new_panic("from the source");
  const ExternalFunctionId b = eg.new_panic("from the copy");
  // The copy is made after both registrations, so the ids a and b are valid in it too. It is a
  // plain database without an engine, which is why the messages are read through eg.
  sarvik::Database copy(eg.database());
  {
    ExecutionState state(eg.database());
    (void)state.call_external_func(a, {});
  }
  {
    // The copy's b finds the slot the source filled.
    ExecutionState state(copy);
    (void)state.call_external_func(b, {});
  }
  // The first message wins across both databases: b ran in the copy while the slot already held
  // the text from a.
  EXPECT_EQ(eg.take_panic_message(), "from the source");
  {
    ExecutionState state(copy);
    (void)state.call_external_func(b, {});
  }
  // The take through eg emptied the slot for the copy too, so this time b could record its
  // message.
  EXPECT_EQ(eg.take_panic_message(), "from the copy");
}

TEST(BackendSetup, FreedRuleIdsAreKeptLastFreedLast) {
  BackendEGraph eg;
  // Stored rules, as builds leave them (the contents do not matter here).
  eg.rules().insert(RuleId(0), nullptr);
  // A null rule still counts as stored: freeing its id puts the id on the free list.
  eg.rules().insert(RuleId(1), nullptr);
  eg.free_rule(RuleId(1));
  eg.free_rule(RuleId(0));
  // An empty slot, or one never made, frees nothing.
  eg.free_rule(RuleId(0));
  eg.free_rule(RuleId(9));
  // Ids are listed in the order they were freed, 1 and then 0. The repeated 0 and the unknown 9
  // add no entries, so no id is listed twice.
  EXPECT_EQ(eg.free_rule_ids(), (std::vector<RuleId>{RuleId(1), RuleId(0)}));
  EXPECT_FALSE(eg.rules().contains(RuleId(0)));
  // Freeing empties a slot but does not remove it, so the count stays at two.
  EXPECT_EQ(eg.rules().slot_count(), 2u);
}

// The 2^32nd function or rule, and the bridge's other ids past 32 bits,
// fault with the name of their own id type.
TEST(BackendSetup, IdsPastThirtyTwoBitsFaultNamingTheirType) {
  // 4294967296, one more than the largest 32-bit value. The shift needs a std::size_t wider than
  // 32 bits.
  const std::size_t past = std::size_t{1} << 32;
  struct Case {
    std::function<void()> make;
    const char* fault;
  };
  const Case cases[] = {
      {[&] { (void)FunctionId::from_usize(past); },
       "overflowing id type FunctionId (represented as u32) with index 4294967296"},
      {[&] { (void)RuleId::from_usize(past); }, "overflowing id type RuleId (represented as u32) with index 4294967296"},
      {[&] { (void)VariableId::from_usize(past + 1); },
       "overflowing id type VariableId (represented as u32) with index 4294967297"},
      {[&] { (void)Timestamp::from_usize(past); },
       "overflowing id type Timestamp (represented as u32) with index 4294967296"},
      {[&] { (void)ReasonSpecId::from_usize(past); },
       "overflowing id type ReasonSpecId (represented as u32) with index 4294967296"},
  };
  for (const Case& c : cases) EXPECT_EQ(corvane::testing::fault_of(c.make), c.fault);
  // The other side of the limit: 4294967295 still fits and converts without a fault.
  EXPECT_EQ(FunctionId::from_usize(past - 1).raw(), 0xFFFFFFFFu);
}

TEST(BackendSetup, ContainersMergeByUnitingTheirIds) {
  BackendEGraph eg;
  const sarvik::ContainerMerge merge = eg.container_merge();
  {
    ExecutionState state(eg.database());
    // The smaller id is returned at once, but the union itself is only staged. It shows in the
    // union-find table after merge_all, as 7 under 3.
    EXPECT_EQ(merge(state, Value(7), Value(3)), Value(3));
  }
  eg.database().merge_all();
  EXPECT_EQ(rows_of(eg.database(), eg.uf_table()), (std::vector<Row>{{7, 3, 1}}));
}

// r(x) for x in [0, n); each match calls half(x) with the failure function
// as fallback and inserts the result into out. Odd x fail.
struct FallbackRun {
  std::vector<Row> out_rows;
  std::optional<std::string> message;
  // Counts how often the message was formatted, not how often the failure function was called.
  int recipe_runs = 0;
  bool changed = false;
};

FallbackRun run_with_fallback(std::size_t threads, std::uint32_t n) {
  // The guard lives until the function returns, so the engine is built and the rules are run under
  // the same thread count.
  sarvik::ScopedThreadCount count(threads);
  BackendEGraph eg;
  sarvik::Database& db = eg.database();
  const TableId r = add_relation(db, 1);
  const TableId out = add_relation(db, 1);
  std::vector<Row> rows;
  for (std::uint32_t x = 0; x < n; ++x) rows.push_back({x});
  load(db, r, rows);
  const ExternalFunctionId half = eg.register_external_func(std::make_unique<Half>());
  auto runs = std::make_shared<std::atomic<int>>(0);
  const ExternalFunctionId failure = eg.register_failure_func(counted("half failed", runs));
  sarvik::RuleSetBuilder builder(db);
  sarvik::QueryBuilder qb = builder.new_rule();
  const sarvik::Variable x = qb.new_var();
  const sarvik::QueryEntry xs[1] = {sarvik::QueryEntry::var(x)};
  (void)qb.add_atom(r, xs, {}).value();
  sarvik::RuleBuilder rb = std::move(qb).build();
  // For x = 4 half gives 2, which goes on to the insert. For x = 5 it gives nothing and the
  // failure function is called instead. Its argument list is empty because failure functions fault
  // on arguments.
  const sarvik::Variable y = rb.call_external_with_fallback(half, xs, failure, {});
  const sarvik::QueryEntry ys[1] = {sarvik::QueryEntry::var(y)};
  (void)rb.insert(out, ys).value();
  std::move(rb).build_with_description("halves");
  const sarvik::RuleSet rules = std::move(builder).build();
  const sarvik::report::RuleSetReport report = db.run_rule_set(rules, eg.report_level());
  FallbackRun result;
  result.changed = report.changed;
  result.out_rows = rows_of(db, out);
  result.message = eg.take_panic_message();
  // Read after the run has returned, when the workers have no more failures to report.
  result.recipe_runs = runs->load();
  return result;
}

TEST(FailureFunctions, AFailedCallInARunLeavesItsMessageAtOneAndFifteenThreads) {
  // 20,000 rows send the 15-thread run into the parallel branch.
  for (std::uint32_t n : {300u, 20000u}) {
    SCOPED_TRACE(n);
    const FallbackRun one = run_with_fallback(1, n);
    const FallbackRun fifteen = run_with_fallback(15, n);
    for (const FallbackRun* run : {&one, &fifteen}) {
      EXPECT_EQ(run->message, "half failed");
      // Several workers may fail in the same run, and still the recipe must be run once.
      EXPECT_EQ(run->recipe_runs, 1);
    }
    // The runs are compared with each other and not with fixed rows: what a stopped run leaves
    // behind must not depend on the thread count.
    EXPECT_EQ(one.out_rows, fifteen.out_rows);
    EXPECT_EQ(one.changed, fifteen.changed);
  }
}

}  // namespace
}  // namespace sarvik_bridge
