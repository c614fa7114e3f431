// Building queries and rules: atoms and their constraints, the emitters'
// checks, cached plans added to new rule sets, the planner's three
// strategies in report form, and frame batches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/frame_updates.h"
#include "sarvik/core-relations/free_join/plan_report.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/tests/fault_text.h"

namespace sarvik {
namespace query_test {

using corvane::testing::fault_of;

// Shorthands for the entries of an atom or instruction: v names a variable, c wraps a raw number
// as a constant Value.
QueryEntry v(Variable x) { return QueryEntry::var(x); }
QueryEntry c(std::uint32_t x) { return QueryEntry::constant(Value(x)); }

// A table of `keys` key columns and `cols` columns in all (the column after
// the keys is the sort column when `sorted`), holding `rows` rows whose
// columns are all the row's number.
TableId add_table(Database& db, std::optional<std::string> name, std::size_t keys, std::size_t cols, std::size_t rows,
                  bool sorted = false) {
  // The sort column is numbered from the key count, so one key and three columns give ColumnId(1),
  // the first column after the keys. Without `sorted` the table gets no sort column.
  std::optional<ColumnId> sort = sorted ? std::optional<ColumnId>(ColumnId::from_usize(keys)) : std::nullopt;
  TableId t = db.add_table(std::make_unique<SortedWritesTable>(keys, cols, sort, std::vector<ColumnId>{}, nullptr),
                           std::move(name), {}, {});
  {
    // The state lives in its own block, so it is gone before merge_all runs below. Wherever these
    // tests stage rows they keep this order: stage, end the state, merge.
    ExecutionState state(db);
    // Row i is i in each column: three columns and two rows give (0, 0, 0) and (1, 1, 1). The keys
    // therefore differ from row to row and no row replaces another. With `rows` at 0 nothing is
    // staged and the table stays empty.
    for (std::size_t i = 0; i < rows; ++i) state.stage_insert(t, std::vector<Value>(cols, Value::from_usize(i)));
  }
  db.merge_all();
  return t;
}

// The RowId of the row under `key`.
std::uint32_t row_of(Database& db, TableId t, std::vector<Value> key) { return db.get_table(t)->get_row(key)->second.raw(); }

// Raw ids in the order in which the subset yields them. Callers compare the result with a plain
// vector, so the order counts as well as the contents.
std::vector<std::uint32_t> rows_of(const Subset& s) {
  std::vector<std::uint32_t> out;
  for (RowId r : s.rows()) out.push_back(r.raw());
  return out;
}

TEST(Query, AtomsRecordOccurrencesAndConstraints) {
  Database db;
  // All six columns are keys and the rows are all 0, all 1 and all 2, so a lookup of six ones
  // finds exactly one row.
  TableId wide = add_table(db, "W", 6, 6, 3);
  RuleSetBuilder rules(db);
  QueryBuilder q = rules.new_rule();
  Variable x = q.new_var();
  Variable y = q.new_named_var("y");
  // x stands in columns 0, 2 and 5, y in column 1, and the constants fill 3 and 4.
  AtomId a = q.add_atom(wide, std::vector<QueryEntry>{v(x), v(y), v(x), c(1), c(2), v(x)}, {}).value();
  const Atom& atom = *q.atoms().get(a);
  // A repeated variable turns into a chain of equalities, each new column tied to the one before
  // it: 2 to 0, then 5 to 2, not 5 to 0.
  EXPECT_EQ(debug(atom.constraints.slow),
            "[Eq { l_col: ColumnId(2), r_col: ColumnId(0) }, Eq { l_col: ColumnId(5), r_col: ColumnId(2) }]");
  // An occurrence is recorded per atom, not per column: the three places of x give one entry that
  // lists three columns.
  ASSERT_EQ(q.vars().get(x)->occurrences.size(), 1u);
  EXPECT_EQ(q.vars().get(x)->occurrences[0].atom, a);
  EXPECT_EQ(std::vector<ColumnId>(q.vars().get(x)->occurrences[0].columns.begin(),
                                  q.vars().get(x)->occurrences[0].columns.end()),
            (std::vector<ColumnId>{ColumnId(0), ColumnId(2), ColumnId(5)}));
  // Of several columns for one variable the map holds the last, which is also what lets column 5
  // be tied to column 2 above.
  EXPECT_EQ(atom.var_to_column.at(x), ColumnId(5));
  EXPECT_EQ(*q.vars().get(y)->name, "y");

  // Constants become EqConst after the caller's constraints; the index
  // answers them, and no variable gains an occurrence.
  const ScanConstraint given = ScanConstraint::eq(ColumnId(0), ColumnId(1));
  // The row of all ones satisfies both the given equality of columns 0 and 1 and the six
  // constants, so the atom still selects a row.
  AtomId b = q.add_atom(wide, std::vector<QueryEntry>{c(1), c(1), c(1), c(1), c(1), c(1)},
                        std::vector<ScanConstraint>{given})
                 .value();
  const Atom& constant = *q.atoms().get(b);
  // Fast and slow constraints are joined into one list, so the check is on which constraints
  // exist, not on how they were divided.
  std::vector<ScanConstraint> all = constant.constraints.fast;
  all.insert(all.end(), constant.constraints.slow.begin(), constant.constraints.slow.end());
  std::vector<ScanConstraint> expected = {given};
  for (std::uint32_t i = 0; i < 6; ++i) expected.push_back(ScanConstraint::eq_const(ColumnId(i), Value(1)));
  // Both lists are sorted by their debug text, which gives constraints a common order and makes
  // the comparison independent of the order in which they were stored.
  std::sort(all.begin(), all.end(), [](auto& l, auto& r) { return debug(l) < debug(r); });
  std::sort(expected.begin(), expected.end(), [](auto& l, auto& r) { return debug(l) < debug(r); });
  EXPECT_EQ(all, expected);
  EXPECT_EQ(rows_of(constant.constraints.subset), (std::vector<std::uint32_t>{row_of(db, wide, std::vector<Value>(6, Value(1)))}));
  // The atom has only constants, so no column maps to a variable and the map never gets a slot.
  EXPECT_EQ(constant.column_to_var.slot_count(), 0u);
  EXPECT_EQ(q.vars().get(x)->occurrences.size(), 1u);
}

TEST(Query, ErrorsLeaveTheQueryUnchanged) {
  Database db;
  // This is the first table of the database, hence the TableId(0) in the messages below. Its
  // columns are 0 to 2.
  TableId t = add_table(db, "T", 3, 3, 2);
  RuleSetBuilder rules(db);
  QueryBuilder q = rules.new_rule();
  Variable x = q.new_var();
  // One valid atom sets the baseline: one atom slot and one occurrence of x. The counts after the
  // failures are compared with it.
  q.add_atom(t, std::vector<QueryEntry>{v(x), c(0), c(0)}, {}).value();
  struct Case {
    std::vector<QueryEntry> entries;
    std::vector<ScanConstraint> constraints;
    std::string message;
    std::string debug;
  };
  // The first case has one entry too many. The second names a bad column only on the right side of
  // an equality, so both sides have to be checked. The third uses column 3, the smallest number
  // out of range for three columns.
  const std::vector<Case> cases = {
      {{v(x), v(x), v(x), v(x)}, {}, "table TableId(0) expected 3 columns but got 4",
       "BadArity { table: TableId(0), expected: 3, got: 4 }"},
      {{v(x), v(x), v(x)}, {ScanConstraint::eq(ColumnId(0), ColumnId(9))},
       "constraint Eq { l_col: ColumnId(0), r_col: ColumnId(9) } on table TableId(0) references column 9, but the "
       "table has arity 3",
       "InvalidConstraint { constraint: Eq { l_col: ColumnId(0), r_col: ColumnId(9) }, column: 9, table: TableId(0), "
       "arity: 3 }"},
      {{v(x), v(x), v(x)}, {ScanConstraint::ge_const(ColumnId(3), Value(1))},
       "constraint GeConst { col: ColumnId(3), val: Value(1) } on table TableId(0) references column 3, but the table "
       "has arity 3",
       "InvalidConstraint { constraint: GeConst { col: ColumnId(3), val: Value(1) }, column: 3, table: TableId(0), "
       "arity: 3 }"},
  };
  // The refused calls all go to the same query, so anything one of them left behind would still be
  // there for the counts after the loop. Each refused atom also mentions x, which would show as an
  // extra occurrence.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    auto result = q.add_atom(t, k.entries, k.constraints);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), k.message);
    EXPECT_EQ(result.error().debug(), k.debug);
  }
  EXPECT_EQ(q.atoms().slot_count(), 1u);
  EXPECT_EQ(q.vars().get(x)->occurrences.size(), 1u);
  // An undeclared table is not returned as an error like the cases above: it faults, and fault_of
  // hands back the text. The arity cannot be looked at first, as there is no table to take it
  // from.
  EXPECT_EQ(fault_of([&] { (void)q.add_atom(TableId(7), std::vector<QueryEntry>{}, {}); }),
            "must access a table that has been declared in this database");
  // The atom has the right number of entries, so it gets past the arity check and fails on the
  // variable: the query made only Variable(0).
  EXPECT_EQ(fault_of([&] { (void)q.add_atom(t, std::vector<QueryEntry>{v(Variable(4)), c(0), c(0)}, {}); }),
            "all variables must be bound in current query");
  EXPECT_EQ(q.atoms().slot_count(), 1u);
  // The query still builds.
  RuleBuilder rb = std::move(q).build();
  // Comparing x with itself is enough to give the rule an action that reads a variable of the
  // query.
  rb.assert_eq(v(x), v(x));
  // Each builder is consumed by the step that finishes it: the query by build, the rule here, the
  // set on the next line. The rule has to be finished before its set is, or the set would be built
  // without it.
  std::move(rb).build_with_description("r");
  EXPECT_EQ(std::move(rules).build().rules.slot_count(), 1u);
}

TEST(Query, EmittersCheckShapesAndMarkVariables) {
  Database db;
  // Two keys and one value column. No rows are needed because the rule is built but not run.
  TableId f = add_table(db, "F", 2, 3, 0);
  RuleSetBuilder rules(db);
  QueryBuilder q = rules.new_rule();
  Variable x = q.new_var();
  Variable y = q.new_var();
  // Bound by the atom and read by no instruction, so it has to be missing from the program's
  // `used` list at the end.
  Variable unread = q.new_var();
  q.add_atom(f, std::vector<QueryEntry>{v(x), v(y), v(unread)}, {}).value();
  RuleBuilder rb = std::move(q).build();
  // The keys name y before x, yet `used` is expected as x, y further down: that list follows the
  // variables' numbers, not the order in which instructions read them.
  const std::vector<QueryEntry> keys = {v(y), v(x)};
  const WriteVal d = WriteVal::query_entry(c(5));
  struct Case {
    std::vector<QueryEntry> keys;
    std::vector<WriteVal> defaults;
    std::string error;
  };
  // Keys and defaults together must fill the row: two keys with two defaults make 4, two keys with
  // none make 2. The last case has one key and one default, which is also short of three columns,
  // but the key count is what gets reported, so it is checked first.
  const std::vector<Case> cases = {
      {keys, {d, d}, "table TableId(0) has 3 columns but got 4"},
      {keys, {}, "table TableId(0) has 3 columns but got 2"},
      {{v(x)}, {d}, "table TableId(0) has 2 keys but got 1"},
  };
  for (const Case& k : cases) {
    auto r = rb.lookup_or_insert(f, k.keys, k.defaults, ColumnId(2));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), k.error);
  }
  // The two groups are compared position by position, so they must be equally long; 2 against 3 is
  // refused with both lengths.
  auto mismatch = rb.assert_any_ne(std::vector<QueryEntry>{v(x), v(y)}, std::vector<QueryEntry>{c(1), c(2), c(3)});
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().message(), "attempt to compare two groups of values, one of length 2, another of length 3");
  EXPECT_EQ(mismatch.error().debug(), "MultiComparisonMismatch { l: 2, r: 3 }");
  // An insert gives the whole row, keys and value alike, so one entry is measured against all
  // three columns.
  auto bad_insert = rb.insert(f, std::vector<QueryEntry>{v(x)});
  ASSERT_FALSE(bad_insert.ok());
  EXPECT_EQ(bad_insert.error().message(), "table TableId(0) has 3 columns but got 1");
  // Nothing was appended or created by the failures.
  EXPECT_TRUE(rb.instrs().empty());
  // A successful lookup_or_insert makes a variable for its result. The count is still the three of
  // the query, so the refused calls made none.
  EXPECT_EQ(rb.query().vars().slot_count(), 3u);
  // The refused calls named x as a key and as an operand, and still it is not marked as used:
  // marking has to wait until the shapes are accepted.
  EXPECT_FALSE(rb.query().vars().get(x)->used);

  // The result takes the next free number after Variable(0) to Variable(2).
  const Variable out = rb.lookup_or_insert(f, keys, std::vector<WriteVal>{d}, ColumnId(2)).value();
  EXPECT_EQ(out, Variable(3));
  // Occurrences come from atoms only. A variable that an instruction produces is bound by the
  // action and has none.
  EXPECT_TRUE(rb.query().vars().get(out)->occurrences.empty());
  // Two empty groups have equal lengths, 0 and 0, so this is accepted and appended as an
  // instruction like any other.
  EXPECT_TRUE(rb.assert_any_ne(std::vector<QueryEntry>{}, std::vector<QueryEntry>{}).ok());
  // This call reads `out`, which the lookup before it produced. Being both read and produced,
  // `out` is no input of the program.
  const Variable called = rb.call_external(ExternalFunctionId(0), std::vector<QueryEntry>{v(out), v(x)});
  EXPECT_EQ(called, Variable(4));
  ASSERT_EQ(rb.instrs().size(), 3u);
  // The tags show that instructions are stored in the order of the calls: the lookup, the
  // comparison, then the external call.
  EXPECT_EQ(rb.instrs()[0].tag(), 0u);
  EXPECT_EQ(rb.instrs()[1].tag(), 11u);
  EXPECT_EQ(rb.instrs()[2].tag(), 7u);
  EXPECT_EQ(std::get<Instr::AssertAnyNe>(rb.instrs()[1].op).divider, 0u);
  // The variables now run from 0 to 4, results of instructions included, so 40 is bound nowhere.
  EXPECT_EQ(fault_of([&] { rb.assert_eq(v(Variable(40)), c(1)); }), "all variables must be bound in current query");
  EXPECT_EQ(fault_of([&] { (void)rb.lookup(TableId(9), keys, ColumnId(0)); }),
            "must access a table that has been declared in this database");

  const RuleId id = std::move(rb).build_with_description("emit");
  RuleSet set = std::move(rules).build();
  // The rule holds only the id of its action; the program itself belongs to the set, so `set` has
  // to outlive this reference.
  const ActionProgram& program = *set.actions.get(set.rules.get(id)->action);
  // Read and not produced, in order: x and y; `out` is produced.
  EXPECT_EQ(std::vector<Variable>(program.used.begin(), program.used.end()), (std::vector<Variable>{x, y}));
  // Still three instructions: the two calls that faulted appended nothing.
  EXPECT_EQ(program.instrs->size(), 3u);
  EXPECT_EQ(*set.rules.get(id)->description, "emit");
}

