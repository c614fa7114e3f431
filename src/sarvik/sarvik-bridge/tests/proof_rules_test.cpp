// Rules of a proof-recording bridge backend: the proof columns of atoms,
// the instructions of proof-mode actions and of a rule's reason, and what
// those rules leave in the function, term and reason tables when they run.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/sarvik-bridge/tests/bridge_test_util.h"
#include "sarvik/sarvik-bridge/tests/rule_fixture.h"
#include "support/tests/fault_text.h"
#include "support/tests/stress_size.h"

namespace sarvik_bridge {
namespace proof_rules_test {

using namespace rule_fixture;
using sarvik::Instr;
using sarvik::WriteVal;
using corvane::testing::fault_of;
using test_util::load;

const ColumnTy kId = ColumnTy::id();
const QueryEntry kLive = id_const(0);

sarvik::QueryEntry v(std::uint32_t n) { return sarvik::QueryEntry::var(sarvik::Variable(n)); }
sarvik::QueryEntry c(std::uint32_t n) { return sarvik::QueryEntry::constant(Value(n)); }

// A proof-recording backend. Proof-mode unions carry their reason as a
// fourth value, so its union-find table is the form with reasons; the
// plain form is kept to show what a rule that unites meets over it.
BackendEGraph tracing_backend(bool reasoned_unions = true) {
  auto db = std::make_unique<sarvik::Database>();
  const TableId uf = db->add_table(reasoned_unions ? sarvik::DisplacedTable::with_reasons()
                                                   : std::make_unique<sarvik::DisplacedTable>(),
                                   "$uf", {}, {});
  return BackendEGraph::from_database(std::move(db), uf, true);
}

SyntaxNode var_node(const Variable& x) { return {SyntaxNode::Var{x.id}}; }
SyntaxNode app_node(FunctionId f, std::uint32_t atom, std::vector<SyntaxId> args) {
  return {SyntaxNode::App{f, AtomId(atom), std::move(args)}};
}
SyntaxFact one(std::uint32_t node) { return {SyntaxFact::One{SyntaxId(node)}}; }
// A syntax naming only x, so that reasons are drawn per value of x.
RuleSyntax naming(const Variable& x) {
  RuleSyntax syntax;
  syntax.nodes = {var_node(x)};
  syntax.vars = {{x.id, kId}};
  syntax.facts = {one(0)};
  return syntax;
}

TEST(ProofRules, AnAtomBindsItsRowsProofWhichStandsForItsValue) {
  BackendEGraph eg = tracing_backend();
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  RuleBuilder rb = eg.new_rule("atoms", true);
  const Variable x = rb.new_var(kId), y = rb.new_var(kId);
  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(y)}, std::nullopt));
  // Keys, value, then a timestamp and a proof variable of their own.
  const Query& q = rb.query();
  ASSERT_EQ(q.atoms.size(), 1u);
  EXPECT_EQ(q.atoms[0].entries, (std::vector{var(x), var(y), var(Variable{VariableId(2), std::nullopt}), var(Variable{VariableId(3), std::nullopt})}));
  EXPECT_EQ(q.atom_proofs, (std::vector{Variable{VariableId(3), std::nullopt}}));
  EXPECT_EQ(q.vars.get(y.id)->term_var, (Variable{VariableId(3), std::nullopt}));
  EXPECT_EQ(q.vars.get(x.id)->term_var, x);
  // The union-find table's value is no term: it keeps its own variable.
  const Variable a = rb.new_var(kId), b = rb.new_var(kId);
  (void)rb.add_table_atom(eg.uf_table(), std::nullopt, std::nullopt, std::vector{var(a), var(b)});
  EXPECT_EQ(q.vars.get(b.id)->term_var, b);
  EXPECT_EQ(q.atom_proofs.size(), 2u);
}

