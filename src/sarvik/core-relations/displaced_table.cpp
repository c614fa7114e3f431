// The union-find table, its staging buffer and its rebuilder.
#include "sarvik/core-relations/displaced_table.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "sarvik/core-relations/drop_on_pool.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/wrapped_table.h"
#include "support/huge_pages.h"

namespace sarvik {
namespace displaced_table_detail {

// How many rows ahead of a row's finds a loop starts loading the parent
// entries of its ids, and the entries of their parents: the ids of
// consecutive rows lie anywhere in the union-find, so each find missed the
// cache on its own.
constexpr std::size_t kParentsAhead = 16;
constexpr std::size_t kGrandparentsAhead = 6;

// Staged pairs per chunk of the pool's root finding, and new rows per chunk
// of its path compression, which it takes from this many on.
constexpr std::size_t kResolveChunk = 4096;
constexpr std::size_t kCompressParallelRows = 16384;

template <class T>
void grow_to(std::vector<T>& v, std::size_t n) {
  if (n > v.capacity()) corvane::reserve_advised(v, std::max(n, 2 * v.capacity()));
}

const char kDisplacedTableTag = 0;
const char kDisplacedBufferTag = 0;

}  // namespace displaced_table_detail

using displaced_table_detail::grow_to;
using displaced_table_detail::kGrandparentsAhead;
using displaced_table_detail::kCompressParallelRows;
using displaced_table_detail::kParentsAhead;
using displaced_table_detail::kResolveChunk;

const KindId DisplacedTable::kKind = &displaced_table_detail::kDisplacedTableTag;
const KindId DisplacedBuffer::kKind = &displaced_table_detail::kDisplacedBufferTag;

DisplacedTable::DisplacedTable() : pending_(std::make_shared<DisplacedQueue>()) {}

std::unique_ptr<DisplacedTable> DisplacedTable::with_reasons() {
  auto table = std::make_unique<DisplacedTable>();
  table->with_reasons_ = true;
  return table;
}

DisplacedTable::DisplacedTable(const DisplacedTable& other)
    : Table(),
      uf_(other.uf_),
      displaced_(other.displaced_),
      reasons_(other.reasons_),
      with_reasons_(other.with_reasons_),
      row_of_(other.row_of_),
      pending_(std::make_shared<DisplacedQueue>()),
      changed_(other.changed_),
      major_(other.major_) {}

std::unique_ptr<Table> DisplacedTable::dyn_clone() const { return std::unique_ptr<Table>(new DisplacedTable(*this)); }

std::unique_ptr<Rebuilder> DisplacedTable::rebuilder(std::span<const ColumnId> cols) const {
  return std::make_unique<DisplacedRebuilder>(std::vector<ColumnId>(cols.begin(), cols.end()), *this);
}

TableSpec DisplacedTable::spec() const {
  TableSpec spec;
  spec.uncacheable_columns.insert(ColumnId(1), true);
  spec.n_keys = 1;
  spec.n_vals = arity() - 1;
  spec.allows_delete = false;
  return spec;
}

void DisplacedTable::clear() {
  uf_.clear();
  if (!displaced_.empty()) ++major_;
  displaced_.clear();
  reasons_.clear();
  row_of_.clear();
}

std::optional<RowId> DisplacedTable::row_of(Value id) const {
  if (id.index() >= row_of_.size() || row_of_[id.index()] == 0) return std::nullopt;
  return RowId(row_of_[id.index()] - 1);
}

Subset DisplacedTable::updates_since(Offset offset) const {
  return RowRange(RowId::from_usize(offset), row_count());
}

std::array<Value, 4> DisplacedTable::row_at(RowId row) const {
  if (row.index() >= displaced_.size()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} rows of the union-find table", row, displaced_.size()));
  }
  auto [id, ts] = displaced_[row.index()];
  return {id, find(id), ts, with_reasons_ ? reasons_[row.index()] : Value(0)};
}

void DisplacedTable::prefetch_find(Value v) const {
  if (const UnionFind::Id* parent = uf_.parent_address(v.raw())) prefetch_read(parent);
}