// Plans of one query in report form.
struct PlanFixture {
  // The row counts drive the planner's choices in the cases below: R, T and B tie at 10, C is
  // smaller at 5, A is larger at 100 and S is far larger at 1000. Changing a count can change an
  // expected plan.
  PlanFixture() {
    tables["R"] = add_table(db, "R", 2, 2, 10);
    tables["S"] = add_table(db, "S", 2, 2, 1000);
    tables["T"] = add_table(db, "T", 2, 2, 10);
    tables["A"] = add_table(db, "A", 2, 2, 100);
    tables["B"] = add_table(db, "B", 2, 2, 10);
    tables["C"] = add_table(db, "C", 1, 1, 5);
  }

  // atoms: (table, variable names); `read` are the names the action reads.
  std::string plan(std::uint8_t strategy, std::vector<std::pair<std::string, std::vector<std::string>>> atoms,
                   std::vector<std::string> read) {
    // Each call uses a builder and variables of its own over the shared tables, so one case cannot
    // influence the next.
    RuleSetBuilder rules(db);
    QueryBuilder q = rules.new_rule();
    // The strategy has to be set before build consumes the query below.
    q.set_strategy(strategy);
    std::map<std::string, Variable> vars;
    for (const auto& [table, names] : atoms) {
      std::vector<QueryEntry> entries;
      for (const std::string& n : names) {
        // The first mention of a name creates its variable and later mentions reuse it. This is
        // how two atoms come to share a variable, and it numbers variables by first appearance.
        if (!vars.count(n)) vars.emplace(n, q.new_named_var(n));
        entries.push_back(v(vars.at(n)));
      }
      q.add_atom(tables.at(table), entries, {}).value();
    }
    RuleBuilder rb = std::move(q).build();
    // A name compared with itself counts as read by the action without adding a condition. Each
    // name in `read` must occur in some atom, since `at` throws for an unknown one.
    for (const std::string& n : read) rb.assert_eq(v(vars.at(n)), v(vars.at(n)));
    RuleId id = std::move(rb).build_with_description("p");
    RuleSet set = std::move(rules).build();
    const CompiledRule& rule = *set.rules.get(id);
    // The plan is rendered to a string here because `rule` refers into `set`, which ends with this
    // function.
    return describe_plan(rule.plan, *rule.names);
  }

