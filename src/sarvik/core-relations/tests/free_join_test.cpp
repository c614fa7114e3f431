// The free join against a nested-loop reference, through a recording
// action buffer: every strategy, self-joins, constants, empty tables,
// timestamp extras and the union-find table, at 1 and at 15 threads; then
// morsels, index choice, stage limits and the stop flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/free_join/finds_nothing.h"
#include "sarvik/core-relations/free_join/join.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/tests/table_rows.h"
#include "support/tests/fault_text.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace free_join_test {

using Row = std::vector<std::uint32_t>;

using corvane::testing::fault_of;

// Records each match's values of `read`, and the size of each batch of
// frames handed on, which it drains in place. With `descends`, it says so,
// and the stages descend at each match without recording frames.
class Recording final : public ActionBuffer {
 public:
  explicit Recording(std::vector<Variable> read, std::size_t stop_at = 0, bool descends = false)
      : read_(std::move(read)), stop_at_(stop_at), descends_(descends) {}

  void push_bindings(ActionId, const DenseIdMap<Variable, Value>& bindings, ExecutionState& state) override {
    Row row;
    for (Variable v : read_) row.push_back(bindings.get(v)->raw());
    matches.push_back(std::move(row));
    if (matches.size() == stop_at_) state.trigger_early_stop();
  }
  void recur(Continuation& cont) override {
    batches.push_back(cont.frames.frames());
    cont.drain_in_place(*this);
  }
  std::size_t morsel_size(std::size_t, std::size_t) const override { return 256; }
  bool recurs_in_place() const override { return descends_; }

  std::vector<Row> matches;
  std::vector<std::size_t> batches;

 private:
  std::vector<Variable> read_;
  std::size_t stop_at_;
  bool descends_;
};

// Records each match's values of `read`, and continues every batch of
// frames as a task of a parallel run would: over copies of the order and
// the binding info taken when the batch is handed on, in morsels of
// `morsel` frames.
class Cutting final : public ActionBuffer {
 public:
  Cutting(std::vector<Variable> read, std::size_t morsel) : read_(std::move(read)), morsel_(morsel) {}

  void push_bindings(ActionId, const DenseIdMap<Variable, Value>& bindings, ExecutionState&) override {
    Row row;
    for (Variable v : read_) row.push_back(bindings.get(v)->raw());
    matches.push_back(std::move(row));
  }
  void recur(Continuation& cont) override {
    StageOrder order = cont.order;
    BindingInfo info = cont.info;
    FrameUpdates frames = cont.frames.take();
    frames.drain(info, [&] { cont.join.run_stages(cont.plan, order, cont.level + 1, info, *this); });
  }
  std::size_t morsel_size(std::size_t, std::size_t) const override { return morsel_; }

  std::vector<Row> matches;

 private:
  std::vector<Variable> read_;
  std::size_t morsel_;
};

// An argument of an atom: a variable number, or a constant.
struct Arg {
  bool is_var;
  std::uint32_t x;
};
Arg var(std::uint32_t n) { return {true, n}; }
Arg lit(std::uint32_t v) { return {false, v}; }

struct AtomSpec {
  TableId table;
  std::vector<Arg> args;
};

struct Query {
  std::vector<AtomSpec> atoms;
  // (atom index, constraint) added to the cached plan for the run.
  std::vector<std::pair<std::size_t, ScanConstraint>> extra = {};
};

std::size_t var_count(const Query& q) {
  std::size_t n = 0;
  for (const AtomSpec& a : q.atoms) {
    for (const Arg& arg : a.args) {
      if (arg.is_var) n = std::max<std::size_t>(n, arg.x + 1);
    }
  }
  return n;
}

// The query compiled once, every variable read, with its atoms' ids.
struct Compiled {
  CachedPlan cached;
  std::vector<AtomId> atoms;
  std::vector<Variable> vars;
};

Compiled compile(Database& db, const Query& q, std::uint8_t strategy) {
  RuleSetBuilder scratch(db);
  QueryBuilder qb = scratch.new_rule();
  qb.set_strategy(strategy);
  Compiled out;
  const std::size_t n_vars = var_count(q);
  for (std::size_t i = 0; i < n_vars; ++i) out.vars.push_back(qb.new_var());
  for (const AtomSpec& a : q.atoms) {
    std::vector<QueryEntry> entries;
    for (const Arg& arg : a.args) {
      entries.push_back(arg.is_var ? QueryEntry::var(out.vars[arg.x]) : QueryEntry::constant(Value(arg.x)));
    }
    out.atoms.push_back(qb.add_atom(a.table, entries, {}).value());
  }
  RuleBuilder rb = std::move(qb).build();
  for (Variable v : out.vars) rb.assert_eq(QueryEntry::var(v), QueryEntry::var(v));
  const RuleId id = std::move(rb).build_with_description("q");
  out.cached = std::move(scratch).build().cached_plan(id);
  return out;
}

void join_into(Database& db, const Plan& plan, ActionBuffer& out) {
  ExecutionState state(db);
  JoinState join(db, state);
  BindingInfo info = initial_binding_info(db, plan);
  join.run_header_and_plan(plan, info, out);
}

// Adds the compiled query to a fresh rule set with the query's extras and
// joins it: the matches in order and the batches handed on.
Recording run_compiled(Database& db, const Compiled& c, const Query& q, std::size_t stop_at = 0,
                       bool descends = false) {
  RuleSetBuilder run(db);
  std::vector<std::pair<AtomId, ScanConstraint>> extra;
  for (const auto& [i, constraint] : q.extra) extra.emplace_back(c.atoms[i], constraint);
  const RuleId rule = run.add_cached_rule(c.cached, extra);
  const RuleSet set = std::move(run).build();
  const Plan& plan = set.rules.get(rule)->plan;

  Recording out(c.vars, stop_at, descends);
  join_into(db, plan, out);
  return out;
}

Recording run_join(Database& db, const Query& q, std::uint8_t strategy, std::size_t stop_at = 0,
                   bool descends = false) {
  return run_compiled(db, compile(db, q, strategy), q, stop_at, descends);
}

// The query's matches, sorted, from a plan whose match order nothing
// reads: its stages are taken fewest candidates first at every level.
std::vector<Row> any_order_matches(Database& db, const Query& q, std::uint8_t strategy) {
  Compiled c = compile(db, q, strategy);
  c.cached.plan.any_match_order = true;
  std::vector<Row> got = run_compiled(db, c, q).matches;
  std::sort(got.begin(), got.end());
  return got;
}

using table_rows::rows_of;

// The nested-loop reference: every assignment under which each atom has a
// row passing its extra constraints, in sorted order.
std::vector<Row> reference(const Database& db, const Query& q) {
  std::vector<std::vector<Row>> tables;
  for (std::size_t i = 0; i < q.atoms.size(); ++i) {
    std::vector<Row> rows;
    for (Row& r : rows_of(db, q.atoms[i].table)) {
      bool keep = true;
      for (const auto& [atom, c] : q.extra) {
        std::vector<Value> vals;
        for (std::uint32_t x : r) vals.push_back(Value(x));
        if (atom == i && !c.holds(vals.data())) keep = false;
      }
      if (keep) rows.push_back(std::move(r));
    }
    tables.push_back(std::move(rows));
  }
  std::set<Row> out;
  const std::size_t n = var_count(q);
  std::vector<std::optional<std::uint32_t>> bound(n);
  std::function<void(std::size_t)> walk = [&](std::size_t i) {
    if (i == q.atoms.size()) {
      Row r;
      for (auto& b : bound) r.push_back(*b);
      out.insert(r);
      return;
    }
    for (const Row& row : tables[i]) {
      std::vector<std::optional<std::uint32_t>> saved = bound;
      bool ok = true;
      for (std::size_t c = 0; c < row.size() && ok; ++c) {
        const Arg& arg = q.atoms[i].args[c];
        if (!arg.is_var) {
          ok = row[c] == arg.x;
        } else if (bound[arg.x]) {
          ok = *bound[arg.x] == row[c];
        } else {
          bound[arg.x] = row[c];
        }
      }
      if (ok) walk(i + 1);
      bound = saved;
    }
  };
  walk(0);
  return {out.begin(), out.end()};
}