void DisplacedTable::prefetch_find_parent(Value v) const {
  const UnionFind::Id* parent = uf_.parent_address(v.raw());
  if (parent == nullptr) return;
  if (const UnionFind::Id* next = uf_.parent_address(*parent)) prefetch_read(next);
}

bool DisplacedTable::row_matches(const ScanConstraint& c, RowId row) const {
  const bool eq = c.kind() == ScanConstraint::Kind::Eq;
  if (c.col().index() >= arity() || (eq && c.r_col().index() >= arity())) {
    throw corvane::InternalError(
        fmt::format("constraint on a column beyond the {} columns of the union-find table", arity()));
  }
  std::array<Value, 4> r = row_at(row);
  return c.holds(r.data());
}

bool DisplacedTable::row_passes(RowId row, std::span<const ScanConstraint> cs) const {
  if (cs.empty()) (void)row_at(row);
  for (const ScanConstraint& c : cs) {
    if (!row_matches(c, row)) return false;
  }
  return true;
}

TimestampSearch DisplacedTable::timestamp_range(Value ts) const {
  if (displaced_.empty()) return {false, RowRange(), RowId(0)};
  auto by_ts = [](const std::pair<Value, Value>& p) { return p.second; };
  auto lo = std::lower_bound(displaced_.begin(), displaced_.end(), ts,
                             [&](const auto& p, Value v) { return by_ts(p) < v; });
  auto hi = std::upper_bound(displaced_.begin(), displaced_.end(), ts,
                             [&](Value v, const auto& p) { return v < by_ts(p); });
  const RowId a = RowId::from_usize(static_cast<std::size_t>(lo - displaced_.begin()));
  const RowId b = RowId::from_usize(static_cast<std::size_t>(hi - displaced_.begin()));
  if (lo != hi) return {true, RowRange(a, b), RowId(0)};
  return {false, RowRange(), b};
}

std::optional<Subset> DisplacedTable::constraint_subset(const ScanConstraint& c) const {
  using Kind = ScanConstraint::Kind;
  if (c.kind() == Kind::Eq) return std::nullopt;
  const std::size_t col = c.col().index();
  if (c.kind() == Kind::EqConst && col == 0) {
    std::optional<RowId> row = row_of(c.val());
    if (!row) return Subset(RowRange());
    return Subset(RowRange(*row, row->next()));
  }
  if (col != 2) return std::nullopt;
  TimestampSearch t = timestamp_range(c.val());
  const RowId start = t.found ? t.range.start() : t.position;
  const RowId end = t.found ? t.range.end() : t.position;
  switch (c.kind()) {
    case Kind::EqConst:
      if (!t.found) return std::nullopt;
      return Subset(t.range);
    case Kind::LtConst: return Subset(RowRange(RowId(0), start));
    case Kind::LeConst: return Subset(RowRange(RowId(0), end));
    case Kind::GtConst: return Subset(RowRange(end, row_count()));
    case Kind::GeConst: return Subset(RowRange(start, row_count()));
    case Kind::Eq: break;
  }
  return std::nullopt;
}

std::optional<std::pair<Pooled<kValueVecs>, RowId>> DisplacedTable::get_row(std::span<const Value> key) const {
  if (key.size() != 1) throw corvane::InternalError("attempt to lookup a row with the wrong key");
  std::optional<RowId> row = row_of(key[0]);
  if (!row) return std::nullopt;
  std::array<Value, 4> r = row_at(*row);
  return std::make_pair(pooled_values(r.data(), arity()), *row);
}

std::optional<Value> DisplacedTable::lookup(std::span<const Value> key, ColumnId col) const {
  if (key.size() != 1) throw corvane::InternalError("attempt to lookup a row with the wrong key");
  if (col.index() == 1) return find(key[0]);
  if (col.index() >= arity()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the union-find table", col, arity()));
  }
  std::optional<RowId> row = row_of(key[0]);
  if (!row) return std::nullopt;
  return row_at(*row)[col.index()];
}

