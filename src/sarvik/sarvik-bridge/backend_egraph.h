// BackendEGraph: the rule bridge's e-graph. It owns one database and turns
// the engine's functions (keys to one value, with a default for missing
// keys and a merge for conflicting writes) into its tables; rules are
// written through the rule builder (new_rule), compiled once and run
// semi-naively (run_rules), each run followed by rebuilds until the
// union-find and container values settle.
//
// Every engine instance starts alike: table 0 is the union-find table
// "$uf", table 1 a second, unnamed union-find table (the proof union
// table);
// counters 0, 1 and 2 are the id counter (0), the reason counter (0) and
// the clock (1), so the first timestamp any rule sees is 1.
//
// Used by one thread at a time; the work inside runs and rebuilds goes to
// the worker pool through the database. Failure functions and merge
// callbacks run on workers and touch only their captured data and the
// mutex-guarded failure slot.
//
// Where the methods live: construction, failure functions and panics in
// backend_egraph.cpp; add_table, lookup_id, table_size, for_each and stored_rows in
// backend_functions.cpp; free_rule in backend_rules.cpp; new_rule with the
// rule builder; run_rules, run_rules_impl, rebuild and flush_updates in
// run_rules.cpp.
#pragma once

#include <absl/functional/function_ref.h>
#include <tsl/ordered_map.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/numeric-id/dense_id_map.h"
#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/failure_function.h"
#include "sarvik/sarvik-bridge/function_config.h"
#include "sarvik/sarvik-bridge/function_info.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/proof_spec.h"
#include "sarvik/sarvik-reports/iteration_report.h"
#include "support/result.h"

namespace sarvik_bridge {

class RuleBuilder;  // rule_builder.h
struct RuleInfo;    // rule_query.h

using sarvik::report::IterationReport;

class BackendEGraph {
 public:
  // The default set-up: a new database whose first table is "$uf", no
  // proofs.
  BackendEGraph();
  // Takes over `db`, whose union-find table `uf_table` is already declared,
  // and adds the counters and the second union-find table.
  static BackendEGraph from_database(std::unique_ptr<sarvik::Database> db, TableId uf_table, bool tracing);

  BackendEGraph(BackendEGraph&&) noexcept;
  BackendEGraph& operator=(BackendEGraph&&) noexcept;
  // The snapshot the driver's push keeps: a copy of the database (tables,
  // counters' values, external functions) and of every stored rule, each
  // with its own last run and its steps, sharing only the compiled plan.
  // The copy keeps a share of the same failure slot, as the failure
  // functions its database copied do, so a message recorded through
  // either is seen by both.
  BackendEGraph(const BackendEGraph& other);
  BackendEGraph& operator=(const BackendEGraph& other);
  ~BackendEGraph();

  // ---- Functions

  // Declares a function: its table, with the merge callback resolved from
  // `config.merge`. The id is the number of functions declared before.
  FunctionId add_table(FunctionConfig config);
  // The value of `key`'s live row, or none; never inserts.
  std::optional<Value> lookup_id(FunctionId func, std::span<const Value> key) const;
  // Live rows, stale rows excluded.
  std::size_t table_size(FunctionId func) const;
  // Every live row in table order, in batches of 32 through one pooled row
  // buffer.
  void for_each(FunctionId func, absl::FunctionRef<void(const FunctionRow&)> consumer) const;
  // The same rows, stale ones among them, read in place rather than
  // copied out in batches: for a reader that visits every row of large
  // tables while nothing writes to them.
  StoredRows stored_rows(FunctionId func) const;
  // Faults on a function never declared.
  const FunctionInfo& function_info(FunctionId func) const;
  std::size_t function_count() const { return funcs_.slot_count(); }

  // ---- Rules

  // A builder for a rule named `name`; its id is the last freed one, else
  // the next. The rule is stored when the builder is built.
  RuleBuilder new_rule(std::string_view name, bool seminaive);
  // Drops the rule (query, cached plan and name) and frees its id; an empty
  // slot frees nothing.
  void free_rule(RuleId rule);
  // Runs the rules once at the current timestamp, then rebuilds when
  // something changed. A recorded failure message is a PanicError.
  corvane::Result<IterationReport, BridgeError> run_rules(std::span<const RuleId> rules);
  // One rule-set run of the listed rules stamped `ts`, compiling each on
  // its first run.
  corvane::Result<sarvik::report::RuleSetReport, BridgeError> run_rules_impl(std::span<const RuleId> rules,
                                                                               Timestamp ts,
                                                                               std::uint8_t report_level);
  // Canonicalises containers and function tables against the union-find
  // table, one clock tick per pass, until a pass changes nothing.
  void rebuild();
  // Merges every pending write, ticks the clock and rebuilds; whether a
  // table changed.
  bool flush_updates();