TableId relation(Database& db, std::size_t rows, std::uint32_t seed) {
  TableId t = db.add_table(std::make_unique<SortedWritesTable>(2, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                           std::nullopt, {}, {});
  std::mt19937 gen(seed);
  {
    ExecutionState state(db);
    for (std::size_t i = 0; i < rows; ++i) {
      state.stage_insert(t, std::vector<Value>{Value(gen() % 10), Value(gen() % 10)});
    }
  }
  db.merge_all();
  return t;
}

TableId relation_of(Database& db, const std::vector<Row>& rows) {
  TableId t = db.add_table(std::make_unique<SortedWritesTable>(2, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                           std::nullopt, {}, {});
  {
    ExecutionState state(db);
    for (const Row& r : rows) state.stage_insert(t, std::vector<Value>{Value(r[0]), Value(r[1])});
  }
  db.merge_all();
  return t;
}

// Keys, then a timestamp: rows of stamp s merged before those of s + 1.
TableId stamped(Database& db, const std::vector<std::size_t>& per_stamp, std::uint32_t seed) {
  TableId t = db.add_table(std::make_unique<SortedWritesTable>(2, 3, ColumnId(2), std::vector<ColumnId>{}, nullptr),
                           std::nullopt, {}, {});
  std::mt19937 gen(seed);
  for (std::size_t s = 0; s < per_stamp.size(); ++s) {
    {
      ExecutionState state(db);
      for (std::size_t i = 0; i < per_stamp[s]; ++i) {
        state.stage_insert(t, std::vector<Value>{Value(gen() % 10), Value(gen() % 10), Value::from_usize(s)});
      }
    }
    db.merge_all();
  }
  return t;
}

struct JoinFixture {
  JoinFixture() {
    // Sparse enough that a missed filter shows.
    r = relation(db, 45, 1);
    s = relation(db, 30, 2);
    t = relation(db, 20, 3);
    big = relation(db, 300, 6);
    e = relation(db, 0, 4);
    ts = stamped(db, {15, 15, 15}, 5);
    // Every fourth row removed, fewer than a compaction waits for.
    gaps = relation(db, 45, 7);
    {
      ExecutionState state(db);
      const std::vector<Row> live = rows_of(db, gaps);
      for (std::size_t i = 0; i < live.size(); i += 4) {
        state.stage_remove(gaps, std::vector<Value>{Value(live[i][0]), Value(live[i][1])});
      }
    }
    db.merge_all();
    uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
    {
      ExecutionState state(db);
      for (std::uint32_t i = 0; i < 8; i += 2) state.stage_insert(uf, std::vector<Value>{Value(i), Value(i + 1), Value(0)});
      state.stage_insert(uf, std::vector<Value>{Value(1), Value(9), Value(0)});
    }
    db.merge_all();
    // Wide nodes under a few keys: 60 rows (30 second values) for each
    // first value 0 to 2, a few of value 0 removed; 40 rows of two second
    // values under 3, 20 of one under 4, and 20 under 5 of 1 and of
    // second values far above the rest. The few keys probe them after
    // the first column is bound: 3 keys (one absent), 1, 6, 2 against 2,
    // and 2 against 1.
    wide = db.add_table(std::make_unique<SortedWritesTable>(3, 3, std::nullopt, std::vector<ColumnId>{}, nullptr),
                        std::nullopt, {}, {});
    {
      ExecutionState state(db);
      for (std::uint32_t a = 0; a < 3; ++a) {
        for (std::uint32_t i = 0; i < 60; ++i) state.stage_insert(wide, std::vector<Value>{Value(a), Value(i / 2), Value(i % 2)});
      }
      for (std::uint32_t i = 0; i < 40; ++i) state.stage_insert(wide, std::vector<Value>{Value(3), Value(i % 2), Value(i)});
      for (std::uint32_t i = 0; i < 20; ++i) state.stage_insert(wide, std::vector<Value>{Value(4), Value(0), Value(i)});
      for (std::uint32_t i = 0; i < 20; ++i) {
        state.stage_insert(wide, std::vector<Value>{Value(5), Value(i == 0 ? 1 : 100000 + i), Value(0)});
      }
    }
    db.merge_all();
    {
      ExecutionState state(db);
      state.stage_remove(wide, std::vector<Value>{Value(0), Value(1), Value(0)});
      state.stage_remove(wide, std::vector<Value>{Value(0), Value(2), Value(1)});
    }
    db.merge_all();
    few = relation_of(db, {{0, 1}, {0, 2}, {0, 99}, {1, 5}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 0},
                           {3, 1}, {4, 0}, {4, 3}});
    // A function of one key column: keys 0 to 39 with every third one
    // removed (its row left stale), so that most probes of r's values
    // find a row and some find only a stale one or none.
    fn = db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                      std::nullopt, {}, {});
    {
      ExecutionState state(db);
      for (std::uint32_t k = 0; k < 40; ++k) state.stage_insert(fn, std::vector<Value>{Value(k), Value((k * 7) % 5)});
    }
    db.merge_all();
    {
      ExecutionState state(db);
      for (std::uint32_t k = 0; k < 40; k += 3) state.stage_remove(fn, std::vector<Value>{Value(k)});
    }
    db.merge_all();
    // A function stamped in three rounds of 20 keys (key, value, stamp):
    // a bound on the stamp leaves the rows of the later rounds, which
    // the keys of the earlier ones miss.
    fn_ts = db.add_table(std::make_unique<SortedWritesTable>(1, 3, ColumnId(2), std::vector<ColumnId>{}, nullptr),
                         std::nullopt, {}, {});
    for (std::uint32_t round = 0; round < 3; ++round) {
      {
        ExecutionState state(db);
        for (std::uint32_t i = 0; i < 20; ++i) {
          const std::uint32_t k = (round * 20 + i) % 60 / 3 + (round * 20 + i) % 3 * 20;
          state.stage_insert(fn_ts, std::vector<Value>{Value(k), Value(i % 10), Value(round)});
        }
      }
      db.merge_all();
    }
    // More keys than fn's live ones, so that fn is the side enumerated;
    // its second column 7 values spread over 0 to 54.
    std::vector<Row> many_keys;
    for (std::uint32_t k = 0; k < 60; ++k) many_keys.push_back({k, k % 7 * 9});
    keys60 = relation_of(db, many_keys);
    // A function of 300 keys, every third removed, probed on its key by
    // the 90 first values of keys90 (its keys 0, 3, 6, ... and, past
    // 299, none): fewer keys than the function's live rows, so keys90 is
    // enumerated, in several blocks of probes and a last part-block, and
    // a third of its keys meet only a stale row.
    fn300 = db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                         std::nullopt, {}, {});
    {
      ExecutionState state(db);
      for (std::uint32_t k = 0; k < 300; ++k) state.stage_insert(fn300, std::vector<Value>{Value(k), Value(k * 7 % 11)});
    }
    db.merge_all();
    {
      ExecutionState state(db);
      for (std::uint32_t k = 1; k < 300; k += 3) state.stage_remove(fn300, std::vector<Value>{Value(k)});
    }
    db.merge_all();
    std::vector<Row> spread_keys;
    for (std::uint32_t k = 0; k < 90; ++k) spread_keys.push_back({k * 4 % 360, k % 5});
    keys90 = relation_of(db, spread_keys);
  }
  Database db;
  TableId r, s, t, big, e, ts, uf, gaps, wide, few, fn, fn_ts, keys60, fn300, keys90;
};