bool DisplacedTable::insert(std::span<const Value> row) {
  if (row.size() != arity()) throw corvane::InternalError("attempt to insert a row with the wrong arity");
  const std::uint32_t a = uf_.find_mut(row[0].raw());
  const std::uint32_t b = uf_.find_mut(row[1].raw());
  if (a == b) return false;
  if (!displaced_.empty() && row[2] < displaced_.back().second) {
    throw corvane::InternalError("must insert rows with increasing timestamps");
  }
  // One more than the row, as the index stores it; a table of 2^32 - 1
  // rows has displaced every id a union can name.
  const std::uint32_t entry = RowId::from_usize(displaced_.size()).next().raw();
  auto [root, child] = uf_.union_(a, b);
  (void)root;
  grow_to(displaced_, displaced_.size() + 1);
  displaced_.emplace_back(Value(child), row[2]);
  if (with_reasons_) {
    grow_to(reasons_, reasons_.size() + 1);
    reasons_.push_back(row[3]);
  }
  if (child >= row_of_.size()) {
    grow_to(row_of_, std::size_t{child} + 1);
    row_of_.resize(std::size_t{child} + 1, 0);
  }
  row_of_[child] = entry;
  return true;
}

ResolvedPairs DisplacedTable::resolve_to_roots(std::vector<DisplacedBatch>& batches) const {
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  bool uniform = true;
  for (const DisplacedBatch& batch : batches) {
    starts.push_back(total);
    total += batch.rows->size();
    if (batch.rows->arity() != arity()) uniform = false;
  }
  // Unions only join classes, so a pair in one class now is in one class
  // when its turn comes, and one that is not has the same roots then as
  // the classes of these roots. Reading the union-find while nobody writes
  // it, the pool finds every staged pair's roots; the serial pass after it
  // reads only the pairs still apart, which each chunk copies out in
  // staging order. A row of another arity faults in the serial pass, after
  // the rows before it: with one, every staged row goes there.
  const std::size_t chunk = parallel_chunk_size(total, kResolveChunk);
  std::vector<std::vector<Value>> apart_rows(uniform ? (total + chunk - 1) / chunk : 0);
  std::atomic<std::uint32_t> largest{0};
  std::atomic<std::size_t> apart{0};
  parallel_for(
      total,
      [&](std::size_t begin, std::size_t end) {
        std::size_t b = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
        std::uint32_t chunk_largest = 0;
        std::size_t chunk_apart = 0;
        std::vector<Value>* out = uniform ? &apart_rows[begin / chunk] : nullptr;
        for (std::size_t i = begin; i < end; ++b) {
          RowBuffer& rows = *batches[b].rows;
          const std::size_t stop = std::min(end - starts[b], rows.size());
          if (rows.arity() < 2) {
            i = starts[b] + stop;
            continue;
          }
          for (std::size_t r = i - starts[b]; r < stop; ++r) {
            std::span<Value> row = rows.get_row_mut(RowId::from_usize(r));
            chunk_largest = std::max({chunk_largest, row[0].raw(), row[1].raw()});
            row[0] = Value(uf_.find(row[0].raw()));
            row[1] = Value(uf_.find(row[1].raw()));
            if (row[0] == row[1]) continue;
            ++chunk_apart;
            if (out != nullptr) out->insert(out->end(), row.begin(), row.end());
          }
          i = starts[b] + stop;
        }
        apart.fetch_add(chunk_apart, std::memory_order_relaxed);
        std::uint32_t seen = largest.load(std::memory_order_relaxed);
        while (seen < chunk_largest && !largest.compare_exchange_weak(seen, chunk_largest, std::memory_order_relaxed)) {
        }
      },
      kResolveChunk);
  ResolvedPairs pairs{largest.load(), apart.load(), std::nullopt};
  if (uniform) pairs.apart_rows = std::move(apart_rows);
  return pairs;
}

void DisplacedTable::unite_rows(std::span<const Value> values, std::size_t width, bool skip_joined) {
  const std::size_t n = values.size() / width;
  // The pairs' ids are anywhere in the union-find and in the row index:
  // their entries are loaded a few pairs ahead of the unions that read and
  // write them.
  auto ahead = [&](std::size_t j) {
    if (j >= n || width < 2) return;
    for (const Value id : values.subspan(j * width, 2)) {
      prefetch_find(id);
      if (id.index() < row_of_.size()) prefetch_read(row_of_.data() + id.index());
    }
  };
  for (std::size_t j = 0; j < kParentsAhead; ++j) ahead(j);
  for (std::size_t i = 0; i < n; ++i) {
    ahead(i + kParentsAhead);
    std::span<const Value> row = values.subspan(i * width, width);
    if (skip_joined && width == arity() && row[0] == row[1]) continue;
    if (insert(row)) changed_ = true;
  }
}

