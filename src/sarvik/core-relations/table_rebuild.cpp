// Rebuilding a sorted-writes table against the union-find table: in full,
// or, for a large table with few displaced ids, only the rows the rebuild
// index lists under the ids displaced since the last rebuild.
//
// The parallel forms stage from pool tasks, whose buffers flush under their
// chunk keys; the merge applies them in key order, which is the order the
// sequential forms stage in. Both forms report a change by the same rule,
// so a rebuild loop runs the same passes at any thread count.
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"

namespace sarvik {

namespace table_rebuild_detail {

// A table of at most this many rows is always rebuilt in full, and the
// parallel forms start above it.
constexpr std::size_t kRebuildSmall = 10000;
constexpr std::size_t kRebuildChunk = 2048;

}  // namespace table_rebuild_detail

using table_rebuild_detail::kRebuildChunk;
using table_rebuild_detail::kRebuildSmall;

bool rebuild_incrementally(std::size_t rows, std::size_t displaced, std::size_t threads) {
  const unsigned shift = displaced > kRebuildSmall && threads >= 2 ? 13 : 3;
  return rows > kRebuildSmall && rows >= (displaced << shift);
}

bool SortedWritesTable::restage(const IdTaggedRowBuffer& scratch, Value next_ts, MutationBuffer& buf) const {
  bool staged = false;
  absl::InlinedVector<Value, 8> row;
  // At most one removal and one insert per scratch row.
  buf.reserve(scratch.size(), scratch.size());
  scratch.for_each([&](std::span<const Value> values, RowId source) {
    if (values[0] == kStale) return;
    std::span<const Value> old = data_.get_row(source);
    if (old[0] != kStale) buf.stage_remove(old.first(n_keys_));
    row.assign(values.begin(), values.end());
    if (sort_by_) row[sort_by_->index()] = next_ts;
    buf.stage_insert(row);
    staged = true;
  });
  return staged;
}

bool SortedWritesTable::apply_rebuild(TableId uf_id, const WrappedTable& uf, Value next_ts, ExecutionState& state) {
  // A table without rows has nothing to canonicalise and records nothing:
  // its first rows are passed over in full, whatever was displaced before.
  if (rebuild_columns_.empty() || data_.empty()) return false;
  std::unique_ptr<Rebuilder> rebuilder = uf->rebuilder(rebuild_columns_);
  if (!rebuilder) return false;
  if (!rebuilder->hint_column()) return rebuild_full(*rebuilder, next_ts, state);

  Subset updates = recent_updates(seen_versions_, uf_id, uf);
  const std::size_t u = updates.size();
  const std::size_t n = RowId::from_usize(data_.size()).index();
  if (!rebuild_incrementally(n, u, thread_count())) {
    // With no id displaced since the last full pass, the rows it saw are
    // still canonical (those it restaged have gone stale since): only the
    // rows added after it can hold an id that is not. A program of many
    // small commands rebuilds after each one, and a pass over every row
    // made each command cost the size of the tables.
    const TableVersion* rebuilt = fully_rebuilt_.get(uf_id);
    const std::size_t from = u == 0 && rebuilt && rebuilt->major == major_ ? rebuilt->minor.index() : 0;
    fully_rebuilt_.insert(uf_id, version());
    return rebuild_full(*rebuilder, next_ts, state, from);
  }
  // The incremental form visits only the rows listed under the displaced
  // ids, so the next full pass starts from the first row again.
  fully_rebuilt_.take(uf_id);
  return rebuild_incremental(*rebuilder, uf, updates.as_view(), next_ts, state);
}

bool SortedWritesTable::rebuild_is_noop(TableId uf_id, const WrappedTable& uf) const {
  if (rebuild_columns_.empty() || data_.empty()) return true;
  const Table::RebuilderKind kind = uf->rebuilder_kind();
  if (kind == Table::RebuilderKind::kNone) return true;
  if (kind == Table::RebuilderKind::kWithoutHint) return false;
  // apply_rebuild with the union-find table as it last saw it: no id
  // displaced since, so no row to visit, and records left as they are.
  const TableVersion* seen = seen_versions_.get(uf_id);
  if (seen == nullptr || *seen != uf->version()) return false;
  const TableVersion* rebuilt = fully_rebuilt_.get(uf_id);
  if (rebuild_incrementally(data_.size(), 0, thread_count())) return rebuilt == nullptr;
  return rebuilt != nullptr && *rebuilt == version();
}

bool SortedWritesTable::rebuild_incremental(const Rebuilder& rebuilder, const WrappedTable& uf, SubsetView updates,
                                            Value next_ts, ExecutionState& state, IncrementalForm form) {
  // No id displaced since the last rebuild: no listed row can change, and
  // the index catches up with the rows added meanwhile when ids next are.
  // Refreshing it here cost every iteration of a growing table its new rows.
  if (updates.empty()) return false;
  SortedWritesWrapper wrapper;
  if (!rebuild_index_) rebuild_index_ = std::make_unique<MaintainedRebuildIndex>(rebuild_columns_);
  rebuild_index_->refresh(*this, wrapper);
  const RebuildIndex& index = rebuild_index_->index();

  IdTaggedRowBuffer ids(1);
  const ColumnId hint = *rebuilder.hint_column();
  if (uf.scan_project(updates, {&hint, 1}, 0, std::numeric_limits<std::size_t>::max(), {}, ids)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  // An update whose id the index lists reports a change, even when all its
  // rows have gone stale since they were indexed.
  const bool sequential = form == IncrementalForm::kBySize ? ids.size() <= kRebuildSmall || thread_count() < 2
                                                           : form == IncrementalForm::kSequential;
  if (sequential) {
    bool changed = false;
    IdTaggedRowBuffer scratch(n_columns_);
    ids.for_each([&](std::span<const Value> id, RowId) {
      std::optional<SubsetView> rows = index.get(id[0]);
      if (!rows) return;
      rebuilder.rebuild_subset(*this, wrapper, *rows, scratch, state);
      if (!rows->empty()) changed = true;
    });
    if (!scratch.empty()) {
      std::unique_ptr<MutationBuffer> buf = new_buffer();
      restage(scratch, next_ts, *buf);
    }
    return changed;
  }
  std::atomic<bool> changed{false};
  parallel_for(ids.size(), [&](std::size_t begin, std::size_t end) {
    ExecutionState task_state = state.clone();
    std::unique_ptr<MutationBuffer> buf = new_buffer();
    for (std::size_t i = begin; i < end; ++i) {
      std::optional<SubsetView> rows = index.get(ids.get_row(RowId::from_usize(i)).first[0]);
      if (!rows) continue;
      IdTaggedRowBuffer scratch(n_columns_);
      rebuilder.rebuild_subset(*this, wrapper, *rows, scratch, task_state);
      restage(scratch, next_ts, *buf);
      if (!rows->empty()) changed.store(true, std::memory_order_relaxed);
    }
  });
  return changed.load();
}

bool SortedWritesTable::rebuild_full(const Rebuilder& rebuilder, Value next_ts, ExecutionState& state,
                                     std::size_t from) {
  const std::size_t n = RowId::from_usize(data_.size()).index();
  if (from >= n) return false;
  // Chunks are counted from `from`, so a pass over the newest rows splits
  // them as a pass over a table of only those rows would.
  const std::size_t rows = n - from;
  const std::size_t chunks = (rows + kRebuildChunk - 1) / kRebuildChunk;
  auto chunk_start = [&](std::size_t k) { return from + k * kRebuildChunk; };
  auto chunk_end = [&](std::size_t k) { return std::min(n, from + (k + 1) * kRebuildChunk); };
  if (rows > kRebuildSmall && thread_count() >= 2) {
    std::atomic<bool> changed{false};
    parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
      ExecutionState task_state = state.clone();
      std::unique_ptr<MutationBuffer> buf = new_buffer();
      IdTaggedRowBuffer scratch(n_columns_);
      for (std::size_t k = begin; k < end; ++k) {
        rebuilder.rebuild_rows(data_, chunk_start(k), chunk_end(k), scratch, task_state);
        if (restage(scratch, next_ts, *buf)) changed.store(true, std::memory_order_relaxed);
        scratch.clear();
      }
    });
    return changed.load();
  }
  IdTaggedRowBuffer scratch(n_columns_);
  for (std::size_t k = 0; k < chunks; ++k) rebuilder.rebuild_rows(data_, chunk_start(k), chunk_end(k), scratch, state);
  if (scratch.empty()) return false;
  std::unique_ptr<MutationBuffer> buf = new_buffer();
  return restage(scratch, next_ts, *buf);
}

}  // namespace sarvik
