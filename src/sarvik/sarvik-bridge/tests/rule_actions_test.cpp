// The actions of the rule builder: the exact instructions each one's step
// emits when the rule is lowered, and what they do when the rule runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/sarvik-bridge/table_action.h"
#include "sarvik/sarvik-bridge/tests/rule_fixture.h"

namespace sarvik_bridge {
namespace rule_actions_test {

using namespace rule_fixture;
using sarvik::Instr;
using sarvik::WriteVal;

const ColumnTy kId = ColumnTy::id();
const QueryEntry kLive = id_const(0);

sarvik::QueryEntry v(std::uint32_t n) { return sarvik::QueryEntry::var(sarvik::Variable(n)); }
sarvik::QueryEntry c(std::uint32_t n) { return sarvik::QueryEntry::constant(Value(n)); }

TEST(RuleActions, EachActionEmitsItsInstructionsAfterTheClockIsRead) {
  BackendEGraph eg;
  const FunctionId f = add_fn(eg, "f", {kId, kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId s = add_fn(eg, "s", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id(), true);
  const FunctionId k = add_fn(eg, "k", {kId, kId}, FunctionDefault::constant(Value(42)), MergeFn::union_id());
  const FunctionId fl = add_fn(eg, "fl", {kId, kId}, FunctionDefault::fail(), MergeFn::union_id());
  const TableId tf(2), ts(3), tk(4), tfl(5), uf(0);

  // Bridge variables 0 .. 7 lower to core variables 0 .. 7; the clock is
  // read into 8 and each output takes the next core variable.
  RuleBuilder rb = eg.new_rule("actions", true);
  const Variable x = rb.new_var(kId);                                           // 0
  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(x), var(x)}, std::nullopt));  // timestamp 1
  const Variable y = rb.lookup(f, std::vector{var(x), var(x)}, kLive, message("f"));  // 2 -> 9
  (void)rb.lookup(k, std::vector{var(x)}, kLive, message("k"));                    // 3 -> 10
  (void)rb.lookup(fl, std::vector{var(x)}, kLive, message("no fl"));               // 4 -> 11
  rb.set_with_subsume(s, std::vector{var(x), var(y)}, id_const(1));
  rb.subsume(s, std::vector{var(x)});  // 5 -> 12, its flag 13
  rb.unite(var(y), var(x));
  rb.remove(f, std::vector{var(x), var(y)});
  ASSERT_TRUE(rb.check_for_update(std::vector{var(x)}, std::vector{var(y)}));
  ASSERT_TRUE(rb.lookup_uf(var(x)));  // 6 -> 14
  rb.panic("p");                      // 7 -> 15
  auto plan = rb.query().build_cached_plan(eg, "actions");
  ASSERT_TRUE(plan) << plan.error().display_chain();
  const std::vector<Instr>& got = *plan.value().plan->action.instrs;
  ASSERT_EQ(got.size(), 13u);
  const ExternalFunctionId fallback = std::get<Instr::LookupWithFallback>(got[3].op).func;
  const ExternalFunctionId panic = eg.new_panic("p");
  EXPECT_NE(fallback, panic);

