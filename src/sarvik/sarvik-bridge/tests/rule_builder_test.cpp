// The rule builder and its lowering: the calls it refuses (exact texts,
// and the rule left as it was), the hidden columns of atoms, failures that
// only the lowering finds, the semi-naive copies of a rule and the record
// each build logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "sarvik/sarvik-bridge/tests/rule_fixture.h"
#include "support/tests/fault_text.h"

namespace sarvik_bridge {
namespace rule_builder_test {

using namespace rule_fixture;

const ColumnTy kId = ColumnTy::id();
// The number shows up in the expected error texts as Base(BaseValueId(3)), so changing it here
// means changing those texts too.
const ColumnTy kBase3 = ColumnTy::base(BaseValueId(3));

// f: [Id, Id, Id] with fresh ids and union merges, the first function
// (table 2).
struct ThreeColumns : ::testing::Test {
  // gtest builds a new fixture for each test, so table, variable and rule ids start over each time
  // and the literal ids in the expected texts hold. It is declared before f because f's
  // initializer uses it.
  BackendEGraph eg;
  FunctionId f = add_fn(eg, "f", {kId, kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
};

// What a refused call must leave as it was.
struct Shape {
  // Only sizes are compared: an entry added or dropped shows up, one rewritten in place does not.
  std::size_t vars, atoms, actions;
  friend bool operator==(const Shape&, const Shape&) = default;
};
Shape shape_of(const RuleBuilder& rb) {
  return {rb.query().vars.slot_count(), rb.query().atoms.size(), rb.query().actions.size()};
}

// Every case runs against the same builder, which is then finished and run, so anything a refused
// call left behind would also reach the final rule.
TEST_F(ThreeColumns, RefusedCallsLeaveTheRuleAsItWasAndItStillRuns) {
  RuleBuilder rb = eg.new_rule("refusals", true);
  const Variable x = rb.new_var(kId);
  const Variable y = rb.new_var(kId);
  // The third variable, hence VariableId(2) in the texts below. Its type differs from the id
  // columns of f, which is what the type cases rely on.
  const Variable b = rb.new_var(kBase3);
  // Taken once the variables exist and before any atom or action, so it holds 3, 0 and 0.
  const Shape before = shape_of(rb);

  struct Case {
    const char* what;
    // The calls capture the builder and the variables by reference and run only in the loop below,
    // so these locals have to outlive the list.
    std::function<BridgeError()> call;
    std::vector<std::string> chain;
  };
  // A chain runs from the outermost context to the root cause. In the type errors "expected" is
  // the type of the entry passed in and "got" that of the column or of the entry on the other
  // side; in the length errors "expected" is the table's column count or the length of the left
  // list.
  const std::vector<Case> cases = {
      {"an entry short",
       [&] { return rb.query_table(f, std::vector{var(x), var(y)}, std::nullopt).error(); },
       {"query_table: mismatch between [Var(Variable { id: VariableId(0), name: None }), Var(Variable { id: "
        "VariableId(1), name: None })] and [Id, Id, Id]",
        "arity mismatch: expected 3, got 2"}},
      {"a base variable in an id column",
       [&] { return rb.query_table(f, std::vector{var(x), var(b), var(y)}, std::nullopt).error(); },
       {"query_table: mismatch between Var(Variable { id: VariableId(2), name: None }) and Id",
        "type mismatch: expected Base(BaseValueId(3)), got Id"}},
      {"lookup_uf of a base variable",
       [&] { return rb.lookup_uf(var(b)).error(); },
       {"lookup_uf: ", "type mismatch: expected Base(BaseValueId(3)), got Id"}},
      {"check_for_update of lists of two lengths",
       [&] { return rb.check_for_update(std::vector{var(x), var(y)}, std::vector{var(x)}).error(); },
       {"arity mismatch: expected 2, got 1"}},
      {"check_for_update of two types",
       [&] { return rb.check_for_update(std::vector{var(x)}, std::vector{var(b)}).error(); },
       {"check_for_update: [Var(Variable { id: VariableId(0), name: None })] and [Var(Variable { id: "
        "VariableId(2), name: None })], mismatch between Var(Variable { id: VariableId(0), name: None }) and "
        "Var(Variable { id: VariableId(2), name: None })",
        "type mismatch: expected Id, got Base(BaseValueId(3))"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BridgeError e = c.call();
    EXPECT_EQ(e.chain(), c.chain);
    // display() gives the outermost message alone; the cause appears only in the chain.
    EXPECT_EQ(e.display(), c.chain.front());
    // Checked after every call rather than once at the end, so that the trace names the case that
    // changed the rule.
    EXPECT_EQ(shape_of(rb), before);
  }
  // A constant of another type is not compared.
  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), QueryEntry::constant(Value(4), kBase3), var(y)}, std::nullopt));

