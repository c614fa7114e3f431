// ExecutionState: the handle through which merges, rebuilds and actions
// read the database and stage writes. Each table it writes gets a mutation
// buffer on first use; every staged write marks the table pending in the
// database. Destroying the state flushes its buffers. Each parallel task
// works on its own clone; a state and its clones share one stop flag.
//
// A state made without a database (single-table tests and benchmarks) has
// no tables to stage into.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/table.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

class Database;
class Bindings;
class Mask;
struct Instr;

using BufferMap = DenseIdMap<TableId, std::unique_ptr<MutationBuffer>>;

class ExecutionState {
 public:
  ExecutionState() : stop_(std::make_shared<std::atomic<bool>>(false)) {}
  // A fresh state over `db`: no buffers, a new stop flag.
  explicit ExecutionState(Database& db) : ExecutionState() { db_ = &db; }
  // A fresh state whose buffers are given (a level merge makes them before
  // its tables leave the database).
  ExecutionState(Database& db, BufferMap buffers) : ExecutionState(db) { buffers_ = std::move(buffers); }
  ExecutionState(const ExecutionState&) = delete;
  ExecutionState& operator=(const ExecutionState&) = delete;
  ExecutionState(ExecutionState&&) noexcept = default;
  ExecutionState& operator=(ExecutionState&&) noexcept = default;
  ~ExecutionState() = default;

  // A state for another task: a fresh handle for each buffer, in TableId
  // order, the same database and stop flag, the changed flag clear.
  ExecutionState clone() const;

  // Stages through the table's buffer (made on first use; the table must be
  // declared and in the database) and marks the table pending.
  void stage_insert(TableId table, std::span<const Value> row);
  void stage_remove(TableId table, std::span<const Value> key);

  std::uint64_t inc_counter(CounterId counter) const;
  std::uint64_t read_counter(CounterId counter) const;

  void trigger_early_stop() noexcept { stop_->store(true, std::memory_order_relaxed); }
  bool should_stop() const noexcept { return stop_->load(std::memory_order_relaxed); }

  bool changed() const { return changed_; }

  // Runs one action instruction over the live rows of the batch, killing
  // the rows it rejects and binding its output variable.
  void run_instr(const Instr& instr, Mask& mask, Bindings& bindings);

  Database* database() const { return db_; }

 private:
  MutationBuffer& buffer(TableId table);
  // Marks the table pending unless this state did so since the last drain:
  // a mark per staged row would make every task of a parallel run contend
  // on the list.
  void mark_pending(TableId table);

  BufferMap buffers_;
  // Per table, 1 + the pending list's epoch when this state last marked it.
  DenseIdMap<TableId, std::uint64_t> marked_;
  Database* db_ = nullptr;
  std::shared_ptr<std::atomic<bool>> stop_;
  bool changed_ = false;
};

}  // namespace sarvik