TEST(ProofRules, ActionsRecordTermsAndReasonsInTheirInstructions) {
  BackendEGraph eg = tracing_backend();
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId fl = add_fn(eg, "fl", {kId, kId}, FunctionDefault::fail(), MergeFn::union_id());
  const FunctionId s = add_fn(eg, "s", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id(), true);
  const TableId uf(0), tf(2), tfl(3), ts(4);

  RuleBuilder rb = eg.new_rule("proofs", true);
  const Variable x = rb.new_var(kId);  // 0
  const Variable y = rb.new_var(kId);  // 1, its term the atom's proof 3
  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(y)}, std::nullopt));
  const Variable fy = rb.lookup(f, std::vector{var(y)}, kLive, message("f"));  // 4, proof 5, timestamp 6
  (void)rb.lookup(fl, std::vector{var(x)}, kLive, message("no fl"));          // 7, proof 8
  rb.unite(var(fy), var(x));
  rb.set(f, std::vector{var(x), var(y)});  // its lookup 9, proof 10, timestamp 11
  rb.subsume(s, std::vector{var(x)});      // 12, proof 13, timestamp 14
  rb.rebuild_row(f, std::vector{var(x), var(y)}, std::vector{var(x), var(fy)}, std::nullopt);  // term 15, reason 16
  // The syntax names f(x), whose term is the atom's row.
  RuleSyntax syntax;
  syntax.nodes = {var_node(x), app_node(f, 0, {SyntaxId(0)})};
  syntax.vars = {{x.id, kId}};
  syntax.facts = {one(1)};
  const RuleId id = std::move(rb).build_with_syntax(syntax);
  ASSERT_EQ(eg.reason_specs().size(), 2u);
  const TableId reasons = eg.reason_table(ReasonSpec());
  EXPECT_EQ(eg.reason_table(*eg.reason_specs()[1]), reasons);
  const TableId terms = eg.term_table(tf);
  EXPECT_EQ(eg.term_table(ts), terms);

  auto plan = eg.rules().get(id)->get()->query->build_cached_plan(eg, "proofs");
  ASSERT_TRUE(plan) << plan.error().display_chain();
  const std::vector<Instr>& got = *plan.value().plan->action.instrs;
  const ExternalFunctionId make_f = std::get<Instr::LookupWithFallback>(got[1].op).func;
  const ExternalFunctionId no_fl = std::get<Instr::LookupWithFallback>(got[8].op).func;
  EXPECT_NE(make_f, no_fl);
  const CounterId ids = eg.id_counter(), rc = eg.reason_counter();
  const std::vector<WriteVal> f_defaults{WriteVal::inc_counter(ids), WriteVal::query_entry(v(17)),
                                         WriteVal::current_val(1)};
  const std::vector<WriteVal> s_defaults{WriteVal::inc_counter(ids), WriteVal::query_entry(v(17)),
                                         WriteVal::current_val(1), WriteVal::query_entry(c(1))};
  // Core variables 0 .. 16 are the bridge's; the clock is 17.
  const std::vector<Instr> want = {
      {Instr::ReadCounter{eg.ts_counter(), sarvik::Variable(17)}},
      // The reason: f(x)'s proof column, or a term made from the atom's
      // proof and x; then one reason per value of x under kind 1.
      {Instr::LookupWithFallback{tf, {v(0)}, make_f, {v(3), v(0)}, ColumnId(3), sarvik::Variable(18)}},
      {Instr::LookupOrInsert{reasons, {c(1), v(0)}, {WriteVal::inc_counter(rc)}, ColumnId(2), sarvik::Variable(19)}},
      // lookup f(y): value, timestamp and proof of one row, the value its
      // proof, and the row's term under the rule's reason.
      {Instr::LookupOrInsert{tf, {v(1)}, f_defaults, ColumnId(1), sarvik::Variable(20)}},
      {Instr::LookupOrInsert{tf, {v(1)}, f_defaults, ColumnId(2), sarvik::Variable(21)}},
      {Instr::LookupOrInsert{tf, {v(1)}, f_defaults, ColumnId(3), sarvik::Variable(22)}},
      {Instr::AssertEq{v(20), v(22)}},
      {Instr::Insert{terms, {c(0), v(1), v(20), v(19)}}},
      // lookup fl(x): no default, so the proof is read once the value is.
      {Instr::LookupWithFallback{tfl, {v(0)}, no_fl, {}, ColumnId(1), sarvik::Variable(23)}},
      {Instr::Lookup{tfl, {v(0)}, ColumnId(3), sarvik::Variable(24)}},
      // union f(y) x: the terms, the clock and the reason.
      {Instr::Insert{uf, {v(22), v(0), v(17), v(19)}}},
      // set f(x) = y: a lookup of f(x), united with y's term.
      {Instr::LookupOrInsert{tf, {v(0)}, f_defaults, ColumnId(1), sarvik::Variable(25)}},
      {Instr::LookupOrInsert{tf, {v(0)}, f_defaults, ColumnId(2), sarvik::Variable(26)}},
      {Instr::LookupOrInsert{tf, {v(0)}, f_defaults, ColumnId(3), sarvik::Variable(27)}},
      {Instr::AssertEq{v(25), v(27)}},
      {Instr::Insert{terms, {c(0), v(0), v(25), v(19)}}},
      {Instr::Insert{uf, {v(27), v(3), v(17), v(19)}}},
      // subsume s(x): the row made subsumed when missing, its flag after
      // the proof column, and the rewrite keeping the row's proof.
      {Instr::LookupOrInsert{ts, {v(0)}, s_defaults, ColumnId(1), sarvik::Variable(28)}},
      {Instr::LookupOrInsert{ts, {v(0)}, s_defaults, ColumnId(2), sarvik::Variable(29)}},
      {Instr::LookupOrInsert{ts, {v(0)}, s_defaults, ColumnId(3), sarvik::Variable(30)}},
      {Instr::AssertEq{v(28), v(30)}},
      {Instr::Insert{terms, {c(2), v(0), v(28), v(19)}}},
      {Instr::LookupWithDefault{ts, {v(0)}, ColumnId(4), c(0), sarvik::Variable(31)}},
      {Instr::InsertIfEq{ts, v(31), c(0), {v(0), v(28), v(17), v(30), c(1)}}},
      // rebuild f(x) = y into f(x) = f(y): the old row goes; the rebuild's
      // reason is keyed by the old term, the new row gets a term of its
      // own, the old term is united with it, and the row is written with
      // it as its proof.
      {Instr::Remove{tf, {v(0)}}},
      {Instr::LookupOrInsert{reasons, {c(0), v(3)}, {WriteVal::inc_counter(rc)}, ColumnId(2), sarvik::Variable(32)}},
      {Instr::LookupOrInsert{terms,
                             {c(0), v(0)},
                             {WriteVal::inc_counter(ids), WriteVal::query_entry(v(32))},
                             ColumnId(2),
                             sarvik::Variable(33)}},
      {Instr::Insert{uf, {v(3), v(33), v(17), v(32)}}},
      {Instr::Insert{tf, {v(0), v(20), v(17), v(33)}}},
  };
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "instruction " << i;
}