  const CounterId ids = eg.id_counter();
  const std::vector<Instr> want = {
      {Instr::ReadCounter{eg.ts_counter(), sarvik::Variable(8)}},
      // The output column of a lookup is its key count.
      {Instr::LookupOrInsert{tf, {v(0), v(0)}, {WriteVal::inc_counter(ids), WriteVal::query_entry(v(8))}, ColumnId(2),
                             sarvik::Variable(9)}},
      {Instr::LookupOrInsert{tk, {v(0)}, {WriteVal::query_entry(c(42)), WriteVal::query_entry(v(8))}, ColumnId(1),
                             sarvik::Variable(10)}},
      {Instr::LookupWithFallback{tfl, {v(0)}, fallback, {}, ColumnId(1), sarvik::Variable(11)}},
      {Instr::Insert{ts, {v(0), v(9), v(8), c(1)}}},
      // subsume: the row made subsumed when missing, its flag, the rewrite.
      {Instr::LookupOrInsert{ts,
                             {v(0)},
                             {WriteVal::inc_counter(ids), WriteVal::query_entry(v(8)), WriteVal::query_entry(c(1))},
                             ColumnId(1),
                             sarvik::Variable(12)}},
      // A key missing from the table reads as not yet subsumed.
      {Instr::LookupWithDefault{ts, {v(0)}, ColumnId(3), c(0), sarvik::Variable(13)}},
      {Instr::InsertIfEq{ts, v(13), c(0), {v(0), v(12), v(8), c(1)}}},
      {Instr::Insert{uf, {v(9), v(0), v(8)}}},
      {Instr::Remove{tf, {v(0), v(9)}}},
      {Instr::AssertAnyNe{{v(0), v(9)}, 1}},
      {Instr::LookupWithDefault{uf, {v(0)}, ColumnId(1), v(0), sarvik::Variable(14)}},
      {Instr::CallExternal{panic, {}, sarvik::Variable(15)}},
  };
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "instruction " << i;
}

TEST(RuleActions, LookupsSubsumesUnionsAndUpdateChecksAtRunTime) {
  BackendEGraph eg;
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId s = add_fn(eg, "s", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id(), true);
  const FunctionId pair = add_fn(eg, "pair", {kId, kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId out = add_fn(eg, "out", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId after = add_fn(eg, "after", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  {
    sarvik::ExecutionState state(eg.database());
    TableAction(eg, s).insert(state, std::vector{Value(1), Value(10)});
    TableAction(eg, f).insert(state, std::vector{Value(2), Value(5)});
    TableAction(eg, f).insert(state, std::vector{Value(3), Value(6)});
  }
  eg.database().counters().set_for_testing(eg.id_counter(), 100);
  eg.flush_updates();

  RuleBuilder first = eg.new_rule("first", false);
  // Two lookups of one missing key in one task get one fresh id.
  const Variable a = first.lookup(f, std::vector{id_const(7)}, kLive, message("f"));
  const Variable b = first.lookup(f, std::vector{id_const(7)}, kLive, message("f"));
  first.set(pair, std::vector{id_const(7), var(a), var(b)});
  first.subsume(s, std::vector{id_const(1)});  // an existing row
  first.unite(id_const(30), id_const(31));
  const Variable key = first.new_var(kId);
  const Variable val = first.new_var(kId);
  ASSERT_TRUE(first.query_table(f, std::vector{var(key), var(val)}, std::nullopt));
  // Only the rows whose value is not 5 get past.
  ASSERT_TRUE(first.check_for_update(std::vector{var(val)}, std::vector{id_const(5)}));
  first.set(out, std::vector{var(key), var(val)});
  // A missing row is created subsumed, and the match goes on to the
  // rule's later actions.
  first.subsume(s, std::vector{id_const(4)});
  first.set(after, std::vector{var(key), id_const(8)});
  // A row this match created unsubsumed is subsumed by the same match.
  (void)first.lookup(s, std::vector{id_const(6)}, kLive, message("s"));
  first.subsume(s, std::vector{id_const(6)});
  const RuleId first_id = std::move(first).build();
  const Timestamp t = eg.current_timestamp();
  ASSERT_TRUE(eg.run_rules(std::vector{first_id}));

  EXPECT_EQ(rows_of(eg, pair), (std::vector<Row>{{7, 100, 100}}));
  EXPECT_EQ(rows_of(eg, s), (std::vector<Row>{{6, 102, 1}, {1, 10, 1}, {4, 101, 1}}));
  EXPECT_EQ(rows_of(eg, after), (std::vector<Row>{{3, 8}}));
  EXPECT_EQ(rows_of(eg, out), (std::vector<Row>{{3, 6}}));
  // The rewritten row carries the run's timestamp.
  for (const Row& r : table_rows(eg, eg.function_info(s).table)) EXPECT_EQ(r[2], t.raw());
  EXPECT_EQ(table_rows(eg, eg.uf_table()), (std::vector<Row>{{31, 30, t.raw()}}));

  // Subsuming a subsumed row writes nothing.
  RuleBuilder again = eg.new_rule("again", false);
  again.subsume(s, std::vector{id_const(1)});
  const RuleId again_id = std::move(again).build();
  auto report = eg.run_rules(std::vector{again_id});
  ASSERT_TRUE(report);
  EXPECT_FALSE(report.value().changed());
}

}  // namespace rule_actions_test
}  // namespace sarvik_bridge
