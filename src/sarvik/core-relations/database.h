// Database: the relational store of one engine instance. It owns every
// table (with its spec, name and caches of lazily refreshed indexes), the
// counters, the external functions, the registries of base and container
// values, the dependency graph between tables and the list of tables with
// staged writes. Writes go through ExecutionStates; `merge_all` applies
// them, level by level along the dependency graph, until nothing is
// pending.
//
// While a merge or rebuild works on a table, the table is out of the
// tables map; code that runs meanwhile sees it as absent.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/concurrency/notification_list.h"
#include "sarvik/concurrency/once_cell.h"
#include "sarvik/concurrency/read_optimized_lock.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/value_comparison.h"
#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/containers/container_values.h"
#include "sarvik/core-relations/dependency_graph.h"
#include "sarvik/core-relations/maintained_index.h"
#include "sarvik/core-relations/wrapped_table.h"
#include "sarvik/numeric-id/recycling_id_map.h"

namespace sarvik::report {
struct RuleSetReport;
}

namespace sarvik {

struct RuleSet;

// Merges and rebuilds run on the pool above this many rows in all.
inline constexpr std::size_t kDatabaseParallelThreshold = 10000;

class Counters {
 public:
  Counters() = default;
  // A copy holds each counter's current value.
  Counters(const Counters& other);
  Counters& operator=(const Counters&) = delete;

  CounterId add();
  // A counter that only the driver moves, between runs of rule sets (the
  // timestamp): within a run it reads the same in every batch, whatever
  // the run's functions do, so reading it ties no batch to the serial
  // order. Drawing from it through an execution state is an internal
  // error.
  CounterId add_steady();
  bool steady(CounterId id) const { return id.index() < steady_.size() && steady_[id.index()]; }
  // Adds 1 and returns the value before.
  std::uint64_t inc(CounterId id) const { return cell(id).fetch_add(1, std::memory_order_seq_cst); }
  // inc for a caller that holds the database alone: no other thread reads
  // or draws meanwhile, so the draw need not be one atomic step. A list of
  // facts draws an id per row it makes, and each locked add had held back
  // the loads of the next row's lookup.
  std::uint64_t inc_alone(CounterId id) const { return inc_alone_at(cell(id)); }
  // The counter itself, for a caller beside which no thread draws and
  // which draws from it many times: found once, each draw is inc_alone_at.
  std::atomic<std::uint64_t>& alone_cell(CounterId id) const { return cell(id); }
  static std::uint64_t inc_alone_at(std::atomic<std::uint64_t>& c) {
    const std::uint64_t before = c.load(std::memory_order_relaxed);
    c.store(before + 1, std::memory_order_relaxed);
    return before;
  }
  std::uint64_t read(CounterId id) const { return cell(id).load(std::memory_order_seq_cst); }
  // Adds n and returns the value before: n values drawn at once.
  std::uint64_t advance(CounterId id, std::uint64_t n) const { return cell(id).fetch_add(n, std::memory_order_seq_cst); }
  std::size_t size() const { return cells_.size(); }
  // Sets a counter's value, for tests that need one near the id limit.
  void set_for_testing(CounterId id, std::uint64_t value) const { cell(id).store(value, std::memory_order_seq_cst); }

 private:
  std::atomic<std::uint64_t>& cell(CounterId id) const;
  std::vector<std::unique_ptr<std::atomic<std::uint64_t>>> cells_;
  std::vector<bool> steady_;
};

class ExternalFunction {
 public:
  virtual ~ExternalFunction() = default;
  virtual std::unique_ptr<ExternalFunction> clone() const = 0;
  // Whether copies of a database may share this function rather than each
  // clone it: true of one that keeps nothing of its own between calls. A
  // database is copied at every saved state, and cloning the primitives of
  // a large universe was most of what copying its functions cost.
  virtual bool shareable() const { return false; }
  // Whether invoke may read or make a table's rows through the state: a
  // caller that keeps some of the rows it made to itself (ground facts)
  // makes them all findable when one of its calls may look.
  virtual bool reads_rows() const { return true; }
  virtual std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) = 0;
  // A function that answers every call with the same value and keeps its
  // arguments (a scheduled rule's match collector) may take a batch's live
  // rows at once: `rows` holds their arguments one row after another, in
  // row order, as calls of invoke would have passed them. It returns that
  // value, or nothing to be called row by row. A collector had taken a
  // lock and a call per match, a tenth of a small scheduled run.
  virtual std::optional<Value> invoke_rows(ExecutionState&, std::span<const Value> /*rows*/, std::size_t /*arity*/) {
    return std::nullopt;
  }
  // Whether invoke_rows may answer, so that a batch gathers its rows.
  virtual bool takes_rows() const { return false; }
  // Whether a call of two equal arguments answers nothing, with no other
  // effect: a join may then leave out the matches that would call it so
  // (see free_join/distinct_rows.h).
  virtual bool fails_on_equal_arguments() const { return false; }
  // The comparison that invoke computes on exactly two arguments, with no
  // effect, when it is one: a batch then evaluates it in its own loop. The
  // orderings of the term encoding's rules had cost two virtual calls a
  // row. A call of another arity still goes through invoke.
  virtual std::optional<ValueComparison> comparison() const { return std::nullopt; }
  // Whether invoke answers by its arguments alone and has no effect: it
  // reads no table or base value, makes none and never stops the run, so
  // that a batch may call it on any thread, in any order (see
  // free_join/ordered_actions.h).
  virtual bool pure() const { return false; }
};