  Database db;
  std::map<std::string, TableId> tables;
};

TEST(Planning, StrategiesInReportForm) {
  PlanFixture fx;
  struct Case {
    std::uint8_t strategy;
    std::vector<std::pair<std::string, std::vector<std::string>>> atoms;
    std::vector<std::string> read;
    std::string plan;
  };
  // A scan prints a variable with its column, and a stage ends with the indices of the stages
  // after it. In the first case strategy 2 begins with y, which R holds in column 1 and S in
  // column 0, then takes x from R; z is neither shared nor read and gets no stage. Under strategy
  // 0 the same atoms start from R, 10 rows against 1000, and z is scanned though nothing reads it.
  // Under strategy 1, B is the cover although C is smaller, so size alone does not decide there.
  const std::vector<Case> cases = {
      {2, {{"R", {"x", "y"}}, {"S", {"y", "z"}}}, {"x"},
       "Plan { stages: [(Intersect { scans: [SingleScan(\"R\", (\"y\", 1)), SingleScan(\"S\", (\"y\", 0))] }, None, "
       "[1]), (Intersect { scans: [SingleScan(\"R\", (\"x\", 0))] }, None, [])] }"},
      {2, {{"T", {"a", "b"}}}, {"a", "b"},
       "Plan { stages: [(FusedIntersect { cover: Scan(\"T\", [(\"a\", 0), (\"b\", 1)]), to_intersect: [] }, None, "
       "[])] }"},
      {0, {{"R", {"x", "y"}}, {"S", {"y", "z"}}}, {},
       "Plan { stages: [(FusedIntersect { cover: Scan(\"R\", [(\"x\", 0), (\"y\", 1)]), to_intersect: [Scan(\"S\", "
       "[(\"y\", 0)])] }, None, [1]), (Intersect { scans: [SingleScan(\"S\", (\"z\", 1))] }, None, [])] }"},
      {0, {{"R", {"x", "y"}}, {"S", {"x", "y"}}}, {},
       "Plan { stages: [(FusedIntersect { cover: Scan(\"R\", [(\"x\", 0), (\"y\", 1)]), to_intersect: [Scan(\"S\", "
       "[(\"x\", 0), (\"y\", 1)])] }, None, [])] }"},
      {1, {{"A", {"x", "y"}}, {"B", {"y", "z"}}, {"C", {"z"}}}, {},
       "Plan { stages: [(FusedIntersect { cover: Scan(\"B\", [(\"y\", 0), (\"z\", 1)]), to_intersect: [Scan(\"A\", "
       "[(\"y\", 1)]), Scan(\"C\", [(\"z\", 0)])] }, None, [1]), (Intersect { scans: [SingleScan(\"A\", (\"x\", 0))] "
       "}, None, [])] }"},
      // Equal sizes keep atom order (R and T both hold 10 rows).
      {0, {{"T", {"x", "y"}}, {"R", {"y", "z"}}}, {},
       "Plan { stages: [(FusedIntersect { cover: Scan(\"T\", [(\"x\", 0), (\"y\", 1)]), to_intersect: [Scan(\"R\", "
       "[(\"y\", 0)])] }, None, [1]), (Intersect { scans: [SingleScan(\"R\", (\"z\", 1))] }, None, [])] }"},
      // A three-stage chain: each stage names the next.
      {2, {{"R", {"a", "b"}}, {"T", {"b", "c"}}, {"B", {"c", "d"}}}, {"a"},
       "Plan { stages: [(Intersect { scans: [SingleScan(\"R\", (\"b\", 1)), SingleScan(\"T\", (\"b\", 0))] }, None, "
       "[1]), (Intersect { scans: [SingleScan(\"T\", (\"c\", 1)), SingleScan(\"B\", (\"c\", 0))] }, None, [2]), "
       "(Intersect { scans: [SingleScan(\"R\", (\"a\", 0))] }, None, [])] }"},
  };
  // The whole text is compared, so a change in stage order, in columns or in the report's format
  // fails here.
  for (const Case& k : cases) EXPECT_EQ(fx.plan(k.strategy, k.atoms, k.read), k.plan);
}