TEST(FreeJoin, MatchesTheNestedLoopReference) {
  JoinFixture fx;
  const Row first_t = rows_of(fx.db, fx.t).at(0);
  const std::map<std::string, Query> queries = {
      {"triangle", {{{fx.r, {var(0), var(1)}}, {fx.s, {var(1), var(2)}}, {fx.t, {var(2), var(0)}}}}},
      {"3-path", {{{fx.r, {var(0), var(1)}}, {fx.s, {var(1), var(2)}}, {fx.big, {var(2), var(3)}}}}},
      {"star", {{{fx.r, {var(0), var(1)}}, {fx.s, {var(0), var(2)}}, {fx.t, {var(0), var(3)}}}}},
      {"self-join", {{{fx.r, {var(0), var(1)}}, {fx.r, {var(1), var(2)}}, {fx.r, {var(2), var(0)}}}}},
      {"repeated variable", {{{fx.r, {var(0), var(0)}}}}},
      {"repeated variable joined", {{{fx.s, {var(0), var(1)}}, {fx.r, {var(1), var(1)}}}}},
      {"constant", {{{fx.r, {lit(3), var(0)}}, {fx.s, {var(0), var(1)}}}}},
      {"constant atom present", {{{fx.r, {lit(3), lit(4)}}, {fx.t, {var(0), var(1)}}}}},
      {"constant atom absent", {{{fx.r, {lit(3), lit(40)}}, {fx.t, {var(0), var(1)}}}}},
      // No stage at all: the rule fires once when the row exists.
      {"constant atom alone", {{{fx.t, {lit(first_t[0]), lit(first_t[1])}}}}},
      {"constant atom alone, absent", {{{fx.t, {lit(3), lit(40)}}}}},
      {"empty table", {{{fx.e, {var(0), var(1)}}, {fx.r, {var(1), var(2)}}}}},
      {"timestamp extra",
       {{{fx.ts, {var(0), var(1), var(2)}}, {fx.t, {var(1), var(3)}}}, {{0, ScanConstraint::ge_const(ColumnId(2), Value(1))}}}},
      {"union-find", {{{fx.uf, {var(0), var(1), var(2)}}, {fx.r, {var(1), var(3)}}}}},
      // Removed rows stay in the store until a compaction: every access
      // path, down to the nodes of one row, passes them by.
      {"removed rows", {{{fx.gaps, {var(0), var(1)}}, {fx.s, {var(1), var(2)}}, {fx.gaps, {var(2), var(3)}}}}},
      {"few keys against wide nodes", {{{fx.few, {var(0), var(1)}}, {fx.wide, {var(0), var(1), var(2)}}}}},
      {"wide nodes against few keys", {{{fx.wide, {var(0), var(1), var(2)}}, {fx.few, {var(0), var(1)}}}}},
      {"few keys against wide nodes, three ways",
       {{{fx.few, {var(0), var(1)}}, {fx.wide, {var(0), var(1), var(2)}}, {fx.few, {var(0), var(1)}}}}},
      // Two nodes of one table, neither indexed before: the one of more
      // rows holds more keys (30 against 2, 2 against 1), so it is probed
      // by the other's keys only; then one of more rows and fewer keys (2
      // against 20), which is enumerated.
      {"wide node probed by another's keys",
       {{{fx.wide, {lit(3), var(0), var(1)}}, {fx.wide, {lit(0), var(0), var(2)}}}}},
      {"wide node probed by another's keys, first",
       {{{fx.wide, {lit(3), var(0), var(1)}}, {fx.wide, {lit(4), var(0), var(2)}}}}},
      // The other's keys, far above the node's size, are not kept as bits.
      {"wide node probed by another's far keys",
       {{{fx.wide, {lit(5), var(0), var(1)}}, {fx.wide, {lit(0), var(0), var(2)}}}}},
      {"wide node of fewer keys enumerated",
       {{{fx.wide, {lit(0), var(1), var(0)}}, {fx.wide, {lit(4), var(2), var(0)}}}}},
      // A function whose key an earlier atom binds: its rows are found
      // through its key index, stale ones passed by, and through an index
      // over them where it is the side of fewer keys.
      {"function probed by its key", {{{fx.r, {var(0), var(1)}}, {fx.fn, {var(1), var(2)}}}}},
      {"function probed by its key, joined on",
       {{{fx.r, {var(0), var(1)}}, {fx.fn, {var(1), var(2)}}, {fx.s, {var(2), var(3)}}}}},
      {"function of fewer keys enumerated", {{{fx.keys60, {var(0), var(1)}}, {fx.fn, {var(0), var(2)}}}}},
      // Many keys probing a function's key index, each match descending
      // to a further stage before the next key is probed.
      {"function probed by many keys", {{{fx.keys90, {var(0), var(1)}}, {fx.fn300, {var(0), var(2)}}}}},
      {"function probed by many keys, joined on",
       {{{fx.keys90, {var(0), var(1)}}, {fx.fn300, {var(0), var(2)}}, {fx.few, {var(1), var(3)}}}}},
      // ... each match's one row of fn300 (or of keys90) then keying a
      // probe of fn300's key index again, read in place, whose loads the
      // block issues ahead with its own.
      {"function probed by many keys, its rows keying a function",
       {{{fx.keys90, {var(0), var(1)}}, {fx.fn300, {var(0), var(2)}}, {fx.fn300, {var(2), var(3)}}}}},
      {"function probed by many keys, their rows keying a function",
       {{{fx.keys90, {var(0), var(1)}}, {fx.fn300, {var(0), var(2)}}, {fx.fn300, {var(1), var(3)}}}}},
      {"function's value bound first", {{{fx.fn, {var(0), var(1)}}, {fx.few, {var(1), var(2)}}, {fx.r, {var(2), var(0)}}}}},
      // Only the later rounds' rows (most of the table, then fewer than
      // half), probed by keys60's 7 second values, then enumerated
      // against its 60 keys.
      {"function's later rows probed by key",
       {{{fx.keys60, {var(1), var(0)}}, {fx.fn_ts, {var(0), var(2), var(3)}}},
        {{1, ScanConstraint::ge_const(ColumnId(2), Value(1))}}}},
      {"function's last rows probed by key",
       {{{fx.keys60, {var(1), var(0)}}, {fx.fn_ts, {var(0), var(2), var(3)}}},
        {{1, ScanConstraint::ge_const(ColumnId(2), Value(2))}}}},
      {"function's later rows enumerated",
       {{{fx.keys60, {var(0), var(1)}}, {fx.fn_ts, {var(0), var(2), var(3)}}},
        {{1, ScanConstraint::ge_const(ColumnId(2), Value(1))}}}},
      {"function's last rows enumerated",
       {{{fx.keys60, {var(0), var(1)}}, {fx.fn_ts, {var(0), var(2), var(3)}}},
        {{1, ScanConstraint::ge_const(ColumnId(2), Value(2))}}}},
      // A function's one row, its key bound above, against the later rows
      // of another function on a value column: only that side is probed,
      // with the row's value, its stamp bound kept.
      {"one-row node against a function's later rows",
       {{{fx.fn, {var(0), var(1)}}, {fx.fn_ts, {var(2), var(1), var(3)}}, {fx.keys60, {var(0), var(4)}}},
        {{1, ScanConstraint::ge_const(ColumnId(2), Value(1))}}}},
      // A one-row node against a function's key column, read through its
      // key index: few's one row under 1 gives 5, a live key; keys60's row
      // under 10 gives 27, whose row is stale.
      {"one-row node against a function's key", {{{fx.few, {lit(1), var(0)}}, {fx.fn, {var(0), var(1)}}}}},
      {"one-row node against a function's stale key", {{{fx.keys60, {lit(10), var(0)}}, {fx.fn, {var(0), var(1)}}}}},
      // Once the first column is bound, keys60's one row probes fn_ts's
      // later (or last) rows on their key: keys 9, 18, 27, 36 and 54 lie
      // in the later rounds, 0 and 45 in the first, whose rows the key
      // index names but the node lacks.
      {"one-row node against a function's later keys",
       {{{fx.keys60, {var(0), var(1)}}, {fx.fn, {var(0), var(2)}}, {fx.fn_ts, {var(1), var(3), var(4)}}},
        {{2, ScanConstraint::ge_const(ColumnId(2), Value(1))}}}},
      {"one-row node against a function's last keys",
       {{{fx.keys60, {var(0), var(1)}}, {fx.fn, {var(0), var(2)}}, {fx.fn_ts, {var(1), var(3), var(4)}}},
        {{2, ScanConstraint::ge_const(ColumnId(2), Value(2))}}}},
      // fn's one row under each of keys60's keys probes wide's node of
      // first value 0 (60 rows, two of them removed) on its second column,
      // or on its third, whose values 0 and 1 fn's values 2 to 4 miss:
      // read at the first visit, indexed at the second, and read through
      // the index cached on the node from then on.
      {"one-row node against another node's cached index",
       {{{fx.keys60, {var(0), var(1)}}, {fx.fn, {var(0), var(2)}}, {fx.wide, {lit(0), var(2), var(3)}}}}},
      {"one-row node against another node's cached index, missed",
       {{{fx.keys60, {var(0), var(1)}}, {fx.fn, {var(0), var(2)}}, {fx.wide, {lit(0), var(3), var(2)}}}}},
      // A cover row probing two functions on their keys, the second's node
      // of fewer rows (fn_ts's later rounds, 40 of its 60) than the
      // first's (fn300's 300): the fused stage probes the second first,
      // and a row it keeps may still miss a stale key of the first (7).
      {"cover row probing the smaller of two functions first",
       {{{fx.fn_ts, {var(1), var(4), var(5)}}, {fx.fn300, {var(0), var(3)}}, {fx.ts, {var(0), var(1), var(2)}}},
        {{0, ScanConstraint::ge_const(ColumnId(2), Value(1))}}}},
      // Relations of two key columns probed on one, the other bound above.
      {"relation probed by its whole key",
       {{{fx.r, {var(0), var(1)}}, {fx.big, {var(1), var(2)}}, {fx.gaps, {var(2), var(0)}}}}},
  };
  for (const auto& [name, q] : queries) {
    const std::vector<Row> expected = reference(fx.db, q);
    for (std::uint8_t strategy : {0, 1, 2}) {
      std::vector<Row> first;
      for (std::size_t threads : {1, 15}) {
        SCOPED_TRACE(fmt::format("{}, strategy {}, {} threads", name, strategy, threads));
        ScopedThreadCount count(threads);
        std::vector<Row> got = run_join(fx.db, q, strategy).matches;
        if (threads == 1) {
          first = got;
        } else {
          EXPECT_EQ(got, first);  // same matches in the same order
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
      }
      // Descending at each match instead of recording frames.
      SCOPED_TRACE(fmt::format("{}, strategy {}, descending", name, strategy));
      EXPECT_EQ(run_join(fx.db, q, strategy, 0, true).matches, first);
      // Another stage order finds the same set.
      for (std::size_t threads : {1, 15}) {
        SCOPED_TRACE(fmt::format("{}, strategy {}, any match order, {} threads", name, strategy, threads));
        ScopedThreadCount count(threads);
        EXPECT_EQ(any_order_matches(fx.db, q, strategy), expected);
      }
    }
  }
  // The fixtures are not trivial.
  EXPECT_FALSE(reference(fx.db, queries.at("triangle")).empty());
  EXPECT_EQ(reference(fx.db, queries.at("constant atom absent")).size(), 0u);
  EXPECT_FALSE(reference(fx.db, queries.at("union-find")).empty());
  EXPECT_LT(rows_of(fx.db, fx.gaps).size(), fx.db.get_table(fx.gaps)->all().size());
  EXPECT_FALSE(reference(fx.db, queries.at("removed rows")).empty());
  EXPECT_EQ(reference(fx.db, queries.at("constant atom alone")).size(), 1u);
  EXPECT_EQ(reference(fx.db, queries.at("few keys against wide nodes")).size(), 2u + 2 + 12 + 40 + 20);
  EXPECT_EQ(reference(fx.db, queries.at("wide node probed by another's keys")).size(), 20u * 2 + 20 * 1);
  EXPECT_EQ(reference(fx.db, queries.at("wide node of fewer keys enumerated")).size(), 58u);
  EXPECT_EQ(reference(fx.db, queries.at("wide node probed by another's far keys")).size(), 1u);
  EXPECT_LT(rows_of(fx.db, fx.fn).size(), fx.db.get_table(fx.fn)->all().size());
  EXPECT_FALSE(reference(fx.db, queries.at("function probed by its key")).empty());
  EXPECT_FALSE(reference(fx.db, queries.at("function of fewer keys enumerated")).empty());
  // keys90's keys below 300 (75 of them) less those removed from fn300.
  EXPECT_EQ(reference(fx.db, queries.at("function probed by many keys")).size(), 50u);
  EXPECT_FALSE(reference(fx.db, queries.at("function's last rows probed by key")).empty());
  EXPECT_EQ(reference(fx.db, queries.at("function's later rows enumerated")).size(), 40u);
  EXPECT_EQ(reference(fx.db, queries.at("function's last rows enumerated")).size(), 20u);
  EXPECT_FALSE(reference(fx.db, queries.at("one-row node against a function's later rows")).empty());
  EXPECT_EQ(reference(fx.db, queries.at("one-row node against a function's key")).size(), 1u);
  EXPECT_TRUE(reference(fx.db, queries.at("one-row node against a function's stale key")).empty());
  EXPECT_FALSE(reference(fx.db, queries.at("one-row node against a function's later keys")).empty());
  EXPECT_FALSE(reference(fx.db, queries.at("cover row probing the smaller of two functions first")).empty());
  EXPECT_FALSE(reference(fx.db, queries.at("one-row node against a function's last keys")).empty());
  EXPECT_GT(reference(fx.db, queries.at("one-row node against another node's cached index")).size(), 40u);
  EXPECT_FALSE(reference(fx.db, queries.at("one-row node against another node's cached index, missed")).empty());
}

TEST(FreeJoin, CachedPlanSeesRowsAddedAfterItWasCompiled) {
  Database db;
  TableId r = relation(db, 20, 11);
  TableId s = relation(db, 20, 12);
  // The constant's index answer is part of the plan's initial subsets.
  const Query q{{{r, {lit(2), var(0)}}, {s, {var(0), var(1)}}}};
  const Compiled once = compile(db, q, 2);
  std::vector<Row> before = run_compiled(db, once, q).matches;
  {
    ExecutionState state(db);
    for (std::uint32_t x = 0; x < 10; ++x) state.stage_insert(r, std::vector<Value>{Value(2), Value(x)});
    state.stage_insert(s, std::vector<Value>{Value(7), Value(42)});
  }
  db.merge_all();
  std::vector<Row> after = run_compiled(db, once, q).matches;
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, reference(db, q));
  EXPECT_TRUE(std::binary_search(after.begin(), after.end(), Row{7, 42}));
  EXPECT_GT(after.size(), before.size());
}