// A maintained index behind a once-cell: the first reader after a merge
// refreshes it, the others wait for that refresh.
template <class Index>
class CachedIndex {
 public:
  explicit CachedIndex(std::vector<ColumnId> cols) : index_(std::move(cols)) {}
  CachedIndex(const CachedIndex& other) : index_(other.index_) {}

  const Index& get(const WrappedTable& table) {
    cell_.get_or_init([&] {
      index_.refresh(table);
      return true;
    });
    return index_.index();
  }
  // Marks the index for a refresh on its next use. Only while nobody reads
  // it.
  void reset() { cell_.reset(); }
  const MaintainedIndex<Index>& maintained() const { return index_; }

 private:
  OnceCell<bool> cell_;
  MaintainedIndex<Index> index_;
};

using CachedValueIndex = CachedIndex<ValueIndex>;
using CachedKeyIndex = CachedIndex<KeyTupleIndex>;

struct TableInfo {
  using ValueCache = std::vector<std::pair<ColumnId, std::shared_ptr<CachedValueIndex>>>;
  using KeyCache = std::vector<std::pair<std::vector<ColumnId>, std::shared_ptr<CachedKeyIndex>>>;

  TableInfo(WrappedTable table, std::optional<std::string> name);
  // Copies the table and every cached index, each first brought up to date.
  TableInfo(const TableInfo& other);
  // The same copy, whose table may leave out the writes staged into
  // other's (WrappedTable::copy_without_staged_writes): for a caller that
  // takes them over at once.
  struct WithoutStagedWrites {};
  TableInfo(const TableInfo& other, WithoutStagedWrites);
  TableInfo(TableInfo&&) noexcept = default;
  TableInfo& operator=(TableInfo&&) noexcept = default;

  // The cached index over one column, or over a list of columns, made empty
  // on first request. Pass it (`get`) before reading it.
  std::shared_ptr<CachedValueIndex> value_index(ColumnId col);
  std::shared_ptr<CachedKeyIndex> key_index(std::span<const ColumnId> cols);
  // Whether value_index(col) was asked for already, so that reading it
  // costs at most its refresh, never a first build.
  bool has_value_index(ColumnId col) const;
  // Marks every cached index for refresh; faults when one is still held
  // outside the cache.
  void reset_indexes();

  // Lists `id` in `reads` at each index handed out, so that the next
  // merge_all checks this table's indexes even when it did not merge.
  void list_index_reads(TableId id, std::shared_ptr<NotificationList<TableId>> reads);

  TableSpec spec;
  WrappedTable table;
  std::shared_ptr<const std::string> name;
  TableId id;
  std::shared_ptr<NotificationList<TableId>> index_reads;
  std::unique_ptr<ReadOptimizedLock<KeyCache>> key_cache;
  std::unique_ptr<ReadOptimizedLock<ValueCache>> value_cache;

 private:
  // The copy of everything but the table, which the caller copied.
  TableInfo(const TableInfo& other, WrappedTable copied);
};

// A query atom's constraints: those reflected in `subset` and those still
// to test row by row.
struct AtomConstraints {
  std::vector<ScanConstraint> fast;
  std::vector<ScanConstraint> slow;
  Subset subset;
};

class Database {
 public:
  Database();
  // The snapshot copy: tables, counters' values, external functions,
  // registries and graph; the pending-tables list is shared. Tables with
  // no staged writes are shared with `other` until either database merges
  // or rebuilds them, so that saving an instance and restoring it costs
  // the tables the saved-from state changed, not every declared one.
  Database(const Database& other);
  Database& operator=(const Database&) = delete;
  ~Database();

  // Declares a table of either kind; the id is the number of tables
  // declared before.
  TableId add_table(std::unique_ptr<Table> table, std::optional<std::string> name,
                    std::span<const TableId> dependencies, std::span<const TableId> write_targets);
  // Faults with "must access a table that has been declared in this
  // database".
  WrappedTable& get_table(TableId id) { return get_table_info(id).table; }
  const WrappedTable& get_table(TableId id) const { return get_table_info(id).table; }
  TableInfo& get_table_info(TableId id);
  const TableInfo& get_table_info(TableId id) const;
  // Whether the table is declared and in the map (not taken by a merge).
  bool has_table(TableId id) const { return find_table(id) != nullptr; }
  std::size_t table_count() const { return tables_.slot_count(); }

  // Live rows, or the live rows satisfying `c`.
  std::size_t estimate_size(TableId id, std::optional<ScanConstraint> c) const;
  AtomConstraints constrained_subset(TableId id, std::vector<ScanConstraint> constraints);