TEST(Planning, ConstraintsRideOnTheFirstScanAndUnnamedIdsPrint) {
  Database db;
  // Without a table name the report falls back to the atom's id, as in @RAtomId(0). Unnamed
  // variables print in the same way, as in @xVariable(0).
  TableId anon = add_table(db, std::nullopt, 2, 2, 10);
  TableId s = add_table(db, "S", 2, 2, 1000);
  TableId k = add_table(db, "K", 2, 2, 3);
  RuleSetBuilder rules(db);
  QueryBuilder q = rules.new_rule();
  Variable x = q.new_var();
  Variable y = q.new_named_var("y");
  Variable z = q.new_var();
  // x twice in the unnamed atom: an Eq slow constraint on it.
  q.add_atom(anon, std::vector<QueryEntry>{v(x), v(x)}, {}).value();
  // S is used by two atoms, this one and the last one added. They are separate atoms with their
  // own constraints, though both print as S.
  q.add_atom(s, std::vector<QueryEntry>{v(x), v(y)}, {}).value();
  // A variable-free atom: no stage, and the greedy cover ends.
  q.add_atom(k, std::vector<QueryEntry>{c(1), c(1)}, {}).value();
  // A variable that no atom binds; the query still builds and the plan does not mention it.
  Variable extra = q.new_var();
  (void)extra;
  q.add_atom(s, std::vector<QueryEntry>{v(y), v(z)}, std::vector<ScanConstraint>{ScanConstraint::eq(ColumnId(0), ColumnId(1))})
      .value();
  // The strategy may also be set after the atoms, as planning happens only when the query is
  // built.
  q.set_strategy(1);
  RuleBuilder rb = std::move(q).build();
  RuleId id = std::move(rb).build_with_description("c");
  RuleSet set = std::move(rules).build();
  const CompiledRule& rule = *set.rules.get(id);
  EXPECT_EQ(describe_plan(rule.plan, *rule.names),
            "Plan { stages: [(FusedIntersect { cover: Scan(\"S\", [(\"@xVariable(0)\", 0), (\"y\", 1)]), to_intersect: "
            "[Scan(\"@RAtomId(0)\", [(\"@xVariable(0)\", 0), (\"@xVariable(0)\", 1)]), Scan(\"S\", [(\"y\", 0)])] }, "
            "None, [1]), (Intersect { scans: [SingleScan(\"S\", (\"@xVariable(2)\", 1))] }, None, [])] }");
  // Each atom's slow constraints are on its first scan only.
  std::vector<std::string> seen;
  // The scans are collected in plan order: for a fused stage the cover first, then the scans it is
  // intersected with.
  for (const JoinStage& stage : *rule.plan.stages) {
    if (const auto* f = std::get_if<FusedIntersect>(&stage)) {
      seen.push_back(debug(f->cover.constraints));
      for (const auto& [spec, key] : f->to_intersect) seen.push_back(debug(spec.constraints));
    } else {
      // A stage that is not fused must be an Intersect; std::get would throw on another kind.
      for (const SingleScan& sc : std::get<Intersect>(stage).scans) seen.push_back(debug(sc.constraints));
    }
  }
  // In order: the cover over the first S atom has none; the unnamed atom has the equality made by
  // its repeated x; the second S atom has the one given by the caller; its later scan for z does
  // not repeat it.
  EXPECT_EQ(seen, (std::vector<std::string>{"[]", "[Eq { l_col: ColumnId(1), r_col: ColumnId(0) }]",
                                            "[Eq { l_col: ColumnId(0), r_col: ColumnId(1) }]", "[]"}));
  // The constant atom's fast constraints select its rows up front.
  ASSERT_EQ(rule.plan.initial_subsets.size(), 1u);
  // K's atom was the third added, hence AtomId(2). It is the only atom with a fast constraint and
  // so the only one with a subset computed beforehand.
  EXPECT_EQ(rule.plan.initial_subsets[0].atom, AtomId(2));
  EXPECT_EQ(rows_of(rule.plan.initial_subsets[0].subset), (std::vector<std::uint32_t>{row_of(db, k, {Value(1), Value(1)})}));
}