TEST(FreeJoin, MatchOrderDoesNotDependOnHowFramesAreCut) {
  // The triangle a(x, y), b(y, z), c(z, x) binds x first. For the five x
  // that c holds 40 times, the next stage has more than 32 candidates at
  // level 1 and the order below is revised; for the other x it is not. A
  // revision must hold for its own descent only: continued in place, a
  // later x would inherit it, continued on copies (as tasks are) it would
  // not, and the matches would come in another order.
  Database db;
  std::vector<Row> a_rows, b_rows, c_rows;
  for (std::uint32_t x = 0; x < 50; ++x) {
    for (std::uint32_t k = 0; k < 8; ++k) a_rows.push_back({x, (x * 7 + k) % 50});
    for (std::uint32_t k = 0; k < 8; ++k) b_rows.push_back({x, (x * 3 + k * 5) % 50});
    const std::uint32_t in_c = x < 5 ? 40 : 2;
    for (std::uint32_t k = 0; k < in_c; ++k) c_rows.push_back({(x * 11 + k) % 50, x});
  }
  const TableId a = relation_of(db, a_rows);
  const TableId b = relation_of(db, b_rows);
  const TableId c = relation_of(db, c_rows);
  const Query q{{{a, {var(0), var(1)}}, {b, {var(1), var(2)}}, {c, {var(2), var(0)}}}};
  const Compiled compiled = compile(db, q, 2);
  RuleSetBuilder run(db);
  const RuleId rule = run.add_cached_rule(compiled.cached, {});
  const RuleSet set = std::move(run).build();
  const Plan& plan = set.rules.get(rule)->plan;
  Recording in_place(compiled.vars);
  join_into(db, plan, in_place);
  std::vector<Row> sorted = in_place.matches;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted, reference(db, q));
  for (std::size_t morsel : {1, 5, 256}) {
    SCOPED_TRACE(morsel);
    Cutting cut(compiled.vars, morsel);
    join_into(db, plan, cut);
    EXPECT_EQ(cut.matches, in_place.matches);
  }
  Recording descending(compiled.vars, 0, true);
  join_into(db, plan, descending);
  EXPECT_EQ(descending.matches, in_place.matches);
}