  sarvik::DenseIdMap<RuleId, std::shared_ptr<RuleInfo>>& rules() { return rules_; }
  const sarvik::DenseIdMap<RuleId, std::shared_ptr<RuleInfo>>& rules() const { return rules_; }
  // Last freed at the back.
  std::vector<RuleId>& free_rule_ids() { return free_rule_ids_; }
  const std::vector<RuleId>& free_rule_ids() const { return free_rule_ids_; }

  // ---- External and failure functions

  ExternalFunctionId register_external_func(std::unique_ptr<sarvik::ExternalFunction> func);
  // A new failure function whose message `recipe` makes on first use; every
  // call registers a new one.
  ExternalFunctionId register_failure_func(std::function<std::string()> recipe);
  // The failure function of a ready text, one per distinct text.
  ExternalFunctionId new_panic(std::string message);
  // Empties the failure slot and returns what it held.
  std::optional<std::string> take_panic_message();
  const std::shared_ptr<FailureSlot>& failure_slot() const { return panic_message_; }
  const std::unordered_map<std::string, ExternalFunctionId>& panic_funcs() const { return panic_funcs_; }

  // The union-find table and the clock, for primitives that unite
  // e-classes. Faults while proofs are on.
  std::pair<TableId, CounterId> primitive_counters() const;
  // The merge the container sorts register their types with: two
  // containers that become equal unite their ids. Faults while proofs are
  // on.
  sarvik::ContainerMerge container_merge() const;

  // ---- Proof records (proof_spec.h)

  // Appends a kind of reason; its id is the number of kinds before it, so the base
  // reason, pushed at construction, is 0.
  ReasonSpecId push_reason_spec(std::shared_ptr<const ReasonSpec> spec);
  // The reason table of the kind's arity, declared on the first request.
  TableId reason_table(const ReasonSpec& spec);
  // The term table of every function whose table has as many key columns
  // as `function_table`, declared on the first request.
  TableId term_table(TableId function_table);

  // ---- Parts

  sarvik::Database& database() { return *db_; }
  const sarvik::Database& database() const { return *db_; }
  TableId uf_table() const { return uf_table_; }
  CounterId id_counter() const { return id_counter_; }
  CounterId reason_counter() const { return reason_counter_; }
  CounterId ts_counter() const { return ts_counter_; }
  // The clock's value; past 32 bits the Timestamp overflow fault.
  Timestamp current_timestamp() const;
  // Advances the clock by one.
  void tick() const;
  TableId proof_uf_table() const { return proof_uf_table_; }
  ReasonSpecId base_reason_spec() const { return base_reason_spec_; }
  const std::vector<std::shared_ptr<const ReasonSpec>>& reason_specs() const { return reason_specs_; }
  bool tracing() const { return tracing_; }
  std::uint8_t report_level() const { return report_level_; }
  void set_report_level(std::uint8_t level) { report_level_ = level; }

 private:
  BackendEGraph(std::unique_ptr<sarvik::Database> db, TableId uf_table, bool tracing);

  std::unique_ptr<sarvik::Database> db_;
  // A rule's slot is empty between new_rule and the build, and after
  // free_rule. Held through shared pointers so that this header needs no
  // complete RuleInfo.
  sarvik::DenseIdMap<RuleId, std::shared_ptr<RuleInfo>> rules_;
  std::vector<RuleId> free_rule_ids_;
  sarvik::DenseIdMap<FunctionId, FunctionInfo> funcs_;
  // The functions' tables in function order, for the rebuilds after every
  // run, which had listed them anew each time. Only add_table grows it, and
  // no rebuild declares a function.
  std::vector<TableId> function_tables_;
  std::shared_ptr<FailureSlot> panic_message_;
  // Searched only by text, never iterated into output.
  std::unordered_map<std::string, ExternalFunctionId> panic_funcs_;
  TableId uf_table_;
  CounterId id_counter_;
  CounterId reason_counter_;
  CounterId ts_counter_;
  std::vector<std::shared_ptr<const ReasonSpec>> reason_specs_;
  ReasonSpecId base_reason_spec_;
  TableId proof_uf_table_;
  // Filled on demand by proof recording, in insertion order: by arity, and
  // by key count.
  tsl::ordered_map<std::size_t, TableId> reason_tables_;
  tsl::ordered_map<std::size_t, TableId> term_tables_;
  bool tracing_ = false;
  std::uint8_t report_level_ = 0;
};

}  // namespace sarvik_bridge