  // The refused calls left nothing behind: the rule builds and runs.
  const QueryEntry rep = rb.lookup_uf(var(y)).value();
  // The atom matches the row (1, 4, 5) with x = 1 and y = 5, so this writes (1, 9, 5). The new row
  // has 9 where the atom asks for 4 and cannot match the rule again.
  rb.set(f, std::vector{var(x), id_const(9), rep});
  const RuleId rule = std::move(rb).build();
  {
    sarvik::ExecutionState state(eg.database());
    TableAction(eg, f).insert(state, std::vector{Value(1), Value(4), Value(5)});
  }
  // The row has to be in the table before the run, as the rule's only atom would otherwise match
  // nothing.
  eg.flush_updates();
  auto report = eg.run_rules(std::vector{rule});
  ASSERT_TRUE(report) << report.error().display_chain();
  // 5 has no union-find row, so it is its own representative.
  EXPECT_EQ(rows_of(eg, f), (std::vector<Row>{{1, 4, 5}, {1, 9, 5}}));
}

TEST_F(ThreeColumns, AtomsGetTheirHiddenColumns) {
  const FunctionId g = add_fn(eg, "g", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id(), true);
  RuleBuilder rb = eg.new_rule("atoms", true);
  const Variable a = rb.new_var(kId);
  const Variable b = rb.new_var(kId);
  EXPECT_EQ(b.id, VariableId(1));
  // keys, value, timestamp: one new variable.
  ASSERT_TRUE(rb.query_table(f, std::vector{var(a), var(b), var(a)}, true));
  // f was added without subsumption, so the flag passed as true adds no column: three given
  // entries and the timestamp make four.
  EXPECT_EQ(rb.query().atoms[0].entries.size(), 4u);
  // The timestamp variable comes from the same counter as new_var, so it takes the next id after a
  // and b.
  EXPECT_EQ(rb.query().atoms[0].entries[3], var(Variable{VariableId(2), std::nullopt}));
  // The last field counts the columns the caller fills, keys and value, which is 3 for f and 2 for
  // g. The middle one tells whether the function can subsume.
  EXPECT_EQ(rb.query().atoms[0].schema_math, (SchemaMath{false, false, 3}));
  // A function that can subsume: with no flag given, a variable for it.
  ASSERT_TRUE(rb.query_table(g, std::vector{var(a), var(b)}, std::nullopt));
  // The order is keys, value, timestamp, flag. The semi-naive constraints address the timestamp by
  // its position, so the flag has to come after it.
  EXPECT_EQ(rb.query().atoms[1].entries,
            (std::vector{var(a), var(b), var(Variable{VariableId(3), std::nullopt}),
                         var(Variable{VariableId(4), std::nullopt})}));
  // false restricts it to live rows.
  ASSERT_TRUE(rb.query_table(g, std::vector{var(a), var(b)}, false));
  // A given flag is stored as a constant and uses up no variable.
  EXPECT_EQ(rb.query().atoms[2].entries.back(), id_const(0));
  EXPECT_EQ(rb.query().atoms[2].schema_math, (SchemaMath{false, true, 2}));
  // Ids 0 and 1 are a and b, 2 is the timestamp of the first atom, 3 and 4 are the timestamp and
  // flag of the second, and 5 is the timestamp of the third.
  EXPECT_EQ(rb.query().vars.slot_count(), 6u);
  // A table of no function has the flag column only when given one.
  EXPECT_EQ(rb.add_table_atom(eg.uf_table(), std::nullopt, std::nullopt, std::vector{var(a), var(b)}), AtomId(3));
  // Two given entries and the timestamp.
  EXPECT_EQ(rb.query().atoms[3].entries.size(), 3u);
}

TEST_F(ThreeColumns, BuildingSetsThePlanStrategyAndLogsTheRule) {
  // These take the ids 0 to 6, so the rules below get 7 and 8. They are built before the capture
  // starts, which keeps their records out of the comparison.
  for (std::size_t i = 0; i < 7; ++i) (void)std::move(eg.new_rule("filler", true)).build();
  LogCapture log;
  RuleBuilder one = eg.new_rule("one atom", true);
  const Variable x = one.new_var(kId);
  ASSERT_TRUE(one.query_table(f, std::vector{var(x), var(x), var(x)}, std::nullopt));
  EXPECT_EQ(std::move(one).build(), RuleId(7));
  RuleBuilder two = eg.new_rule("two atoms", true);
  const Variable y = two.new_var(kId);
  ASSERT_TRUE(two.query_table(f, std::vector{var(y), var(y), var(y)}, std::nullopt));
  ASSERT_TRUE(two.query_table(f, std::vector{var(y), var(y), var(y)}, std::nullopt));
  EXPECT_EQ(std::move(two).build(), RuleId(8));

  using Record = LogCapture::Record;
  EXPECT_EQ(log.records(), (std::vector<Record>{
                               {corvane::LogLevel::Debug, "sarvik_bridge::rule", "created rule RuleId(7) / one atom"},
                               {corvane::LogLevel::Debug, "sarvik_bridge::rule", "created rule RuleId(8) / two atoms"},
                           }));
  // Neither rule sets a strategy, so the values come from the build: 1 for the rule with one atom,
  // 2 for the one with two.
  EXPECT_EQ((*eg.rules().get(RuleId(7)))->query->plan_strategy, 1);
  EXPECT_EQ((*eg.rules().get(RuleId(8)))->query->plan_strategy, 2);
  EXPECT_EQ(*(*eg.rules().get(RuleId(7)))->desc, "one atom");
  // A rule that has not run starts from timestamp 0, so its first run takes in rows of any age.
  EXPECT_EQ((*eg.rules().get(RuleId(7)))->last_run_at, Timestamp(0));

  // Freed ids come back last freed first, then the map grows.
  eg.free_rule(RuleId(7));
  eg.free_rule(RuleId(8));
  EXPECT_EQ(std::move(eg.new_rule("reused", true)).build(), RuleId(8));
  EXPECT_EQ(std::move(eg.new_rule("reused", true)).build(), RuleId(7));
  EXPECT_EQ(std::move(eg.new_rule("new", true)).build(), RuleId(9));
}

TEST(RuleBuild, WithProofsOnTheBuildWithoutSyntaxFaults) {
  auto db = std::make_unique<sarvik::Database>();
  // The id is kept because the database is moved into the e-graph on the next line, which needs to
  // be told which table is the union-find.
  const TableId uf = db->add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  BackendEGraph eg = BackendEGraph::from_database(std::move(db), uf, true);
  // The refusal is a fault raised by build itself, not an error value handed back, so its text has
  // to be caught around the call.
  EXPECT_EQ(corvane::testing::fault_of([&] { (void)std::move(eg.new_rule("r", true)).build(); }),
            "proofs are enabled: use `build_with_syntax` instead");
}

// Unlike query_table, these actions accept a list of the wrong length when called. The mismatch
// comes out only when run_rules lowers the rule.
TEST_F(ThreeColumns, WrongLengthsFailAtLoweringUnderTheActionsContextOnEveryRun) {
  // The default decides which kind of lookup is lowered: fail() gives the one with a fallback,
  // while the fresh ids of f give the one that inserts a default. Being the second function, g is
  // table 3.
  const FunctionId g = add_fn(eg, "g", {kId, kId, kId}, FunctionDefault::fail(), MergeFn::union_id());
  struct Case {
    const char* what;
    std::function<void(RuleBuilder&)> add;
    std::vector<std::string> chain;
  };
  // Hidden columns count in the set text: f has three columns and a timestamp, so 4, and the two
  // entries given plus the timestamp make 3. The key counts leave the timestamp out.
  const std::vector<Case> cases = {
      {"set", [&](RuleBuilder& rb) { rb.set(f, std::vector{id_const(1), id_const(2)}); },
       {"set", "table TableId(2) has 4 columns but got 3"}},
      {"remove", [&](RuleBuilder& rb) { rb.remove(f, std::vector{id_const(1)}); },
       {"remove", "table TableId(2) has 2 keys but got 1"}},
      // Lookups carry no context of their own.
      {"lookup with a fallback",
       [&](RuleBuilder& rb) { (void)rb.lookup(g, std::vector{id_const(1)}, id_const(0), message("g")); },
       {"table TableId(3) has 2 keys but got 1"}},
      {"lookup with a default",
       [&](RuleBuilder& rb) { (void)rb.lookup(f, std::vector{id_const(1)}, id_const(0), message("f")); },
       {"table TableId(2) has 2 keys but got 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuleBuilder rb = eg.new_rule(c.what, true);
    c.add(rb);
    const RuleId rule = std::move(rb).build();
    // The plan is not kept, so the next run fails the same way.
    for (int run = 0; run < 2; ++run) {
      auto report = eg.run_rules(std::vector{rule});
      ASSERT_FALSE(report);
      EXPECT_EQ(report.error().chain(), c.chain);
      // A plan cached despite the error would let the second run skip the lowering that reports
      // it.
      EXPECT_FALSE((*eg.rules().get(rule))->cached_plan.has_value());
    }
  }
  // No failed run wrote a row, not even the lookup that would insert a default.
  EXPECT_EQ(eg.table_size(f), 0u);
}

// The constraint lists of each copy, as "atom: constraint" texts.
std::vector<std::vector<std::string>> copies_of(const Query& q, std::uint32_t last_run_at) {
  // The copies are expressed in core atom ids. With no plan built here, each atom is simply mapped
  // to the core id of its own index.
  std::vector<sarvik::AtomId> mapping;
  for (std::size_t i = 0; i < q.atoms.size(); ++i) mapping.push_back(sarvik::AtomId::from_usize(i));
  std::vector<std::vector<std::string>> out;
  for (const SeminaiveConstraints& copy : q.seminaive_copies(Timestamp(last_run_at), mapping)) {
    out.emplace_back();
    for (const auto& [atom, c] : copy) out.back().push_back(fmt::format("{}: {}", atom, sarvik::debug(c)));
  }
  return out;
}

// Copy i takes new rows from atom i, old rows from the atoms before it and any rows from those
// after it. A match with at least one new row is thus found by exactly one copy, that of its first
// new atom: with a last run at 5, rows stamped 3, 7 and 9 match only the second copy.
TEST_F(ThreeColumns, SemiNaiveCopiesConstrainTheTimestampColumns) {
  // With one column fewer than f, its timestamp is column 2 where that of f is column 3.
  const FunctionId g = add_fn(eg, "g", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id(), true);
  RuleBuilder rb = eg.new_rule("three atoms", true);
  const Variable x = rb.new_var(kId);
  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(x), var(x)}, std::nullopt));
  ASSERT_TRUE(rb.query_table(g, std::vector{var(x), var(x)}, std::nullopt));
  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(x), var(x)}, std::nullopt));
  // A reference into the builder, so the changes to sole_focus and seminaive below apply to the
  // query that copies_of reads.
  Query& q = rb.query();

  using Copies = std::vector<std::vector<std::string>>;
  const std::string ge0 = "AtomId(0): GeConst { col: ColumnId(3), val: Value(0) }";
  // From timestamp 0 every row is new. The first copy covers all matches, and the others would ask
  // for rows older than 0.
  EXPECT_EQ(copies_of(q, 0), (Copies{{ge0}}));
  EXPECT_EQ(copies_of(q, 5), (Copies{
                                 {"AtomId(0): GeConst { col: ColumnId(3), val: Value(5) }"},
                                 {"AtomId(0): LtConst { col: ColumnId(3), val: Value(5) }",
                                  "AtomId(1): GeConst { col: ColumnId(2), val: Value(5) }"},
                                 {"AtomId(0): LtConst { col: ColumnId(3), val: Value(5) }",
                                  "AtomId(1): LtConst { col: ColumnId(2), val: Value(5) }",
                                  "AtomId(2): GeConst { col: ColumnId(3), val: Value(5) }"},
                             }));
  q.sole_focus = 1;
  // With a sole focus there is a single copy, and the other atoms get no upper bound.
  EXPECT_EQ(copies_of(q, 0), (Copies{{"AtomId(1): GeConst { col: ColumnId(2), val: Value(0) }"}}));
  EXPECT_EQ(copies_of(q, 5), (Copies{{"AtomId(1): GeConst { col: ColumnId(2), val: Value(5) }"}}));
  q.sole_focus.reset();
  q.seminaive = false;
  EXPECT_EQ(copies_of(q, 5), (Copies{{}}));

  // A rule of actions alone runs once when semi-naive, always otherwise.
  RuleBuilder bare = eg.new_rule("no atoms", true);
  // One copy with no constraints, which runs the actions once. The empty Copies below holds no
  // copy at all, so nothing runs.
  EXPECT_EQ(copies_of(bare.query(), 0), (Copies{{}}));
  EXPECT_EQ(copies_of(bare.query(), 5), Copies{});
  bare.query().seminaive = false;
  EXPECT_EQ(copies_of(bare.query(), 5), (Copies{{}}));
}