// F(x, ts, 7) over a table whose column 1 holds the stamps, compiled
// into a rule set of its own.
struct StampedQuery {
  // The rule set that owns the compiled rule; `id` and `atom` have meaning only together with it.
  RuleSet built;
  RuleId id;
  AtomId atom;
};

// The rule has no instructions, so a run does nothing but count matches. The constant 7 in column
// 2 gives the plan one subset of its own, and `ts` leaves the stamp column free for the
// constraints that copies add.
StampedQuery stamped_query(Database& db, TableId f, const char* description) {
  RuleSetBuilder scratch(db);
  QueryBuilder q = scratch.new_rule();
  Variable x = q.new_var();
  Variable ts = q.new_var();
  const AtomId a = q.add_atom(f, std::vector<QueryEntry>{v(x), v(ts), c(7)}, {}).value();
  const RuleId id = std::move(q).build().build_with_description(description);
  return {std::move(scratch).build(), id, a};
}

TEST(CachedPlan, AddedToNewRuleSets) {
  Database db;
  // Keys, then the timestamp (sort column), then an output.
  TableId f = add_table(db, "F", 1, 3, 0, true);
  // One merge per timestamp: rows come in stamp order.
  for (std::uint32_t i = 0; i < 6; i += 2) {
    {
      // The rounds stage keys 0 and 1 with stamp 0, 2 and 3 with stamp 1, 4 and 5 with stamp 2.
      // The output is 7 throughout, and the rows get the ids 0 to 5.
      ExecutionState state(db);
      for (std::uint32_t k = i; k < i + 2; ++k) state.stage_insert(f, std::vector<Value>{Value(k), Value(i / 2), Value(7)});
    }
    db.merge_all();
  }
  // The plan is compiled while the table has six rows; more are merged before it is copied, so a
  // subset carried over from here would be out of date.
  const StampedQuery built = stamped_query(db, f, "cached");
  const AtomId a = built.atom;
  const CachedPlan cached = built.built.cached_plan(built.id);
  EXPECT_EQ(fault_of([&] { (void)built.built.cached_plan(RuleId(3)); }), "rule must exist");

  {
    // Two rows of stamp 5 become rows 6 and 7. Only the first has the output 7, which tells a
    // subset by constant from a subset by stamp.
    ExecutionState state(db);
    state.stage_insert(f, std::vector<Value>{Value(10), Value(5), Value(7)});
    state.stage_insert(f, std::vector<Value>{Value(11), Value(5), Value(8)});
  }
  db.merge_all();
  RuleSetBuilder run(db);
  const RuleId first = run.add_cached_rule(cached, {});
  const std::pair<AtomId, ScanConstraint> recent[] = {{a, ScanConstraint::ge_const(ColumnId(1), Value(2))}};
  const RuleId second = run.add_cached_rule(cached, recent);
  // The same constraint again is answered from the first's subset.
  const RuleId again = run.add_cached_rule(cached, recent);
  // No row is stamped before 0: the copy matches nothing, so the plan's own
  // subset (an index lookup) is not made for it.
  const std::pair<AtomId, ScanConstraint> none_older[] = {{a, ScanConstraint::lt_const(ColumnId(1), Value(0))}};
  const RuleId empty = run.add_cached_rule(cached, none_older);
  // Column 0 is the key and not the sort column, so a range on it has no fast answer.
  const std::pair<AtomId, ScanConstraint> slow[] = {{a, ScanConstraint::lt_const(ColumnId(0), Value(5))}};
  // A refused constraint is never kept: asked again, it faults again.
  for (int ask = 0; ask < 2; ++ask) {
    EXPECT_EQ(fault_of([&] { run.add_cached_rule(cached, slow); }),
              "Cached plans only support constraints with a fast pushdown. Got: LtConst { col: ColumnId(0), val: "
              "Value(5) } for table TableId(0)");
  }
  // The plan has a single atom, so AtomId(4) names nothing in it.
  const std::pair<AtomId, ScanConstraint> foreign[] = {{AtomId(4), ScanConstraint::ge_const(ColumnId(1), Value(2))}};
  EXPECT_EQ(fault_of([&] { run.add_cached_rule(cached, foreign); }), "atom must exist in plan");
  // The builder is still usable after the faults, and the copies added before them are intact.
  RuleSet set = std::move(run).build();

  const CompiledRule& r1 = *set.rules.get(first);
  const CompiledRule& r2 = *set.rules.get(second);
  // Each copy gets an action of its own, while the stages are one shared object, as the pointer
  // comparisons below show. Changing stages through one copy would change them for all.
  EXPECT_NE(r1.action, r2.action);
  EXPECT_EQ(r1.plan.stages.get(), r2.plan.stages.get());
  EXPECT_EQ(r1.plan.stages.get(), cached.plan.stages.get());
  // The constant's index answer is recomputed: the new row with 7 joins it.
  ASSERT_EQ(r1.plan.initial_subsets.size(), 1u);
  // Row 6 is included although it was merged after the plan was made; row 7 is left out because
  // its output is 8.
  EXPECT_EQ(rows_of(r1.plan.initial_subsets[0].subset), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  // The extra record comes first: rows stamped 2 or later.
  ASSERT_EQ(r2.plan.initial_subsets.size(), 2u);
  // Row 7 is in this subset because it answers the stamp alone. The constant is held by the copy's
  // second subset.
  EXPECT_EQ(rows_of(r2.plan.initial_subsets[0].subset), (std::vector<std::uint32_t>{4, 5, 6, 7}));
  const CompiledRule& r3 = *set.rules.get(again);
  ASSERT_EQ(r3.plan.initial_subsets.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rows_of(r3.plan.initial_subsets[i].subset), rows_of(r2.plan.initial_subsets[i].subset));
    EXPECT_EQ(r3.plan.initial_subsets[i].fast, r2.plan.initial_subsets[i].fast);
  }
  const CompiledRule& r4 = *set.rules.get(empty);
  ASSERT_EQ(r4.plan.initial_subsets.size(), 1u);
  EXPECT_TRUE(r4.plan.initial_subsets[0].subset.empty());
  EXPECT_TRUE(cannot_match(r4.plan));
  EXPECT_EQ(*r2.description, "cached");
  EXPECT_EQ(**r2.names->atoms.get(a), "F");
}