TEST(FreeJoin, StagesBoundAheadOfALargerStageKeepTheMatchOrder) {
  // A stage of one candidate that shares no atom with a larger stage
  // before it is bound once ahead of that stage when every later stage
  // sharing an atom with it is keyed by the larger stage. Run in place,
  // where the levels below recur in place and stages are bound ahead,
  // and with the matches handed on as frames, where none are, the matches
  // come in one order.
  struct Table {
    std::size_t keys;
    std::vector<Row> rows;
  };
  struct Case {
    const char* what;
    std::vector<Table> tables;
    std::vector<std::pair<std::size_t, std::vector<Arg>>> atoms;
    std::size_t matches;
  };
  auto pairs = [](std::uint32_t from, std::uint32_t to, std::uint32_t second) {
    std::vector<Row> rows;
    for (std::uint32_t i = from; i < to; ++i) rows.push_back({i, second});
    return rows;
  };
  // Rows (k, t), three k per t; the types of t, 40 and 41 in turn; the
  // types of d, 40 for 7.
  std::vector<Row> sub;
  for (std::uint32_t t = 0; t < 20; ++t) {
    for (std::uint32_t k = 0; k < 3; ++k) sub.push_back({100 + 3 * t + k, t});
  }
  std::vector<Row> types_of_t;
  for (std::uint32_t t = 0; t < 20; ++t) types_of_t.push_back({t, 40 + t % 2});
  std::vector<Row> types_of_d;
  for (std::uint32_t d = 7; d < 41; ++d) types_of_d.push_back({d, 40 + (d + 1) % 2});
  auto grid = [](std::uint32_t xs, std::uint32_t ys) {
    std::vector<Row> rows;
    for (std::uint32_t x = 0; x < xs; ++x) {
      for (std::uint32_t y = 0; y < ys; ++y) rows.push_back({x, y});
    }
    return rows;
  };
  // Rows (w, s): s is 7 for four w, 8 for twelve.
  std::vector<Row> ws = pairs(0, 4, 7);
  for (const Row& r : pairs(4, 16, 8)) ws.push_back(r);
  const std::vector<Case> cases = {
      // Sub(k, t), Ty(t, ty), Z(t), ST(d, ty), Y(ty), D(d): t (16
      // candidates, Z's) first, then ty (Ty narrowed to t's one row), k
      // and d. d, of D's one row, is bound ahead of t: ty shares ST with
      // it, but t keys ty's function Ty.
      {"keyed",
       {{2, sub}, {1, types_of_t}, {2, pairs(0, 16, 0)}, {1, types_of_d}, {2, pairs(30, 80, 0)}, {2, {{7, 0}}}},
       {{0, {var(0), var(1)}},
        {1, {var(1), var(2)}},
        {2, {var(1), lit(0)}},
        {3, {var(3), var(2)}},
        {4, {var(2), lit(0)}},
        {5, {var(3), lit(0)}}},
       24},
      // Z1(z), Z2(z), A(x, y), E(x), F(x), G1(y), G2(y), P(v), Q(v),
      // R(v), B(w, s), M(w), N(w), K(s): x (4 candidates), y (A's 40 under
      // x), v (12), w (B's 16), then z and s of one each. s may not be
      // bound ahead of x: w shares B with it and nothing keys w. At y the
      // stage order is revised, ranking v and w by their candidates; had
      // s narrowed B to its four rows, w would go first and each v would
      // come once per w rather than each w once per v.
      {"unkeyed",
       {{2, {{3, 0}}},
        {2, {{3, 0}}},
        {2, grid(4, 40)},
        {2, pairs(0, 4, 0)},
        {2, pairs(0, 4, 0)},
        {2, pairs(0, 40, 0)},
        {2, pairs(0, 40, 0)},
        {2, pairs(0, 12, 0)},
        {2, pairs(0, 12, 0)},
        {2, pairs(0, 12, 0)},
        {2, ws},
        {2, pairs(0, 16, 0)},
        {2, pairs(0, 16, 0)},
        {2, {{7, 0}}}},
       {{0, {var(0), lit(0)}},
        {1, {var(0), lit(0)}},
        {2, {var(1), var(2)}},
        {3, {var(1), lit(0)}},
        {4, {var(1), lit(0)}},
        {5, {var(2), lit(0)}},
        {6, {var(2), lit(0)}},
        {7, {var(3), lit(0)}},
        {8, {var(3), lit(0)}},
        {9, {var(3), lit(0)}},
        {10, {var(4), var(5)}},
        {11, {var(4), lit(0)}},
        {12, {var(4), lit(0)}},
        {13, {var(5), lit(0)}}},
       4 * 40 * 12 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Database db;
    std::vector<TableId> tables;
    for (const Table& spec : c.tables) {
      const TableId t = db.add_table(
          std::make_unique<SortedWritesTable>(spec.keys, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
          std::nullopt, {}, {});
      {
        ExecutionState state(db);
        for (const Row& r : spec.rows) state.stage_insert(t, std::vector<Value>{Value(r[0]), Value(r[1])});
      }
      db.merge_all();
      tables.push_back(t);
    }
    Query q;
    for (const auto& [table, args] : c.atoms) q.atoms.push_back({tables[table], args});
    const Recording handed_on = run_join(db, q, 2);
    const Recording in_place = run_join(db, q, 2, 0, true);
    std::vector<Row> sorted = handed_on.matches;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, reference(db, q));
    EXPECT_EQ(handed_on.matches.size(), c.matches);
    EXPECT_EQ(in_place.matches, handed_on.matches);
  }
}

TEST(FreeJoin, FusedCoverGoesOnInMorsels) {
  Database db;
  TableId t = db.add_table(std::make_unique<SortedWritesTable>(2, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                           std::nullopt, {}, {});
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 600; ++i) state.stage_insert(t, std::vector<Value>{Value(i), Value(i % 7)});
  }
  db.merge_all();
  const Query q{{{t, {var(0), var(1)}}}};
  Recording all = run_join(db, q, 2);
  EXPECT_EQ(all.batches, (std::vector<std::size_t>{256, 256, 88}));
  EXPECT_EQ(all.matches.size(), 600u);
  // Removed rows stay as stale rows and make no frame.
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 600; i += 6) state.stage_remove(t, std::vector<Value>{Value(i), Value(i % 7)});
  }
  db.merge_all();
  Recording live = run_join(db, q, 2);
  EXPECT_EQ(live.batches, (std::vector<std::size_t>{256, 244}));
  EXPECT_EQ(live.matches.size(), 500u);
  for (const Row& m : live.matches) EXPECT_NE(m[0] % 6, 0u);
}

TEST(FreeJoin, IndexChoiceFollowsTheSubsetSize) {
  // (rows stamped 0, rows stamped 1) → whether the stamp-1 rows use the
  // table's cached index.
  const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> cases = {
      {49, 51, 1},
      {50, 50, 0},
      {0, 100, 1},
  };
  for (const auto& [old_rows, new_rows, cached] : cases) {
    Database db;
    TableId t = db.add_table(std::make_unique<SortedWritesTable>(1, 2, ColumnId(1), std::vector<ColumnId>{}, nullptr),
                             std::nullopt, {}, {});
    std::uint32_t key = 0;
    for (std::size_t stamp = 0; stamp < 2; ++stamp) {
      {
        ExecutionState state(db);
        for (std::size_t i = 0; i < (stamp == 0 ? old_rows : new_rows); ++i) {
          state.stage_insert(t, std::vector<Value>{Value(key++), Value::from_usize(stamp)});
        }
      }
      db.merge_all();
    }
    // The stamp constant selects the dense run of stamp-1 rows; the one
    // variable is bound by a single-column probe of that run.
    const std::size_t before = db.get_table_info(t).value_cache->read()->size();
    Recording rows = run_join(db, Query{{{t, {var(0), lit(1)}}}}, 2);
    EXPECT_EQ(rows.matches.size(), new_rows);
    EXPECT_EQ(db.get_table_info(t).value_cache->read()->size(), before + cached) << old_rows;
  }
}