TEST(ProofRules, MisuseStopsWithItsMessage) {
  BackendEGraph eg = tracing_backend();
  const FunctionId f = add_fn(eg, "f", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  // A rule without syntax has no reason for the rows and unions it writes.
  const auto lowered = [&](const std::function<void(RuleBuilder&)>& body, std::optional<RuleSyntax> syntax) {
    return fault_of([&] {
      RuleBuilder rb = eg.new_rule("misuse", true);
      body(rb);
      const RuleId id = std::move(rb).build_with_syntax(std::move(syntax));
      (void)eg.rules().get(id)->get()->query->build_cached_plan(eg, "misuse");
    });
  };
  EXPECT_EQ(lowered([](RuleBuilder& rb) { rb.unite(id_const(1), id_const(2)); }, std::nullopt), "reason must be set");
  EXPECT_EQ(lowered([&](RuleBuilder& rb) { (void)rb.lookup(f, std::vector{id_const(1)}, kLive, message("f")); },
                    std::nullopt),
            "must have a reason variable for new rows");
  // A node that is its own argument.
  RuleSyntax cycle;
  cycle.nodes = {app_node(f, 0, {SyntaxId(0)})};
  cycle.facts = {one(0)};
  EXPECT_EQ(lowered(
                [&](RuleBuilder& rb) {
                  const Variable x = rb.new_var(kId);
                  ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(x)}, std::nullopt));
                },
                cycle),
            "SyntaxId(0) is its own descendant");
  // Two facts naming one application lower it once.
  {
    RuleBuilder rb = eg.new_rule("shared", true);
    const Variable x = rb.new_var(kId), y = rb.new_var(kId);
    ASSERT_TRUE(rb.query_table(f, std::vector{var(x), var(y)}, std::nullopt));
    RuleSyntax shared;
    shared.nodes = {var_node(x), app_node(f, 0, {SyntaxId(0)}), var_node(y)};
    shared.vars = {{x.id, kId}};
    shared.facts = {one(1), {SyntaxFact::Eq{SyntaxId(1), SyntaxId(2)}}};
    const RuleId id = std::move(rb).build_with_syntax(shared);
    auto plan = eg.rules().get(id)->get()->query->build_cached_plan(eg, "shared");
    ASSERT_TRUE(plan) << plan.error().display_chain();
    std::size_t fallbacks = 0;
    for (const Instr& instr : *plan.value().plan->action.instrs) {
      fallbacks += std::holds_alternative<Instr::LookupWithFallback>(instr.op) ? 1 : 0;
    }
    EXPECT_EQ(fallbacks, 1u);
  }
  // An application of no function is refused when the rule is built.
  RuleSyntax unknown;
  unknown.nodes = {app_node(FunctionId(9), 0, {})};
  EXPECT_NE(lowered([](RuleBuilder&) {}, unknown), "no fault");
  // A chain of a million nested nodes lowers on the builder's own stack.
  RuleSyntax deep;
  const std::size_t depth = 1000000;
  deep.nodes.push_back({SyntaxNode::Var{VariableId(0)}});
  for (std::size_t i = 1; i < depth; ++i) {
    deep.nodes.push_back({SyntaxNode::Bound{VariableId(0), {SyntaxId::from_usize(i - 1)}}});
  }
  deep.facts = {one(depth - 1)};
  deep.vars = {{VariableId(0), kId}};
  EXPECT_EQ(lowered([](RuleBuilder& rb) { (void)rb.new_var(kId); }, std::move(deep)), "no fault");
}