MergeResult DisplacedTable::merge(ExecutionState& state) {
  (void)state;
  // Batches in task-key order: the unions, and so which root stays and the
  // order of the displaced rows, do not depend on which task flushed first.
  std::vector<DisplacedBatch> batches;
  if (sealed_) {
    batches = std::move(*sealed_);
    sealed_.reset();
  } else {
    while (std::optional<DisplacedBatch> b = pending_->try_pop()) batches.push_back(std::move(*b));
  }
  std::stable_sort(batches.begin(), batches.end(), [](const auto& x, const auto& y) { return x.key < y.key; });
  const std::size_t before = displaced_.size();
  std::size_t staged = 0;
  for (const DisplacedBatch& batch : batches) staged += batch.rows->size();
  const bool resolved = should_parallelize_large(staged);
  std::optional<std::vector<std::vector<Value>>> apart_rows;
  if (resolved) {
    ResolvedPairs pairs = resolve_to_roots(batches);
    apart_rows = std::move(pairs.apart_rows);
    // The serial pass passes over pairs it would have entered into the
    // union-find: entering the largest id of all gives it the same size.
    (void)uf_.find_mut(pairs.largest);
    // Room for every union the pairs can make, at once rather than by
    // doubling as they are made; still at least doubling, so that a run of
    // merges does not move the rows at each.
    grow_to(displaced_, before + pairs.apart);
    if (with_reasons_) grow_to(reasons_, before + pairs.apart);
    if (pairs.largest >= row_of_.size()) {
      grow_to(row_of_, std::size_t{pairs.largest} + 1);
      row_of_.resize(std::size_t{pairs.largest} + 1, 0);
    }
  }
  if (apart_rows) {
    for (const std::vector<Value>& rows : *apart_rows) unite_rows(rows, arity(), false);
  } else {
    for (DisplacedBatch& batch : batches) unite_rows(batch.rows->raw(), batch.rows->arity(), resolved);
  }
  // Readers (rows, lookups, rebuilders) use the read-only find, which walks
  // the whole path: without this, a chain of unions made in one merge would
  // make a rebuild quadratic in its length.
  const std::size_t made = displaced_.size() - before;
  if (made >= kCompressParallelRows && thread_count() > 1) {
    parallel_for(
        made,
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t r = before + begin; r < before + end; ++r) uf_.compress_shared(displaced_[r].first.raw());
        },
        kResolveChunk);
  } else {
    for (std::size_t r = before; r < displaced_.size(); ++r) uf_.compress(displaced_[r].first.raw());
  }
  drop_on_pool(batches, staged, kDropChunk, [](DisplacedBatch& b) {
    if (b.rows) b.rows->free_storage();
  });
  if (apart_rows) drop_on_pool(*apart_rows, staged, 1, [](std::vector<Value>& v) { std::vector<Value>().swap(v); });
  const bool changed = std::exchange(changed_, false);
  return {changed, changed};
}

std::unique_ptr<MutationBuffer> DisplacedTable::new_buffer() const {
  return std::make_unique<DisplacedBuffer>(pending_, arity());
}

void DisplacedTable::take_staged_writes(Table& from) {
  auto& source = dynamic_cast<DisplacedTable&>(from);
  pending_ = std::exchange(source.pending_, std::make_shared<DisplacedQueue>());
  sealed_ = std::exchange(source.sealed_, std::nullopt);
}

void DisplacedTable::seal_staged_writes() {
  if (!sealed_) sealed_.emplace();
  while (std::optional<DisplacedBatch> b = pending_->try_pop()) sealed_->push_back(std::move(*b));
}

