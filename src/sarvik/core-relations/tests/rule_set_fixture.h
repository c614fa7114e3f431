// Rule-set fixtures for the rule-set tests: relations loaded from rows,
// seeded edge lists, rules written as atoms over numbered variables with a
// program, and an external function that records its calls.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/query_builder.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/tests/table_rows.h"
#include "sarvik/sarvik-reports/rule_set_report.h"

namespace sarvik {
namespace rule_set_test {

using Row = std::vector<std::uint32_t>;

inline QueryEntry var(Variable v) { return QueryEntry::var(v); }
inline QueryEntry cst(std::uint32_t v) { return QueryEntry::constant(Value(v)); }

// Records each call's arguments and answers its first one; the call
// numbered `stop_at` (from 1) sets the run's stop flag.
struct Recorder : ExternalFunction {
  Recorder(std::shared_ptr<std::vector<Row>> calls, std::size_t stop_at) : calls(std::move(calls)), stop_at(stop_at) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Recorder>(calls, stop_at); }
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) override {
    calls->push_back({});
    for (Value v : args) calls->back().push_back(v.raw());
    if (calls->size() == stop_at) state.trigger_early_stop();
    return args.empty() ? Value(0) : args[0];
  }
  std::shared_ptr<std::vector<Row>> calls;
  std::size_t stop_at;
};

// A function of one key column to one value, merged by nothing: the id a
// lookup-or-insert draws for each key.
inline TableId add_id_table(Database& db) {
  return db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                      std::nullopt, {}, {});
}

using table_rows::add_relation;
using table_rows::load;
using table_rows::rows_of;

// Distinct seeded pairs over `nodes` values.
inline std::vector<Row> seeded_pairs(std::size_t n, std::uint32_t nodes, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::set<Row> out;
  while (out.size() < n) out.insert({static_cast<std::uint32_t>(gen() % nodes), static_cast<std::uint32_t>(gen() % nodes)});
  return {out.begin(), out.end()};
}

// A table no rule reads, of `rows` seeded pairs: it raises the size
// estimate, so that 10,001 rows or more send a run with two or more
// threads into the parallel branch.
inline void add_side_table(Database& db, std::size_t rows, std::uint32_t seed) {
  load(db, add_relation(db, 2), seeded_pairs(rows, 1000, seed));
}

// One atom per (table, argument list); arguments below 100 are variables
// by number, the others the constant (argument - 100).
struct AtomSpec {
  TableId table;
  std::vector<std::uint32_t> args;
};

// Adds a rule named `name` over the atoms, with the program `emit` writes
// given the query's variables, planned with `strategy`.
inline void add_rule(RuleSetBuilder& rules, const std::string& name, const std::vector<AtomSpec>& atoms,
              const std::function<void(RuleBuilder&, const std::vector<Variable>&)>& emit,
              std::uint8_t strategy = 2) {
  QueryBuilder qb = rules.new_rule();
  qb.set_strategy(strategy);
  std::vector<Variable> vars;
  for (const AtomSpec& a : atoms) {
    std::vector<QueryEntry> entries;
    for (std::uint32_t x : a.args) {
      if (x >= 100) {
        entries.push_back(cst(x - 100));
        continue;
      }
      while (vars.size() <= x) vars.push_back(qb.new_var());
      entries.push_back(var(vars[x]));
    }
    qb.add_atom(a.table, entries, {}).value();
  }
  RuleBuilder rb = std::move(qb).build();
  emit(rb, vars);
  std::move(rb).build_with_description(name);
}

inline void no_program(RuleBuilder&, const std::vector<Variable>&) {}

// Inserts the listed variables as a row of `out`.
inline auto insert_into(TableId out, std::vector<std::size_t> cols) {
  return [out, cols](RuleBuilder& rb, const std::vector<Variable>& vars) {
    std::vector<QueryEntry> row;
    for (std::size_t c : cols) row.push_back(var(vars[c]));
    rb.insert(out, row).value();
  };
}

inline std::vector<std::uint64_t> counts_of(const report::RuleSetReport& r, const std::string& name) {
  std::vector<std::uint64_t> out;
  for (const report::RuleReport& rr : r.rule_reports.at(name)) out.push_back(rr.num_matches);
  return out;
}

}  // namespace rule_set_test
}  // namespace sarvik