// Table F with one row merged at each of the stamps 0, 1 and 5 (its
// newest run the row of stamp 5), and the cached plan of rule "r" over
// it, for the copies of that plan the tests below add.
class CachedPlanCopies : public ::testing::Test {
 protected:
  // Static, and given the database as an argument, because it runs while the fixture's members are
  // still being initialised.
  static TableId three_stamped_rows(Database& db) {
    TableId f = add_table(db, "F", 1, 3, 0, true);
    // One merge per stamp gives the rows (0, 0, 7), (1, 1, 7) and (5, 5, 7). The stamp doubles as
    // the key, so no row replaces another, and the gap between 1 and 5 leaves a stamp to ask for
    // that no row has.
    for (std::uint32_t stamp : {0u, 1u, 5u}) {
      {
        ExecutionState state(db);
        state.stage_insert(f, std::vector<Value>{Value(stamp), Value(stamp), Value(7)});
      }
      db.merge_all();
    }
    return f;
  }

  // Members are initialised in the order of their declaration and each one below uses those above:
  // the table needs the database, the query the table, the cached plan the query. Reordering them
  // would read members not yet built.
  Database db;
  const TableId f = three_stamped_rows(db);
  const StampedQuery built = stamped_query(db, f, "r");
  const AtomId a = built.atom;
  const CachedPlan cached = built.built.cached_plan(built.id);
};