TEST(FreeJoin, FewCandidateRowsComeInTheOrderOfAnIndexOverThem) {
  // Up to 16 candidate rows are read in place, more are listed in the
  // order of an index over them; either way the values come by the
  // sharded index's shard, then by first appearance, and no cached index
  // is made. (new rows, every how many of them is removed again, 0 for
  // none): past 1024 rows the index would be the sharded form, and a
  // removed key's stale row is listed under no value.
  const std::vector<std::pair<std::size_t, std::uint32_t>> cases = {
      {1, 0}, {5, 0}, {16, 0}, {17, 0}, {40, 0}, {40, 3}, {1500, 0}, {1500, 7},
  };
  for (const auto& [new_rows, removed_step] : cases) {
    SCOPED_TRACE(testing::Message() << new_rows << " rows, every " << removed_step << " removed");
    Database db;
    TableId t = db.add_table(std::make_unique<SortedWritesTable>(1, 2, ColumnId(1), std::vector<ColumnId>{}, nullptr),
                             std::nullopt, {}, {});
    {
      ExecutionState state(db);
      for (std::uint32_t k = 0; k < 100; ++k) state.stage_insert(t, std::vector<Value>{Value(k), Value(0)});
      // At least as many old rows as new ones, so that the new rows are
      // never most of the table, whose cached index they would read.
      for (std::uint32_t k = 100; k < new_rows; ++k) state.stage_insert(t, std::vector<Value>{Value(300000 + k), Value(0)});
    }
    db.merge_all();
    // One merge per row, so the store keeps the insertion order rather
    // than the merge's shard order.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < new_rows; ++i) {
      keys.push_back(1000 + (i * 7919) % 100003);
      {
        ExecutionState state(db);
        state.stage_insert(t, std::vector<Value>{Value(keys.back()), Value(1)});
      }
      db.merge_all();
    }
    std::vector<std::uint32_t> live;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (removed_step != 0 && i % removed_step == 0) {
        ExecutionState state(db);
        state.stage_remove(t, std::vector<Value>{Value(keys[i])});
      } else {
        live.push_back(keys[i]);
      }
    }
    db.merge_all();
    std::vector<std::uint32_t> expected = live;
    std::stable_sort(expected.begin(), expected.end(), [](std::uint32_t a, std::uint32_t b) {
      return ValueIndex::sharded_shard_of(Value(a)) < ValueIndex::sharded_shard_of(Value(b));
    });
    if (new_rows >= 5) {
      EXPECT_NE(expected, live);  // the order is the index's, not the store's
    }
    const std::size_t cached = db.get_table_info(t).value_cache->read()->size();
    Recording rows = run_join(db, Query{{{t, {var(0), lit(1)}}}}, 2);
    std::vector<std::uint32_t> got;
    for (const Row& r : rows.matches) got.push_back(r.at(0));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(db.get_table_info(t).value_cache->read()->size(), cached);
  }
}

TEST(FreeJoin, StageLimitsScanlessStagesAndTheStopFlag) {
  EXPECT_EQ(make_stage_order(kMaxStages).size(), kMaxStages);
  EXPECT_EQ(make_stage_order(kMaxStages).back(), 65535u);
  EXPECT_EQ(fault_of([] { (void)make_stage_order(kMaxStages + 1); }), "too many instructions");

  Database db;
  ExecutionState state(db);
  JoinState join(db, state);
  Plan plan;
  plan.atoms = std::make_shared<const AtomMap>();
  plan.stages = std::make_shared<const std::vector<JoinStage>>(kMaxStages + 1, Intersect{Variable(0), {}});
  Recording none({});
  BindingInfo info;
  EXPECT_EQ(fault_of([&] { join.run_header_and_plan(plan, info, none); }), "too many instructions");
  plan.stages = std::make_shared<const std::vector<JoinStage>>(1, Intersect{Variable(0), {}});
  join.run_header_and_plan(plan, info, none);
  EXPECT_TRUE(none.matches.empty());

  TableId t = relation(db, 300, 9);
  const Query q{{{t, {var(0), var(1)}}, {t, {var(1), var(2)}}}};
  ASSERT_GT(reference(db, q).size(), 10u);
  for (bool descends : {false, true}) EXPECT_EQ(run_join(db, q, 2, 10, descends).matches.size(), 10u) << descends;
  // Covers that bind both variables of an atom at once (fused stages) stop
  // at the tenth match too, read in place or scanned into batches.
  for (std::uint8_t strategy : {0, 1}) {
    const std::vector<Row> all = run_join(db, q, strategy).matches;
    ASSERT_GT(all.size(), 10u);
    for (bool descends : {false, true}) {
      EXPECT_EQ(run_join(db, q, strategy, 10, descends).matches, std::vector<Row>(all.begin(), all.begin() + 10))
          << int(strategy) << descends;
    }
  }
}

// Atom i's candidate rows are the first rows[i] of its table; a stage
// scans an atom's column 0.
BindingInfo atoms_of_rows(std::initializer_list<std::uint32_t> rows) {
  BindingInfo info;
  std::size_t i = 0;
  for (std::uint32_t n : rows) info.subsets.insert(AtomId(i++), SubsetNode(Subset(RowRange(RowId(0), RowId(n)))));
  return info;
}

SingleScan scan(AtomId atom) { return SingleScan{atom, ColumnId(0), {}}; }

TEST(FreeJoin, StageOrderPrefersNarrowedAtomsThenMoreAtomsThenFewerRows) {
  const AtomId a(0), b(1), c(2);
  const BindingInfo info = atoms_of_rows({10, 5, 20});
  FusedIntersect fused;
  fused.cover = ScanSpec{a, {ColumnId(0), ColumnId(1)}, {}};
  fused.to_intersect.emplace_back(ScanSpec{b, {ColumnId(0)}, {}}, ColumnList{ColumnId(0)});
  const std::vector<JoinStage> stages = {
      Intersect{Variable(0), {scan(a)}},
      Intersect{Variable(1), {scan(b), scan(c)}},
      fused,
      Intersect{Variable(2), {scan(c)}},
  };
  EXPECT_EQ(estimate_size(stages[1], info), 5u);
  EXPECT_EQ(estimate_size(stages[2], info), 10u);
  EXPECT_EQ(estimate_size(Intersect{Variable(3), {}}, info), 0u);
  // From the start: two-atom stages first, the smaller one first; once it
  // narrowed c, the stage on c alone comes next.
  StageOrder order = make_stage_order(4);
  sort_plan_by_size(order, 0, stages, info);
  EXPECT_EQ(std::vector<int>(order.begin(), order.end()), (std::vector<int>{1, 3, 2, 0}));
  // From position 1: the plan's first stage counts as done, so the fused
  // stage on a goes first.
  order = make_stage_order(4);
  sort_plan_by_size(order, 1, stages, info);
  EXPECT_EQ(std::vector<int>(order.begin(), order.end()), (std::vector<int>{0, 2, 1, 3}));
}

TEST(FreeJoin, StageOrderOfAnyMatchOrderTakesTheFewestCandidatesFirst) {
  const AtomId a(0), b(1), c(2), d(3);
  // A one-row atom d (a constant), and b and c each twice as large as a.
  const BindingInfo info = atoms_of_rows({10, 20, 20, 1});
  const std::vector<JoinStage> stages = {
      Intersect{Variable(0), {scan(a), scan(b)}},
      Intersect{Variable(1), {scan(b), scan(c)}},
      Intersect{Variable(2), {scan(c), scan(d)}},
      Intersect{Variable(3), {scan(a)}},
  };
  struct Case {
    StageRanking ranking;
    std::size_t start;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      // Ranked by narrowing, the constant's stage narrows c, and the stage
      // over b and c, of 20 candidates, follows it before the one of 10.
      {StageRanking::Narrowed, 0, {2, 1, 0, 3}},
      // The constant's stage first; then, among stages of 10 candidates,
      // the one over more atoms; the 20 of b and c last.
      {StageRanking::Smallest, 0, {2, 0, 3, 1}},
      // From position 1 stage 0 counts as done; sizes still come first.
      {StageRanking::Smallest, 1, {0, 2, 3, 1}},
  };
  for (const Case& k : cases) {
    StageOrder order = make_stage_order(4);
    sort_plan_by_size(order, k.start, stages, info, k.ranking);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), k.order) << static_cast<int>(k.ranking) << " " << k.start;
  }
}