DisplacedBuffer::~DisplacedBuffer() {
  try {
    if (std::shared_ptr<DisplacedQueue> queue = pending_.lock()) {
      queue->push(DisplacedBatch{next_position_key(), std::move(rows_)});
    }
  } catch (...) {
    // A destructor must not throw; the rows are lost only when memory is.
  }
}

void DisplacedBuffer::rewrite_staged(bool removal, std::size_t row, std::size_t col, Value v) {
  if (removal || row >= rows_.size() || col >= rows_.arity()) {
    throw corvane::InternalError(fmt::format("no value was staged at column {} of row {}", col, row));
  }
  rows_.get_row_mut(RowId::from_usize(row))[col] = v;
}

void DisplacedBuffer::stage_remove(std::span<const Value> key) {
  (void)key;
  throw corvane::InternalError("attempting to remove data from a DisplacedTable");
}

void DisplacedRebuilder::rebuild_rows(const RowBuffer& buf, std::size_t start, std::size_t end,
                                      IdTaggedRowBuffer& out, ExecutionState& state) const {
  (void)state;
  if (start >= end) return;
  if (end > buf.size()) {
    throw corvane::InternalError(fmt::format("rebuilding rows up to {} of a buffer of {} rows", end, buf.size()));
  }
  for (ColumnId c : cols_) {
    if (c.index() >= buf.arity()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the rows to rebuild", c, buf.arity()));
    }
  }
  absl::InlinedVector<Value, 8> scratch(buf.arity());
  auto ahead = [&](std::size_t j, auto&& load) {
    if (j >= end) return;
    std::span<const Value> row = buf.get_row(RowId::from_usize(j));
    if (row[0] == kStale) return;
    for (ColumnId c : cols_) load(row[c.index()]);
  };
  auto parents = [&](Value v) { table_.prefetch_find(v); };
  auto grandparents = [&](Value v) { table_.prefetch_find_parent(v); };
  for (std::size_t j = start; j < start + kParentsAhead; ++j) ahead(j, parents);
  for (std::size_t j = start; j < start + kGrandparentsAhead; ++j) ahead(j, grandparents);
  for (std::size_t i = start; i < end; ++i) {
    ahead(i + kParentsAhead, parents);
    ahead(i + kGrandparentsAhead, grandparents);
    std::span<const Value> row = buf.get_row(RowId::from_usize(i));
    // A stale row is passed over: restaging drops it whatever it holds.
    if (row[0] == kStale) continue;
    bool changed = false;
    for (ColumnId c : cols_) {
      if (table_.find(row[c.index()]) != row[c.index()]) {
        changed = true;
        break;
      }
    }
    if (!changed) continue;
    std::copy(row.begin(), row.end(), scratch.begin());
    for (ColumnId c : cols_) scratch[c.index()] = table_.find(scratch[c.index()]);
    out.add_row(RowId::from_usize(i), scratch);
  }
}

void DisplacedRebuilder::rebuild_subset(const Table& table, const TableWrapper& wrapper, SubsetView subset,
                                        IdTaggedRowBuffer& out, ExecutionState& state) const {
  (void)state;
  const std::size_t before = out.size();
  if (wrapper.scan_bounded(table, subset, 0, std::numeric_limits<std::size_t>::max(), out)) {
    throw corvane::InternalError("an unbounded scan did not finish in one call");
  }
  const std::size_t after = out.size();
  if (after > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("row buffer sizes should fit in a u32");
  }
  for (std::size_t i = before; i < after; ++i) {
    const RowId r = RowId::from_usize(i);
    std::span<Value> values = out.values_mut(r);
    bool changed = false;
    for (ColumnId c : cols_) {
      if (c.index() >= values.size()) {
        throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the rows to rebuild", c, values.size()));
      }
      Value canon = table_.find(values[c.index()]);
      if (canon != values[c.index()]) {
        values[c.index()] = canon;
        changed = true;
      }
    }
    if (!changed) out.set_stale(r);
  }
}

bool DisplacedRebuilder::rebuild_values(std::span<Value> values) const {
  bool changed = false;
  for (Value& v : values) {
    Value canon = table_.find(v);
    if (canon != v) {
      v = canon;
      changed = true;
    }
  }
  return changed;
}

}  // namespace sarvik