  CounterId add_counter() { return counters_.add(); }
  CounterId add_steady_counter() { return counters_.add_steady(); }
  const Counters& counters() const { return counters_; }

  ExternalFunctionId add_external_function(std::unique_ptr<ExternalFunction> f);
  void free_external_function(ExternalFunctionId id);
  ExternalFunction& external_function(ExternalFunctionId id);

  // Applies every staged write, pass after pass, until nothing is pending;
  // whether anything changed.
  bool merge_all();
  // Finds every match of every rule against the current tables, runs the
  // rules' programs over them in batches, then merges what they staged.
  // `report_level` above 0 adds each rule's plan to its report.
  report::RuleSetReport run_rule_set(const RuleSet& rules, std::uint8_t report_level);
  // One table's merge, as merge_all's one-at-a-time step.
  bool merge_table(TableId id);
  // Rebuilds the listed tables against the union-find table `uf`, then
  // merges all.
  bool apply_rebuild(TableId uf, std::span<const TableId> tables, Value next_ts);
  bool rebuild_containers(TableId uf);

  BaseValues& base_values() { return base_values_; }
  const BaseValues& base_values() const { return base_values_; }
  ContainerValues& container_values() { return container_values_; }
  const DependencyGraph& dependency_graph() const { return graph_; }
  NotificationList<TableId>& pending() { return *pending_; }
  std::size_t total_size_estimate() const { return size_estimate_; }

 private:
  bool parallel_mode() const;
  bool merge_levels(const TableSet& merge_set);
  // The one-at-a-time merges of `drained` (in TableId order), the tables
  // that may merge beside the others (see sealable_in) on the pool while
  // the calling thread merges the rest.
  bool merge_in_order(std::span<const TableId> drained);
  // Whether `t`, one of `tables`, can seal its queued writes and merge
  // beside the others: no table before it among them stages into it (in
  // order, their writes would reach its merge) and none is at a higher
  // level (a merge that might read it).
  bool sealable_in(TableId t, std::span<const TableId> tables) const;
  // Whether the tables of one level (in TableId order) can merge side by
  // side: every write one stages into another of the level goes to an
  // earlier table that merges alone.
  bool level_merges_side_by_side(std::span<const TableId> level) const;
  // Buffers for the tables `t`'s merge may stage into, made while they are
  // all in the map.
  BufferMap write_buffers(TableId t) const;
  TableInfo* find_table(TableId id) {
    std::shared_ptr<TableInfo>* slot = tables_.get(id);
    return slot == nullptr ? nullptr : slot->get();
  }
  const TableInfo* find_table(TableId id) const {
    const std::shared_ptr<TableInfo>* slot = tables_.get(id);
    return slot == nullptr ? nullptr : slot->get();
  }
  // Takes the table out of the map for writing, as this database's own:
  // a table still shared with a copy is copied first, and the copy takes
  // over the writes staged into it (a saved copy stages nothing).
  std::shared_ptr<TableInfo> take_table(TableId id);
  void put_table(TableId id, std::shared_ptr<TableInfo> info);
  // Notes that the table may have changed since the last merge_all, which
  // then resets its indexes and counts its rows anew.
  void mark_touched(TableId id);

  // Declared first, so dropped after every member: the storage those
  // return to the dropping thread's pools on the way out, and what the
  // database's work left there, is freed (beyond a small database's
  // share) rather than kept for the life of the thread. A program's tables
  // came back whole, and a later database in the process started with the
  // last one's size resident. Only the calling thread's set: another
  // database may be running on the others.
  struct CallerPoolsTrim {
    CallerPoolsTrim() = default;
    CallerPoolsTrim(const CallerPoolsTrim&) {}
    CallerPoolsTrim& operator=(const CallerPoolsTrim&) = delete;
    ~CallerPoolsTrim();
  };
  CallerPoolsTrim trim_pools_;
  DenseIdMap<TableId, std::shared_ptr<TableInfo>> tables_;
  Counters counters_;
  RecyclingIdMap<ExternalFunctionId, std::shared_ptr<ExternalFunction>> external_functions_;
  ContainerValues container_values_;
  DependencyGraph graph_;
  BaseValues base_values_;
  std::shared_ptr<NotificationList<TableId>> pending_;
  std::size_t size_estimate_ = 0;
  // Rows and indexes change only in a table taken out of the map (or just
  // declared), so merge_all resets and counts those alone: a small run
  // merges a handful of tables per pass, and a pass over every declared
  // one was most of its fixed cost. `counted_` holds each table's rows as
  // of the last merge_all, summed in `size_estimate_`.
  // Tables whose cached indexes were handed out since the last merge_all,
  // shared with copies as the pending list is.
  std::shared_ptr<NotificationList<TableId>> index_reads_;
  std::vector<TableId> touched_;
  std::vector<char> is_touched_;
  std::vector<std::size_t> counted_;
};

}  // namespace sarvik
