// DisplacedTable: the union-find table. It keeps a union-find over ids and,
// as its rows, the ids that stopped being their own representative, each
// with the timestamp of that union: row r is (displaced id, its current
// representative, timestamp). Column 1 is read from the union-find, so it
// follows later unions without a write. Unions are staged as rows
// (a, b, timestamp) and applied by `merge`, batch by batch in task-key
// order; rows are never removed.
//
// A backend that records proofs unites terms for a reason, so its table is
// made by `with_reasons`: unions are staged as (a, b, timestamp, reason)
// and row r is (displaced id, representative, timestamp, reason), the
// reason being that of the union that displaced the id. A union within one
// class changes nothing and keeps no reason.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/concurrency/fifo_queue.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/displaced_row_index.h"
#include "sarvik/core-relations/grow_on_pool.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/table.h"
#include "sarvik/union-find/remapped_array.h"
#include "sarvik/union-find/union_find.h"

namespace sarvik {

struct DisplacedBatch {
  TaskKey key;
  std::optional<RowBuffer> rows;
};

using DisplacedQueue = FifoQueue<DisplacedBatch>;

// The rows carrying one timestamp, or where it would be inserted.
struct TimestampSearch {
  bool found;
  RowRange range;
  RowId position;
};

// What finding the roots of a merge's staged pairs saw: the largest id the
// pairs name, how many pairs have two roots, and, when every staged row
// has the table's arity, those pairs' rows chunk by chunk in staging order
// (arity values each), so that the serial pass reads no pair already
// joined, and for each chunk whether its rows' timestamps never fall (1)
// or do somewhere (0), seen as they were copied out.
struct ResolvedPairs {
  std::uint32_t largest;
  std::size_t apart;
  std::optional<std::vector<std::vector<Value>>> apart_rows;
  std::vector<char> rising;
};

class DisplacedTable final : public Table {
 public:
  static const KindId kKind;

  DisplacedTable();
  // The four-column form, whose rows carry the reason of their union.
  static std::unique_ptr<DisplacedTable> with_reasons();

  KindId type_id() const override { return kKind; }
  std::unique_ptr<Table> dyn_clone() const override;
  std::unique_ptr<Rebuilder> rebuilder(std::span<const ColumnId> cols) const override;
  RebuilderKind rebuilder_kind() const override { return RebuilderKind::kWithHint; }
  TableSpec spec() const override;
  void clear() override;
  Subset all() const override { return RowRange(RowId(0), row_count()); }
  std::size_t len() const override { return displaced_.size(); }
  TableVersion version() const override { return {major_, row_count()}; }
  Subset updates_since(Offset offset) const override;
  bool row_passes(RowId row, std::span<const ScanConstraint> cs) const override;
  std::optional<Subset> constraint_subset(const ScanConstraint& c) const override;
  std::size_t split_base() const override { return displaced_.size(); }
  std::optional<std::pair<Pooled<kValueVecs>, RowId>> get_row(std::span<const Value> key) const override;
  std::optional<Value> lookup(std::span<const Value> key, ColumnId col) const override;
  MergeResult merge(ExecutionState& state) override;
  std::unique_ptr<MutationBuffer> new_buffer() const override;
  bool has_staged_writes() const override { return sealed_ || !pending_->empty(); }
  void take_staged_writes(Table& from) override;
  bool merges_alone() const override { return true; }
  void seal_staged_writes() override;

  // 3, or 4 with reasons.
  std::size_t arity() const { return with_reasons_ ? 4 : 3; }
  // (displaced id, representative, timestamp, reason); the reason only in
  // the first `arity()` values of the form with reasons.
  std::array<Value, 4> row_at(RowId row) const;
  bool row_matches(const ScanConstraint& c, RowId row) const;
  TimestampSearch timestamp_range(Value ts) const;
  // The least id displaced by the rows of `rows`; none for no rows.
  std::optional<Value> least_displaced(SubsetView rows) const;
  Value find(Value v) const { return Value(uf_.find(v.raw())); }
  // Loads ahead of a find of v, for loops that know the ids they will
  // canonicalise: `prefetch_find` starts loading v's parent entry, and
  // `prefetch_find_parent`, once that has arrived, the entry of v's parent,
  // which a find meets next (and last, after a merge's compression). Hints
  // only: results are the same without them.
  // Inline: the loops that call them make one call per id, each a single
  // load hint.
  void prefetch_find(Value v) const {
    if (const void* entry = uf_.entry_address(v.raw())) prefetch_read(entry);
  }
  void prefetch_find_parent(Value v) const {
    const UnionFind::Id parent = uf_.parent(v.raw());
    if (parent == v.raw()) return;
    if (const void* entry = uf_.entry_address(parent)) prefetch_read(entry);
  }
  const UnionFind& union_find() const { return uf_; }