TEST(FreeJoin, StageOrderCountsANarrowedAtomOncePerScanOfIt) {
  const AtomId a(0), c(1), d(2);
  const BindingInfo info = atoms_of_rows({10, 20, 3});
  // Every stage intersects two atoms. The one over c twice (a self-join)
  // is the largest, but once the stage on c and d narrowed c, it gains two
  // refinements to the one of the stage on a and c, and goes before it.
  const std::vector<JoinStage> stages = {
      Intersect{Variable(0), {scan(a), scan(c)}},
      Intersect{Variable(1), {scan(c), scan(c)}},
      Intersect{Variable(2), {scan(c), scan(d)}},
  };
  struct Case {
    std::size_t start;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      {0, {2, 1, 0}},
      // Stage 0 counts as done, narrowing a and c once each: the self-join
      // sums c twice, the stage on c and d once.
      {1, {0, 1, 2}},
      // One stage left is not moved.
      {2, {0, 1, 2}},
      {3, {0, 1, 2}},
  };
  for (const Case& k : cases) {
    StageOrder order = make_stage_order(3);
    sort_plan_by_size(order, k.start, stages, info);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), k.order) << k.start;
  }
}

// The nodes run_header_and_plan starts a plan's stages from: each atom's
// table narrowed by the plan's initial subsets.
BindingInfo narrowed_info(Database& db, const Plan& plan) {
  BindingInfo info = initial_binding_info(db, plan);
  for (const InitialSubset& initial : plan.initial_subsets) {
    info.subsets.get(initial.atom)->subset.intersect(initial.subset.as_view());
  }
  return info;
}

// A query, and whether the check before a join's first stage proves that
// it matches nothing.
struct FindsNothingCase {
  const char* what;
  Query query;
  bool proved;
};

// Each case's check, and its join against the reference: what the check
// proves matches nothing does, and the join finds what the reference does.
void expect_finds_nothing(Database& db, const std::vector<FindsNothingCase>& cases) {
  for (const FindsNothingCase& c : cases) {
    const Compiled compiled = compile(db, c.query, 2);
    RuleSetBuilder run(db);
    std::vector<std::pair<AtomId, ScanConstraint>> extra;
    for (const auto& [i, constraint] : c.query.extra) extra.emplace_back(compiled.atoms[i], constraint);
    const RuleId rule = run.add_cached_rule(compiled.cached, extra);
    const RuleSet set = std::move(run).build();
    const Plan& plan = set.rules.get(rule)->plan;
    ExecutionState state(db);
    JoinState join(db, state);
    EXPECT_EQ(finds_nothing(join, plan, narrowed_info(db, plan)), c.proved) << c.what;
    const std::vector<Row> expected = reference(db, c.query);
    if (c.proved) {
      EXPECT_TRUE(expected.empty()) << c.what;
    }
    std::vector<Row> got = run_join(db, c.query, 2).matches;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << c.what;
  }
}

TEST(FreeJoin, ANarrowedAtomWhoseValuesNoOtherAtomHoldsMatchesNothing) {
  Database db;
  // Narrowed by its first column: 1 gives 10 and 11, 2 gives 12 and 14,
  // 3 gives 20, 4 gives 12, 5 gives 45.
  const TableId small = relation_of(db, {{1, 10}, {1, 11}, {2, 12}, {2, 14}, {3, 20}, {4, 12}, {5, 45}});
  // Few rows, read in place.
  const TableId few = relation_of(db, {{10, 0}, {13, 1}});
  // A function of one key column, keys 0 to 39, key 12 removed (its row
  // left stale).
  const TableId fn = db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                                  std::nullopt, {}, {});
  {
    ExecutionState state(db);
    for (std::uint32_t k = 0; k < 40; ++k) state.stage_insert(fn, std::vector<Value>{Value(k), Value(k % 3)});
  }
  db.merge_all();
  {
    ExecutionState state(db);
    state.stage_remove(fn, std::vector<Value>{Value(12)});
  }
  db.merge_all();
  // 40 rows with first values 10 to 19 and second values 0 to 9 (none 14
  // or 20, and 14 nowhere): read through its shared index over the first
  // column once that index exists, and not at all over the second, which
  // has none.
  std::vector<Row> pairs;
  for (std::uint32_t i = 0; i < 40; ++i) pairs.push_back({10 + i % 10, i / 4});
  const TableId wide = relation_of(db, pairs);
  db.get_table_info(wide).value_index(ColumnId(0))->get(db.get_table(wide));
  // Ten rows under 1 with second values 100 to 109, which no row of wide
  // holds in either column, and ten under 2 with 0 to 9: each a quarter of
  // wide's rows, which are then read in full against them.
  std::vector<Row> tens;
  for (std::uint32_t i = 0; i < 10; ++i) tens.push_back({1, 100 + i});
  for (std::uint32_t i = 0; i < 10; ++i) tens.push_back({2, i});
  const TableId ten = relation_of(db, tens);

  const std::vector<FindsNothingCase> cases = {
      {"a few rows holding one of the values", {{{small, {lit(1), var(0)}}, {few, {var(0), var(1)}}}}, false},
      {"a few rows holding none", {{{small, {lit(2), var(0)}}, {few, {var(0), var(1)}}}}, true},
      // The whole of small holds 12 and 14; few, read next, holds neither.
      {"the second atom sharing the variable holds none",
       {{{small, {lit(2), var(0)}}, {small, {var(1), var(0)}}, {few, {var(0), var(2)}}}}, true},
      {"a function's live key", {{{small, {lit(1), var(0)}}, {fn, {var(0), var(1)}}}}, false},
      // 12's row is stale and 14 is a key: 14 is found.
      {"a stale key beside a live one", {{{small, {lit(2), var(0)}}, {fn, {var(0), var(1)}}}}, false},
      {"a stale key alone", {{{small, {lit(4), var(0)}}, {fn, {var(0), var(1)}}}}, true},
      // fn narrowed to its 13 live rows of value 0 is read in place: 12's
      // stale row is passed by.
      {"a stale row among a few", {{{small, {lit(2), var(0)}}, {fn, {var(0), lit(0)}}}}, true},
      {"a key the function lacks", {{{small, {lit(5), var(0)}}, {fn, {var(0), var(1)}}}}, true},
      {"a shared index holding a value", {{{small, {lit(1), var(0)}}, {wide, {var(0), var(1)}}}}, false},
      {"a shared index holding none", {{{small, {lit(3), var(0)}}, {wide, {var(0), var(1)}}}}, true},
      // No index over the second column exists, and none is built to
      // prove the copy empty: the join finds that out itself.
      {"a column without an index", {{{small, {lit(3), var(0)}}, {wide, {var(1), var(0)}}}}, false},
      {"a node read in full holding none", {{{ten, {lit(1), var(0)}}, {wide, {var(1), var(0)}}}}, true},
      {"a node read in full holding one", {{{ten, {lit(2), var(0)}}, {wide, {var(1), var(0)}}}}, false},
  };
  expect_finds_nothing(db, cases);
}