// num(k) = 100 + k for the given keys, each row its own proof.
void load_nums(BackendEGraph& eg, FunctionId num, std::uint32_t count) {
  std::vector<Row> rows;
  for (std::uint32_t k = 0; k < count; ++k) rows.push_back({k, 100 + k, 1, 100 + k});
  load(eg.database(), eg.function_info(num).table, rows);
}

TEST(ProofRules, EqualValuesShareAReasonAndMissingTermsAreMadeOnce) {
  BackendEGraph eg = tracing_backend();
  const FunctionId num = add_fn(eg, "num", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId neg = add_fn(eg, "neg", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId pair = add_fn(eg, "pair", {kId, kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  load_nums(eg, num, 2);
  // neg(100) exists, with the proof 300.
  load(eg.database(), eg.function_info(neg).table, {{100, 300, 1, 300}});
  // pair(k, 7) and pair(k, 8) for k = 0, 1: two matches per value of k.
  load(eg.database(), eg.function_info(pair).table,
       {{0, 7, 50, 1, 50}, {0, 8, 51, 1, 51}, {1, 7, 52, 1, 52}, {1, 8, 53, 1, 53}});
  eg.database().counters().set_for_testing(eg.id_counter(), 1000);

  // (pair k j) with reasons keyed by k alone: its syntax names only k.
  RuleBuilder by_key = eg.new_rule("by key", true);
  const Variable k = by_key.new_var(kId), j = by_key.new_var(kId), p = by_key.new_var(kId);
  ASSERT_TRUE(by_key.query_table(pair, std::vector{var(k), var(j), var(p)}, std::nullopt));
  const RuleId first = std::move(by_key).build_with_syntax(naming(k));

  // (num k) = n naming (neg n): found for n = 100, made for n = 101.
  RuleBuilder negs = eg.new_rule("negs", true);
  const Variable nk = negs.new_var(kId), n = negs.new_var(kId);
  ASSERT_TRUE(negs.query_table(num, std::vector{var(nk), var(n)}, std::nullopt));
  RuleSyntax named;
  named.nodes = {var_node(n), app_node(neg, 0, {SyntaxId(0)})};
  named.vars = {{n.id, kId}};
  named.facts = {one(1)};
  const RuleId second = std::move(negs).build_with_syntax(named);
  ASSERT_EQ(eg.reason_specs().size(), 3u);

  const Timestamp now = eg.current_timestamp();
  ASSERT_TRUE(eg.run_rules(std::vector{first, second}));
  // Kind 1 gets one reason per k; kind 2 one per n; the made term's base
  // reason is keyed by the proof of the atom it came from, num(1)'s 101.
  const std::vector<Row> reasons = table_rows(eg, eg.reason_table(ReasonSpec()));
  std::set<std::vector<std::uint32_t>> keys;
  std::set<std::uint32_t> reason_ids;
  for (const Row& r : reasons) {
    keys.insert({r[0], r[1]});
    reason_ids.insert(r[2]);
  }
  EXPECT_EQ(keys, (std::set<std::vector<std::uint32_t>>{{0, 101}, {1, 0}, {1, 1}, {2, 100}, {2, 101}}));
  EXPECT_EQ(reasons.size(), 5u);
  EXPECT_EQ(reason_ids.size(), 5u);
  std::uint32_t base_reason = 0;
  for (const Row& r : reasons) {
    if (r[0] == 0) base_reason = r[2];
  }
  // neg(101) is the one made term: its id is its value and its proof,
  // and the term table holds it under its base reason.
  const std::uint32_t t = 1000;
  EXPECT_EQ(table_rows(eg, eg.function_info(neg).table),
            (std::vector<Row>{{100, 300, 1, 300}, {101, t, now.raw(), t}}));
  EXPECT_EQ(table_rows(eg, eg.term_table(eg.function_info(neg).table)),
            (std::vector<Row>{{static_cast<std::uint32_t>(neg.index()), 101, t, base_reason}}));
}

// Every table of a run of a rule that makes terms, reads proof columns and
// writes term rows, over `count` rows.
std::vector<std::vector<Row>> term_making_run(std::uint32_t count) {
  BackendEGraph eg = tracing_backend();
  const FunctionId num = add_fn(eg, "num", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId neg = add_fn(eg, "neg", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId twice = add_fn(eg, "twice", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  load_nums(eg, num, count);
  eg.database().counters().set_for_testing(eg.id_counter(), 1u << 20);
  RuleBuilder rb = eg.new_rule("terms", true);
  const Variable k = rb.new_var(kId), n = rb.new_var(kId);
  if (!rb.query_table(num, std::vector{var(k), var(n)}, std::nullopt)) ADD_FAILURE() << "the atom is refused";
  (void)rb.lookup(twice, std::vector{var(n)}, kLive, message("twice"));
  RuleSyntax syntax;
  syntax.nodes = {var_node(n), app_node(neg, 0, {SyntaxId(0)}), var_node(k)};
  syntax.vars = {{k.id, kId}, {n.id, kId}};
  syntax.facts = {one(1), one(2)};
  const RuleId rule = std::move(rb).build_with_syntax(syntax);
  (void)run_to_fixed_point(eg, {rule});
  std::vector<std::vector<Row>> out;
  for (std::size_t t = 0; t < eg.database().table_count(); ++t) out.push_back(table_rows(eg, TableId::from_usize(t)));
  return out;
}

// A run's tables at 1 and at 15 threads, over a row count that keeps
// sanitized runs above 10,000 rows, where merges go parallel.
template <class Run>
std::pair<std::vector<std::vector<Row>>, std::vector<std::vector<Row>>> at_one_and_fifteen(Run run,
                                                                                        std::uint32_t count) {
  std::vector<std::vector<Row>> one, fifteen;
  {
    sarvik::ScopedThreadCount threads(1);
    one = run(count);
  }
  {
    sarvik::ScopedThreadCount threads(15);
    fifteen = run(count);
  }
  return {std::move(one), std::move(fifteen)};
}

// A run of a rule that unites num(k) with alias(k) for the reason of k,
// over `count` keys: every table, the union-find table first.
std::vector<std::vector<Row>> uniting_run(std::uint32_t count) {
  BackendEGraph eg = tracing_backend();
  const FunctionId num = add_fn(eg, "num", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  const FunctionId alias = add_fn(eg, "alias", {kId, kId}, FunctionDefault::fresh_id(), MergeFn::union_id());
  load_nums(eg, num, count);
  std::vector<Row> aliases;
  for (std::uint32_t k = 0; k < count; ++k) aliases.push_back({k, 1000000 + k, 1, 1000000 + k});
  load(eg.database(), eg.function_info(alias).table, aliases);
  RuleBuilder rb = eg.new_rule("unite", true);
  const Variable k = rb.new_var(kId), n = rb.new_var(kId), m = rb.new_var(kId);
  if (!rb.query_table(num, std::vector{var(k), var(n)}, std::nullopt)) ADD_FAILURE() << "the atom is refused";
  if (!rb.query_table(alias, std::vector{var(k), var(m)}, std::nullopt)) ADD_FAILURE() << "the atom is refused";
  rb.unite(var(n), var(m));
  const RuleId rule = std::move(rb).build_with_syntax(naming(k));
  auto report = eg.run_rules(std::vector{rule});
  if (!report) ADD_FAILURE() << report.error().display_chain();
  std::vector<std::vector<Row>> out;
  for (std::size_t t = 0; t < eg.database().table_count(); ++t) out.push_back(table_rows(eg, TableId::from_usize(t)));
  return out;
}

TEST(ProofRules, UnionsKeepTheirReasonsInTheUnionFindTable) {
  const std::uint32_t count = static_cast<std::uint32_t>(corvane::testing::stress_size(30000, 12000));
  const auto [one, fifteen] = at_one_and_fifteen(uniting_run, count);
  // uf, proof uf, num, alias, the reason table of 2 keys.
  ASSERT_EQ(one.size(), 5u);
  std::map<std::uint32_t, std::uint32_t> reason_of_key;
  for (const Row& r : one[4]) {
    EXPECT_EQ(r[0], 1u) << "the rule's kind of reason";
    reason_of_key[r[1]] = r[2];
  }
  ASSERT_EQ(reason_of_key.size(), count);
  // alias(k)'s term joins num(k)'s, displaced for the reason drawn for k,
  // at the run's time.
  ASSERT_EQ(one[0].size(), count);
  for (const Row& r : one[0]) {
    ASSERT_EQ(r.size(), 4u);
    const std::uint32_t key = r[0] - 1000000;
    EXPECT_EQ(r[1], 100 + key);
    EXPECT_EQ(r[2], 1u);
    EXPECT_EQ(r[3], reason_of_key[key]) << "key " << key;
  }
  // The rebuild after the run points alias's rows at num's values.
  for (const Row& r : one[3]) EXPECT_EQ(r[1], 100 + r[0]);
  for (std::size_t t = 0; t < one.size(); ++t) EXPECT_EQ(one[t], fifteen[t]) << "table " << t;
}

TEST(ProofRules, AUnionOverTheUnionFindTableWithoutReasonsIsRefused) {
  BackendEGraph eg = tracing_backend(false);
  RuleBuilder rb = eg.new_rule("unite", true);
  const Variable x = rb.new_var(kId);
  rb.unite(var(x), id_const(2));
  const RuleId rule = std::move(rb).build_with_syntax(naming(x));
  auto report = eg.run_rules(std::vector{rule});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().display_chain(), "union: table TableId(0) has 3 columns but got 4");
  // Nothing was united.
  EXPECT_EQ(table_rows(eg, eg.uf_table()), std::vector<Row>{});
}

TEST(ProofRules, TermMakingRunsAreTheSameAtOneAndFifteenThreads) {
  const std::uint32_t count = static_cast<std::uint32_t>(corvane::testing::stress_size(30000, 12000));
  const auto [one, fifteen] = at_one_and_fifteen(term_making_run, count);
  // uf, proof uf, num, neg, twice, the term table and the reason tables
  // of 2 and 3 keys.
  ASSERT_EQ(one.size(), 8u);
  EXPECT_EQ(one[3].size(), count);  // neg: every term made
  EXPECT_EQ(one[4].size(), count);  // twice
  EXPECT_EQ(one[5].size(), 2u * count);
  EXPECT_EQ(one[6].size(), count);  // a base reason per made neg term
  EXPECT_EQ(one[7].size(), count);  // a rule reason per match
  for (const Row& r : one[4]) EXPECT_EQ(r[1], r[3]) << "a made row's value is its proof";
  for (std::size_t t = 0; t < one.size(); ++t) EXPECT_EQ(one[t], fifteen[t]) << "table " << t;
}

}  // namespace proof_rules_test
}  // namespace sarvik_bridge
