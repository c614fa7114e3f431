// BackendEGraph: construction, external and failure functions.
#include "sarvik/sarvik-bridge/backend_egraph.h"

#include "sarvik/core-relations/containers/container_primitives.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

// Sets up the e-graph around one database, then registers failure functions, proof records and
// tables in it and hands out their ids. Each way of building one from a database ends in the
// private constructor, which adds the counters, the base reason and the proof union table in a
// fixed order, so that engines start with equal ids. Failure functions share a mutex-guarded slot
// with the e-graph: a run fills it and take_panic_message empties it. The reason and term tables
// are made on demand and cached by column count, so functions or reasons of one shape share a
// table.
BackendEGraph::BackendEGraph() : BackendEGraph([] {
  auto db = std::make_unique<sarvik::Database>();
  // Has to come before from_database, which adds the proof union table: the order of the two calls
  // decides which table gets id 0.
  const TableId uf = db->add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  return from_database(std::move(db), uf, false);
}()) {}

BackendEGraph BackendEGraph::from_database(std::unique_ptr<sarvik::Database> db, TableId uf_table, bool tracing) {
  return BackendEGraph(std::move(db), uf_table, tracing);
}

BackendEGraph::BackendEGraph(std::unique_ptr<sarvik::Database> db, TableId uf_table, bool tracing)
    : panic_message_(std::make_shared<FailureSlot>()), uf_table_(uf_table), tracing_(tracing) {
  // The order of these three calls fixes the counter ids, so a new counter belongs after them.
  id_counter_ = db->add_counter();
  reason_counter_ = db->add_counter();
  ts_counter_ = db->add_steady_counter();
  // The first timestamp any rule sees is 1.
  db->counters().inc(ts_counter_);
  // The list is still empty, so this entry lands at index 0, the id set on the next line; the
  // first push_reason_spec call then returns 1.
  reason_specs_.push_back(std::make_shared<const ReasonSpec>());
  base_reason_spec_ = ReasonSpecId(0);
  proof_uf_table_ = db->add_table(std::make_unique<sarvik::DisplacedTable>(), std::nullopt, {}, {});
  // Until this move db_ is null and the set-up works on the parameter, so no method that reads db_
  // may be called earlier in this body.
  db_ = std::move(db);
}

BackendEGraph::BackendEGraph(BackendEGraph&&) noexcept = default;
BackendEGraph& BackendEGraph::operator=(BackendEGraph&&) noexcept = default;

// The table, counter and function ids are copied as plain numbers and stay valid because they
// index the copied database. Reason specs are shared, which is fine as they are const.
BackendEGraph::BackendEGraph(const BackendEGraph& other)
    : db_(std::make_unique<sarvik::Database>(*other.db_)),
      rules_(other.rules_),
      free_rule_ids_(other.free_rule_ids_),
      funcs_(other.funcs_),
      function_tables_(other.function_tables_),
      panic_message_(other.panic_message_),
      panic_funcs_(other.panic_funcs_),
      uf_table_(other.uf_table_),
      id_counter_(other.id_counter_),
      reason_counter_(other.reason_counter_),
      ts_counter_(other.ts_counter_),
      reason_specs_(other.reason_specs_),
      base_reason_spec_(other.base_reason_spec_),
      proof_uf_table_(other.proof_uf_table_),
      reason_tables_(other.reason_tables_),
      term_tables_(other.term_tables_),
      tracing_(other.tracing_),
      report_level_(other.report_level_) {
  // Each run advances a rule's last run and may fill in its plan, so the
  // copy's rules are its own; the query and the compiled plan inside stay
  // shared.
  for (auto [id, info] : rules_) {
    // A null slot, freed or not yet built, has nothing to copy and stays null.
    if (info != nullptr) info = std::make_shared<RuleInfo>(*info);
  }
}