 private:
  DisplacedTable(const DisplacedTable& other);
  RowId row_count() const { return RowId::from_usize(displaced_.size()); }
  std::optional<RowId> row_of(Value id) const { return row_index_.find(id.raw()); }
  bool insert(std::span<const Value> row);
  // Gives the union-find the row index's form, array or hash, after the
  // index made room: both turn on how thinly the displaced ids lie.
  void match_index_form();
  // Replaces both ids of every staged pair by their roots, in parallel.
  // The batches come in key order.
  ResolvedPairs resolve_to_roots(std::span<DisplacedBatch* const> batches) const;
  // Makes the unions of staged rows given back to back, `width` values
  // each, loading the entries of their ids a few rows ahead; with
  // `skip_joined`, a row of the table's arity whose ids are one root is
  // passed over.
  void unite_rows(std::span<const Value> values, std::size_t width, bool skip_joined);
  // Makes the unions of `pairs` (chunks of rows of the table's arity, each
  // id a root before any of them, `apart` rows in all, ids at most
  // `largest`) as unite_rows would one after another, on the pool: classes
  // the pairs join are independent, so each group of them is united in
  // staging order by one task, and the rows are written in staging order
  // after. False, having changed nothing, when a row's timestamp falls
  // (so that the serial pass faults where it would) or an id is the
  // largest of all.
  bool unite_apart_on_pool(const std::vector<std::vector<Value>>& pairs, std::span<const char> rising, std::size_t apart,
                           std::uint32_t largest);

  UnionFind uf_;
  // These grow by moving their mappings, unfilled: a merge writes every new
  // element.
  RemappedArray<std::pair<Value, Value>> displaced_;
  // Beside `displaced_`, row by row, in the form with reasons.
  RemappedArray<Value> reasons_;
  bool with_reasons_ = false;
  DisplacedRowIndex row_index_;
  std::shared_ptr<DisplacedQueue> pending_;
  // The batches a seal set apart for the next merge, which then reads
  // nothing of the queue.
  std::optional<std::vector<DisplacedBatch>> sealed_;
  bool changed_ = false;
  // The scratch union-find of the unions made on the pool, a cell per id,
  // whatever a merge last left in it (each merge clears what it reads
  // first). A copy of the table starts without it.
  RemappedArray<std::uint32_t> unite_cells_;
  // Raised by a clear that dropped rows, so that readers who remember a
  // later row count read every row again.
  std::uint64_t major_ = 0;
};

class DisplacedBuffer final : public MutationBuffer {
 public:
  static const KindId kKind;

  DisplacedBuffer(std::weak_ptr<DisplacedQueue> pending, std::size_t arity)
      : rows_(arity), pending_(std::move(pending)) {}
  DisplacedBuffer(const DisplacedBuffer&) = delete;
  DisplacedBuffer& operator=(const DisplacedBuffer&) = delete;
  ~DisplacedBuffer() override;

  KindId type_id() const override { return kKind; }
  void stage_insert(std::span<const Value> row) override { rows_.add_row(row); }
  void stage_remove(std::span<const Value> key) override;
  std::unique_ptr<MutationBuffer> fresh_handle() const override {
    return std::make_unique<DisplacedBuffer>(pending_, rows_.arity());
  }
  void discard() noexcept override { rows_.clear(); }
  std::size_t staged_count(bool removals) const override { return removals ? 0 : rows_.size(); }
  void rewrite_staged(bool removal, std::span<const StagedValue> values) override;

 private:
  RowBuffer rows_;
  std::weak_ptr<DisplacedQueue> pending_;
};

class DisplacedRebuilder final : public Rebuilder {
 public:
  DisplacedRebuilder(std::vector<ColumnId> cols, const DisplacedTable& table) : cols_(std::move(cols)), table_(table) {}

  std::optional<ColumnId> hint_column() const override { return ColumnId(0); }
  Value canonical(Value v) const override { return table_.find(v); }
  void rebuild_rows(const RowStore& rows, std::size_t start, std::size_t end, IdTaggedRowBuffer& out,
                    ExecutionState& state) const override;
  void rebuild_subset(const Table& table, const TableWrapper& wrapper, SubsetView subset, IdTaggedRowBuffer& out,
                      ExecutionState& state) const override;
  bool rebuild_values(std::span<Value> values) const override;
  std::optional<Value> least_displaced(SubsetView updates) const override { return table_.least_displaced(updates); }

 private:
  std::vector<ColumnId> cols_;
  const DisplacedTable& table_;
};

}  // namespace sarvik
