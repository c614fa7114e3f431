// The database side of execution states: buffers made on first use,
// pending marks, counters and clones.
#include "sarvik/core-relations/action/execution_state.h"

#include "sarvik/core-relations/database.h"

namespace sarvik {

ExecutionState ExecutionState::clone() const {
  ExecutionState copy;
  copy.db_ = db_;
  copy.stop_ = stop_;
  for (std::size_t i = 0; i < buffers_.slot_count(); ++i) {
    const TableId id = TableId::from_usize(i);
    if (const std::unique_ptr<MutationBuffer>* b = buffers_.get(id)) copy.buffers_.insert(id, (*b)->fresh_handle());
  }
  return copy;
}

MutationBuffer& ExecutionState::buffer(TableId table) {
  if (std::unique_ptr<MutationBuffer>* b = buffers_.get(table)) return **b;
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database cannot stage writes");
  std::unique_ptr<MutationBuffer> made = db_->get_table(table)->new_buffer();
  MutationBuffer& out = *made;
  buffers_.insert(table, std::move(made));
  return out;
}

void ExecutionState::mark_pending(TableId table) {
  NotificationList<TableId>& pending = db_->pending();
  const std::uint64_t stamp = pending.epoch() + 1;
  if (const std::uint64_t* last = marked_.get(table); last != nullptr && *last == stamp) return;
  pending.notify(table);
  marked_.insert(table, stamp);
}

void ExecutionState::stage_insert(TableId table, std::span<const Value> row) {
  buffer(table).stage_insert(row);
  mark_pending(table);
  changed_ = true;
}

void ExecutionState::stage_remove(TableId table, std::span<const Value> key) {
  buffer(table).stage_remove(key);
  mark_pending(table);
  changed_ = true;
}

std::uint64_t ExecutionState::inc_counter(CounterId counter) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no counters");
  return db_->counters().inc(counter);
}

std::uint64_t ExecutionState::read_counter(CounterId counter) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no counters");
  return db_->counters().read(counter);
}

}  // namespace sarvik