BackendEGraph& BackendEGraph::operator=(const BackendEGraph& other) {
  // The copy is finished before the move assignment touches this object, so a copy that throws
  // leaves the target as it was.
  if (this != &other) *this = BackendEGraph(other);
  return *this;
}
BackendEGraph::~BackendEGraph() = default;

ExternalFunctionId BackendEGraph::register_external_func(std::unique_ptr<sarvik::ExternalFunction> func) {
  return db_->add_external_function(std::move(func));
}

ExternalFunctionId BackendEGraph::register_failure_func(std::function<std::string()> recipe) {
  return register_external_func(
      std::make_unique<FailureFunction>(std::make_shared<MessageCell>(std::move(recipe)), panic_message_));
}

ExternalFunctionId BackendEGraph::new_panic(std::string message) {
  auto it = panic_funcs_.find(message);
  if (it != panic_funcs_.end()) return it->second;
  // The text is copied into the cell, not moved, because it is still needed below as the map key.
  const ExternalFunctionId id =
      register_external_func(std::make_unique<FailureFunction>(std::make_shared<MessageCell>(message), panic_message_));
  panic_funcs_.emplace(std::move(message), id);
  return id;
}

std::optional<std::string> BackendEGraph::take_panic_message() {
  std::lock_guard<std::mutex> lock(panic_message_->mutex);
  // Moving out of an optional leaves it engaged with a moved-from string. Without the reset below,
  // FailureFunction::invoke would find the slot full and drop the next run's message.
  std::optional<std::string> out = std::move(panic_message_->message);
  panic_message_->message.reset();
  return out;
}

std::pair<TableId, CounterId> BackendEGraph::primitive_counters() const {
  if (tracing_) {  // proofs
    throw corvane::InternalError("proofs not supported yet");
  }
  return {uf_table_, ts_counter_};
}

sarvik::ContainerMerge BackendEGraph::container_merge() const {
  // The pair holds the table first and the clock second, while sarvik::container_merge takes them
  // the other way round.
  const auto [uf, ts] = primitive_counters();
  return sarvik::container_merge(ts, uf);
}

Timestamp BackendEGraph::current_timestamp() const {
  return Timestamp::from_usize(db_->counters().read(ts_counter_));
}

// Can be const because the counter lives in the database behind db_, and constness does not pass
// through the pointer.
void BackendEGraph::tick() const { db_->counters().inc(ts_counter_); }

ReasonSpecId BackendEGraph::push_reason_spec(std::shared_ptr<const ReasonSpec> spec) {
  // Taken before the push, so the id equals the index the spec is about to get.
  const ReasonSpecId id = ReasonSpecId::from_usize(reason_specs_.size());
  reason_specs_.push_back(std::move(spec));
  return id;
}

TableId BackendEGraph::reason_table(const ReasonSpec& spec) {
  const std::size_t arity = spec.arity();
  // Only the arity matters here: two different specs of arity 3 get the same table.
  const auto found = reason_tables_.find(arity);
  if (found != reason_tables_.end()) return found->second;
  const TableId table = db_->add_table(make_reason_table(arity), std::nullopt, {}, {});
  reason_tables_.insert({arity, table});
  return table;
}

TableId BackendEGraph::term_table(TableId function_table) {
  const std::size_t keys = db_->get_table(function_table)->spec().n_keys;
  const auto found = term_tables_.find(keys);
  if (found != term_tables_.end()) return found->second;
  // Tells the database that merging into a term table also writes the proof union table.
  const TableId writes[1] = {proof_uf_table_};
  const TableId table = db_->add_table(make_term_table(keys, proof_uf_table_, ts_counter_), std::nullopt, {}, writes);
  term_tables_.insert({keys, table});
  return table;
}

const FunctionInfo& BackendEGraph::function_info(FunctionId func) const {
  const FunctionInfo* info = funcs_.get(func);
  if (info == nullptr) throw corvane::InternalError(fmt::format("no function {} is declared", func));
  return *info;
}

}  // namespace sarvik_bridge