TEST_F(ThreeColumns, AnAssertEqConflictFailsTheRun) {
  // It shares its name with the fixture's f but is a separate function with its own table. The
  // panic text identifies it by name alone.
  const FunctionId strict = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::assert_eq());
  std::vector<RuleId> rules;
  // Three rules rather than one run again: a semi-naive rule without atoms has no copies after its
  // first run, so writing 2 a second time takes a second rule.
  for (std::uint32_t v : {2u, 2u, 3u}) {
    RuleBuilder rb = eg.new_rule("write", true);
    rb.set(strict, std::vector{id_const(1), id_const(v)});
    rules.push_back(std::move(rb).build());
  }
  // An equal value merges quietly.
  ASSERT_TRUE(eg.run_rules(std::vector{rules[0]}));
  ASSERT_TRUE(eg.run_rules(std::vector{rules[1]}));
  auto report = eg.run_rules(std::vector{rules[2]});
  ASSERT_FALSE(report);
  // The conflict of 2 with 3 comes back as the error of the run.
  EXPECT_EQ(report.error().display(), "Panic: Illegal merge attempted for function f");
  // The stored value survives the conflict.
  EXPECT_EQ(rows_of(eg, strict), (std::vector<Row>{{1, 2}}));
}

TEST_F(ThreeColumns, QueryPrimitivesBindNewVariablesAndFilterKnownOnes) {
  // Answers its argument plus one.
  struct Inc : sarvik::ExternalFunction {
    std::unique_ptr<sarvik::ExternalFunction> clone() const override { return std::make_unique<Inc>(); }
    // Always gives a value, so any filtering below comes from comparing the result, not from a
    // missing answer.
    std::optional<Value> invoke(sarvik::ExecutionState&, std::span<const Value> args) override {
      return Value(args[0].raw() + 1);
    }
  };
  const ExternalFunctionId inc = eg.register_external_func(std::make_unique<Inc>());
  const FunctionId g = add_fn(eg, "g", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId out = add_fn(eg, "out", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  {
    sarvik::ExecutionState state(eg.database());
    TableAction add(eg, g);
    // Gives g the rows (1, 7), (2, 3) and (3, 7). Only the middle one has a value one above its
    // key.
    for (std::uint32_t k : {1u, 2u, 3u}) add.insert(state, std::vector{Value(k), Value(k == 2 ? 3 : 7)});
  }
  eg.flush_updates();
  RuleBuilder rb = eg.new_rule("prims", true);
  const Variable k = rb.new_var(kId);
  const Variable v = rb.new_var(kId);
  const Variable k1 = rb.new_var(kId);
  // Binds k and v but not k1, and that difference decides what each primitive call below does with
  // its last argument.
  ASSERT_TRUE(rb.query_table(g, std::vector{var(k), var(v)}, std::nullopt));
  rb.query_prim(inc, std::vector{var(k), var(k1)}, kId);  // binds k1
  // v already has a value from the atom, so the result is compared with it: 2 + 1 is 3 and passes,
  // while 1 + 1 and 3 + 1 are not 7 and drop their matches.
  rb.query_prim(inc, std::vector{var(k), var(v)}, kId);   // keeps v = k + 1
  rb.set(out, std::vector{var(k), var(k1)});
  const RuleId rule = std::move(rb).build();
  EXPECT_EQ(run_to_fixed_point(eg, {rule}), 2u);
  EXPECT_EQ(rows_of(eg, out), (std::vector<Row>{{2, 3}}));
}

}  // namespace rule_builder_test
}  // namespace sarvik_bridge