TEST(FreeJoin, ANarrowedAtomNamingNoKeyOfAFunctionMatchesNothing) {
  Database db;
  // (tag, x, y), narrowed by the tag.
  const TableId small = db.add_table(
      std::make_unique<SortedWritesTable>(3, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
  // Keys (i, j) for i != j below 10, valued i + j: every x and y below 10
  // is some row's first and some row's second key, so no column alone
  // tells, and the table is too large to read against a few rows.
  const TableId pairs = db.add_table(
      std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
  // Keys 0 to 39 valued k % 3.
  const TableId fn = db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                                  std::nullopt, {}, {});
  {
    ExecutionState state(db);
    const std::vector<std::array<std::uint32_t, 3>> rows = {{1, 1, 1}, {1, 2, 2}, {2, 1, 1}, {2, 1, 2},
                                                            {3, 5, 1}, {3, 6, 1}, {4, 5, 1}, {4, 5, 2}};
    for (const auto& r : rows) state.stage_insert(small, std::vector<Value>{Value(r[0]), Value(r[1]), Value(r[2])});
    for (std::uint32_t i = 0; i < 10; ++i) {
      for (std::uint32_t j = 0; j < 10; ++j) {
        if (i != j) state.stage_insert(pairs, std::vector<Value>{Value(i), Value(j), Value(i + j)});
      }
    }
    for (std::uint32_t k = 0; k < 40; ++k) state.stage_insert(fn, std::vector<Value>{Value(k), Value(k % 3)});
  }
  db.merge_all();

  const std::vector<FindsNothingCase> cases = {
      {"no row's pair is a key", {{{small, {lit(1), var(0), var(1)}}, {pairs, {var(0), var(1), var(2)}}}}, true},
      {"one row's pair is a key", {{{small, {lit(2), var(0), var(1)}}, {pairs, {var(0), var(1), var(2)}}}}, false},
      // The keys exist: their values are not read.
      {"a value column of its own", {{{small, {lit(1), var(0), var(1)}}, {pairs, {var(1), var(0), var(2)}}}}, true},
      {"the keys in the other order", {{{small, {lit(2), var(0), var(1)}}, {pairs, {var(1), var(0), var(2)}}}}, false},
      {"a key column no variable of the narrowed atom fills",
       {{{small, {lit(1), var(0), var(1)}}, {pairs, {var(0), var(2), var(1)}}}}, false},
      // fn(5) = 2 and fn(6) = 0: neither row's y is its x's value.
      {"a one-column key whose values differ", {{{small, {lit(3), var(0), var(1)}}, {fn, {var(0), var(1)}}}}, true},
      {"a one-column key with the value", {{{small, {lit(4), var(0), var(1)}}, {fn, {var(0), var(1)}}}}, false},
      // A key alone of one column is only the per-column check's.
      {"a one-column key and no value", {{{small, {lit(3), var(0), var(1)}}, {fn, {var(0), var(2)}}}}, false},
  };
  expect_finds_nothing(db, cases);
}

TEST(FreeJoin, AMeetingAtARemovedRowLeavesTheOtherSideToRead) {
  Database db;
  // (x, y, stamp), sorted by stamp: 40 rows of stamp 0 with x = 100 + i,
  // then 4 of stamp 1, so that the rows of stamp 0 are a dense run of most
  // of the table. The index over x is built while x = 107 and x = 108 are
  // live; 107's row is then removed, which leaves it in the index's entry.
  const TableId old_rows = db.add_table(
      std::make_unique<SortedWritesTable>(2, 3, ColumnId(2), std::vector<ColumnId>{}, nullptr), std::nullopt, {}, {});
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 40; ++i) state.stage_insert(old_rows, std::vector<Value>{Value(100 + i), Value(i), Value(0)});
  }
  db.merge_all();
  db.get_table_info(old_rows).value_index(ColumnId(0))->get(db.get_table(old_rows));
  {
    ExecutionState state(db);
    state.stage_remove(old_rows, std::vector<Value>{Value(107), Value(7)});
  }
  db.merge_all();
  {
    ExecutionState state(db);
    for (std::uint32_t i = 0; i < 4; ++i) state.stage_insert(old_rows, std::vector<Value>{Value(200 + i), Value(i), Value(1)});
  }
  db.merge_all();
  // Tag 1 holds x = 107 alone, tag 2 x = 108.
  const TableId tags = relation_of(db, {{1, 107}, {2, 108}});
  const ScanConstraint stamp_zero = ScanConstraint::lt_const(ColumnId(2), Value(1));

  const std::vector<FindsNothingCase> cases = {
      // The tag's row reads the run through the index, whose entry for
      // 107 names the removed row; the run's rows, read against the one
      // tag row in turn, hold no 107: taken for a meeting, the removed row
      // had left them unread.
      {"a value only a removed row held",
       {{{tags, {lit(1), var(0)}}, {old_rows, {var(0), var(1), var(2)}}}, {{1, stamp_zero}}}, true},
      {"a value a live row holds",
       {{{tags, {lit(2), var(0)}}, {old_rows, {var(0), var(1), var(2)}}}, {{1, stamp_zero}}}, false},
  };
  expect_finds_nothing(db, cases);
}

TEST(FreeJoin, ADescentThatMeetsNothingBelowItsConstantsIsNotRun) {
  // C(k) picks k = 5 at the first level, narrowing E(k, y), P(k, y, w)
  // and Q(k, w) to their rows of 5: at the second level y has 40
  // candidates, E's and P's y below 40 alike, and the third binds w, which
  // P's rows of 5 hold as 0 and 1. Before the first stage every atom's
  // values meet the others', and no atom is narrowed.
  Database db;
  auto table_of = [&](const std::vector<Row>& rows) {
    const TableId t = table_rows::add_relation(db, rows.front().size());
    table_rows::load(db, t, rows);
    return t;
  };
  std::vector<Row> e_rows;
  std::vector<Row> p_rows;
  for (std::uint32_t y = 0; y < 40; ++y) {
    e_rows.push_back({5, y});
    p_rows.push_back({5, y, 0});
    p_rows.push_back({5, y, 1});
  }
  for (std::uint32_t y = 0; y < 200; ++y) {
    e_rows.push_back({6, y});
    p_rows.push_back({6, y, 2});
  }
  // Q's rows of 5 hold w and 50 more from 8, more than y's candidates,
  // so that the second level keeps y first; its rows of 6 hold w from
  // 100: only its rows of 5 can meet P's.
  auto q_of = [&](std::uint32_t w) {
    std::vector<Row> rows = {{5, w}};
    for (std::uint32_t i = 0; i < 50; ++i) rows.push_back({5, 8 + i});
    for (std::uint32_t i = 0; i < 300; ++i) rows.push_back({6, 100 + i});
    return table_of(rows);
  };
  const TableId c = table_of({{5, 0}});
  const TableId e = table_of(e_rows);
  const TableId p = table_of(p_rows);
  const TableId q_none = q_of(7);
  const TableId q_one = q_of(1);
  auto query = [&](TableId q, Arg q_key) {
    return Query{{{c, {var(0), lit(0)}},
                  {e, {var(0), var(1)}},
                  {p, {var(0), var(1), var(2)}},
                  {q, {q_key, var(2)}}}};
  };
  struct Case {
    const char* what;
    Query query;
    // The y of each match, in the order the join finds them: the order of
    // the index the second stage enumerates, which a change of the match
    // order would change.
    std::vector<std::uint32_t> ys;
    // The sizes of the batches of frames handed on: the first level's one
    // frame, then, where the descent runs, the second's 40.
    std::vector<std::size_t> batches;
  };
  const std::vector<Case> cases = {
      // P's w of 0 and 1 meet none of Q's rows of 5.
      {"no w of P meets Q's", query(q_none, var(0)), {}, {1}},
      {"one w of P meets Q's",
       query(q_one, var(0)),
       {0, 36, 25, 14, 3,  39, 28, 17, 6, 31, 20, 9, 34, 23, 12, 1,  37, 26, 15, 4,
        29, 18, 7, 32, 21, 10, 35, 24, 13, 2, 38, 27, 5, 16, 30, 19, 8, 33, 22, 11},
       {1, 40}},
      // Q, by a key of its own, is read whole by the third stage, through
      // its table's shared index: that descent runs, whose rows meet none
      // of Q's, as it would have, so that the index is refreshed when it
      // would have been.
      {"a stage below reads most of a table", query(q_none, var(3)), {}, {1, 40}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Recording handed_on = run_join(db, k.query, 2);
    const Recording in_place = run_join(db, k.query, 2, 0, true);
    std::vector<Row> sorted = handed_on.matches;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, reference(db, k.query));
    std::vector<std::uint32_t> ys;
    for (const Row& r : handed_on.matches) ys.push_back(r[1]);
    EXPECT_EQ(ys, k.ys);
    EXPECT_EQ(in_place.matches, handed_on.matches);
    EXPECT_EQ(handed_on.batches, k.batches);
  }
}

TEST(FreeJoin, DeepChainKeepsOffTheCallStack) {
  // One row (1, 1): a chain x0 → x1 → ... over 10^4 atoms has one match,
  // found through one join level per variable. Under ThreadSanitizer the
  // full chain held 8 GB, a third of the machine for one test; the
  // sanitizer runs take 3,000 levels.
  Database db;
  TableId t = db.add_table(std::make_unique<SortedWritesTable>(2, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                           std::nullopt, {}, {});
  {
    ExecutionState state(db);
    state.stage_insert(t, std::vector<Value>{Value(1), Value(1)});
  }
  db.merge_all();
  Query chain;
  const auto n = static_cast<std::uint32_t>(corvane::testing::stress_size(10000, 3000));
  for (std::uint32_t i = 0; i < n; ++i) chain.atoms.push_back({t, {var(i), var(i + 1)}});
  for (std::size_t threads : {1, 15}) {
    ScopedThreadCount count(threads);
    Recording got = run_join(db, chain, 2);
    ASSERT_EQ(got.matches.size(), 1u);
    EXPECT_EQ(got.matches[0], Row(n + 1, 1));
  }
}

}  // namespace free_join_test
}  // namespace sarvik