// A copy asking for rows newer than its table's newest is added idle: it
// computes no subset, yet is listed and reported like a copy that found
// nothing. Every other copy joins as before.
TEST_F(CachedPlanCopies, ACopyNoRowSatisfiesAtOnceIsAddedIdle) {
  // An idle copy has its one empty subset; so has a copy whose extra
  // subset turns out empty, which is not given the plan's own.
  struct Case {
    const char* name;
    ScanConstraint extra;
    std::size_t subsets;
    std::uint64_t matches;
  };
  // The stamps are 0, 1 and 5 and every row has the output 7, so the extra constraint alone
  // decides the matches. At least 5 finds one row and at least 6 none; below 6 finds all three.
  // Equal to 3 lies within the range of stamps but hits no row. A copy that can match has two
  // subsets, the extra one and the plan's own.
  const Case cases[] = {
      {"at the newest stamp", ScanConstraint::ge_const(ColumnId(1), Value(5)), 2, 1},
      {"past the newest stamp", ScanConstraint::ge_const(ColumnId(1), Value(6)), 1, 0},
      {"after an older stamp", ScanConstraint::gt_const(ColumnId(1), Value(1)), 2, 1},
      {"after the newest stamp", ScanConstraint::gt_const(ColumnId(1), Value(5)), 1, 0},
      {"older rows", ScanConstraint::lt_const(ColumnId(1), Value(6)), 2, 3},
      {"a stamp between runs", ScanConstraint::eq_const(ColumnId(1), Value(3)), 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new builder for each case keeps the report to one rule with one entry.
    RuleSetBuilder run(db);
    const std::pair<AtomId, ScanConstraint> extra[] = {{a, k.extra}};
    const RuleId id = run.add_cached_rule(cached, extra);
    const RuleSet set = std::move(run).build();
    const CompiledRule& rule = *set.rules.get(id);
    EXPECT_EQ(rule.plan.initial_subsets.size(), k.subsets);
    EXPECT_EQ(cannot_match(rule.plan), k.matches == 0);
    // The 1 asks for a report that includes plans, which the checks below read even for idle
    // copies.
    const report::RuleSetReport out = db.run_rule_set(set, 1);
    ASSERT_EQ(out.rule_reports.size(), 1u);
    const std::vector<report::RuleReport>& reports = out.rule_reports.at("r");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].num_matches, k.matches);
    EXPECT_EQ(reports[0].plan, to_report(rule.plan, *rule.names));
    EXPECT_TRUE(reports[0].plan.has_value());
  }
}

// A copy with several extra constraints keeps only the first of them that
// leaves no row, wherever it stands; every constraint is still asked for,
// so one that no index answers faults even after an empty one.
TEST_F(CachedPlanCopies, ACopyWithAnEmptyExtraSubsetKeepsOnlyThatOne) {
  // With stamps 0, 1 and 5, `none_older` selects nothing, `recent` selects 1 and 5, and `older`
  // selects 0 and 1.
  const ScanConstraint none_older = ScanConstraint::lt_const(ColumnId(1), Value(0));
  const ScanConstraint recent = ScanConstraint::ge_const(ColumnId(1), Value(1));
  const ScanConstraint older = ScanConstraint::lt_const(ColumnId(1), Value(5));
  const ScanConstraint slow = ScanConstraint::lt_const(ColumnId(0), Value(5));
  struct Case {
    const char* name;
    std::vector<std::pair<AtomId, ScanConstraint>> extra;
    std::size_t subsets;  // 0: the copy faults
    std::uint64_t matches;
  };
  // With none empty there are three subsets, two extra and the plan's own, and only stamp 1 lies
  // in both extra ones, so there is one match. With an empty one present the others are dropped,
  // even those that stood before it.
  const Case cases[] = {
      {"the empty one first", {{a, none_older}, {a, recent}}, 1, 0},
      {"the empty one last", {{a, recent}, {a, older}, {a, none_older}}, 1, 0},
      {"none empty", {{a, recent}, {a, older}}, 3, 1},
      {"an unanswerable one after the empty one", {{a, none_older}, {a, slow}}, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RuleSetBuilder run(db);
    if (k.subsets == 0) {
      EXPECT_EQ(fault_of([&] { run.add_cached_rule(cached, k.extra); }),
                "Cached plans only support constraints with a fast pushdown. Got: LtConst { col: ColumnId(0), val: "
                "Value(5) } for table TableId(0)");
      // The copy that faulted left no rule behind, not even for the constraint answered before the
      // fault.
      EXPECT_TRUE(std::move(run).build().empty());
      continue;
    }
    const RuleId id = run.add_cached_rule(cached, k.extra);
    const RuleSet set = std::move(run).build();
    const CompiledRule& rule = *set.rules.get(id);
    ASSERT_EQ(rule.plan.initial_subsets.size(), k.subsets);
    if (k.matches == 0) {
      EXPECT_EQ(rule.plan.initial_subsets[0].atom, a);
      EXPECT_TRUE(rule.plan.initial_subsets[0].subset.empty());
      // A copy that cannot match gets no action, so code that follows a rule to its action has to
      // allow for kNoAction.
      EXPECT_EQ(rule.action, kNoAction);
    }
    const report::RuleSetReport out = db.run_rule_set(set, 0);
    const std::vector<report::RuleReport>& reports = out.rule_reports.at("r");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].num_matches, k.matches);
  }
}

// Told that no report shows plans, a builder gives idle copies their name
// and subset only; copies that run keep the whole plan, and the run's
// counts are those of a builder that keeps every plan.
TEST_F(CachedPlanCopies, IdleCopiesWithoutPlans) {
  // The newest stamp is 5 and the oldest 0, so the first two select nothing, one on each side. The
  // third selects the rows of stamps 1 and 5.
  const std::pair<AtomId, ScanConstraint> none_newer[] = {{a, ScanConstraint::ge_const(ColumnId(1), Value(6))}};
  const std::pair<AtomId, ScanConstraint> none_older[] = {{a, ScanConstraint::lt_const(ColumnId(1), Value(0))}};
  const std::pair<AtomId, ScanConstraint> recent[] = {{a, ScanConstraint::ge_const(ColumnId(1), Value(1))}};

  // Index 0 gathers the counts with plans kept, index 1 those without, for the comparison after
  // the loop.
  std::vector<std::uint64_t> matches[2];
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keeping plans" : "without plans");
    RuleSetBuilder run(db);
    // Set before any copy is added, so that it holds for all three.
    run.idle_copies_keep_plans(keep);
    // Elements of a braced list are evaluated from left to right, so the copies are added in this
    // order and index 2 is the one that runs.
    const RuleId ids[] = {run.add_cached_rule(cached, none_newer), run.add_cached_rule(cached, none_older),
                          run.add_cached_rule(cached, recent)};
    const RuleSet set = std::move(run).build();
    for (std::size_t i = 0; i < 3; ++i) {
      const CompiledRule& rule = *set.rules.get(ids[i]);
      const bool live = i == 2;
      EXPECT_EQ(cannot_match(rule.plan), !live);
      EXPECT_EQ(*rule.description, "r");
      // Without plans an idle copy has null stages, atoms and names, so these must be tested
      // before they are followed. The description and the empty subset are there in both modes.
      EXPECT_EQ(rule.plan.stages != nullptr, keep || live);
      EXPECT_EQ(rule.plan.atoms != nullptr, keep || live);
      EXPECT_EQ(rule.names != nullptr, keep || live);
    }
    // A report asked for plans anyway shows those the copies hold.
    const report::RuleSetReport out = db.run_rule_set(set, 1);
    // The three copies share the description r, so they come under one key, in the order in which
    // they were added.
    const std::vector<report::RuleReport>& reports = out.rule_reports.at("r");
    ASSERT_EQ(reports.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(reports[i].plan.has_value(), keep || i == 2);
      matches[keep ? 0 : 1].push_back(reports[i].num_matches);
    }
  }
  // Two idle copies with no matches, then the rows of stamps 1 and 5.
  EXPECT_EQ(matches[0], (std::vector<std::uint64_t>{0, 0, 2}));
  EXPECT_EQ(matches[1], matches[0]);
}

TEST(FrameUpdates, DrainRollbackAndReuse) {
  FrameUpdates frames = FrameUpdates::with_capacity(4);
  // The range excludes its end: 2 to 5 means rows 2, 3 and 4.
  const Subset s0 = Subset(RowRange(RowId(2), RowId(5)));
  frames.push_binding(Variable(0), Value(1));
  frames.refine_atom(AtomId(0), s0);
  frames.finish_frame();
  // The second frame sets a binding and no subset, which shows below whether the subset of the
  // first frame is still in force.
  frames.push_binding(Variable(0), Value(2));
  frames.finish_frame();
  // Dropped before its end: neither the binding nor the subset applies.
  frames.push_binding(Variable(0), Value(3));
  frames.refine_atom(AtomId(1), Subset(RowRange(RowId(0), RowId(1))));
  // Rollback discards what was pushed since the last finish_frame. The two finished frames stay,
  // as the count shows.
  frames.rollback();
  EXPECT_EQ(frames.frames(), 2u);

  BindingInfo info;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> seen;
  // The callback runs once for each frame, after that frame's updates are in `info`, so it has to
  // copy out what it wants to keep. The second frame sees binding 2 with rows 2, 3 and 4, because
  // `info` carries the subset over from the first.
  frames.drain(info, [&] { seen.emplace_back(info.bindings.get(Variable(0))->raw(), rows_of(info.subsets.get(AtomId(0))->subset)); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>{{1, {2, 3, 4}}, {2, {2, 3, 4}}}));
  EXPECT_FALSE(info.subsets.contains(AtomId(1)));
  // Draining also empties the batch, so the same object can be filled again.
  EXPECT_EQ(frames.frames(), 0u);

  // Subset numbering restarts: a single new frame applies its own subset.
  frames.refine_atom(AtomId(0), Subset(RowRange(RowId(9), RowId(10))));
  frames.finish_frame();
  int calls = 0;
  // The same `info` is used again and still holds the old subset of atom 0. Ending with row 9
  // shows that the new one replaced it.
  frames.drain(info, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rows_of(info.subsets.get(AtomId(0))->subset), (std::vector<std::uint32_t>{9}));
}

}  // namespace query_test
}  // namespace sarvik
