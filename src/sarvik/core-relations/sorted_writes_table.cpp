// The sorted-writes table: probes, filters, the run list, and the merge of
// staged writes with its compaction.
#include "sarvik/core-relations/sorted_writes_table.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/drop_on_pool.h"
#include "sarvik/core-relations/grow_on_pool.h"
#include "support/huge_pages.h"

namespace sarvik {
namespace {

const char kTableKindTag = 0;
const char kBufferKindTag = 0;

// A shard whose new rows must be renumbered passes over all its slots
// rather than probing for each new row's entry when it has at most this
// many slots a new row: a slot scanned is one of eight in a cache line read
// front to back, where a probe hashes the row's key again and misses the
// cache at a slot anywhere in the shard. The large merges of a saturation
// renumber nearly every shard, with two to eight slots a new row.
constexpr std::size_t kRenumberSlotsPerRow = 8;

// The staged rows a shard's merge passes before it guesses how many keys
// the rest will add.
constexpr std::size_t kGrowthGuessAfter = 16;

// The staged rows from which a fresh shard may be sized for all of them at
// once (grows_for_every_row).
constexpr std::size_t kSizedAtOnceRows = 64;

// Rows per chunk of the compaction's counting and copying passes: fixed, so
// the chunks are the same at every thread count.
constexpr std::size_t kCompactChunk = 4096;

bool go_parallel(std::size_t amount) { return amount > kMergeParallelThreshold && thread_count() > 1; }

// Whether a merge works its shards out on the pool: from fewer staged rows
// than the other steps, since a shard's work is all probes and copies.
bool spread_shards(std::size_t staged) { return staged > kMergeSpreadThreshold && thread_count() > 1; }

// n elements left unwritten, with huge pages when large: whoever writes an
// element first takes its page fault.
template <class T>
std::unique_ptr<T[]> unfilled_array(std::size_t n) {
  std::unique_ptr<T[]> array = std::make_unique_for_overwrite<T[]>(n);
  corvane::advise_huge_pages(array.get(), n * sizeof(T));
  return array;
}

// Runs f(i) for i in [0, n), on the pool when `parallel`.
template <class F>
void for_each_index(std::size_t n, bool parallel, F&& f) {
  if (!parallel) {
    for (std::size_t i = 0; i < n; ++i) f(i);
    return;
  }
  parallel_for(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) f(i);
  });
}

// for_each_index over shards whose parallel form re-raises the fault of the
// lowest shard that faulted, the one the serial form meets first, rather
// than whichever came first in time.
template <class F>
void for_each_shard(std::size_t n, bool parallel, F&& f) {
  if (!parallel) {
    for (std::size_t i = 0; i < n; ++i) f(i);
    return;
  }
  std::vector<std::exception_ptr> faults(n);
  parallel_for(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      try {
        f(i);
      } catch (...) {
        faults[i] = std::current_exception();
      }
    }
  });
  for (const std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
}

// Every staged row (or key) of a queue's batches sorted out by shard, each
// shard's in task-key order of their batches (push order among equal keys,
// which come from one thread) and staging order within a batch, with the
// hash of its key: one pointer and one hash per row in two vectors,
// where a vector per shard per flush had been most of a merge's
// allocations. Only the hash's low half is kept, which is all a key table
// reads once the shard is known: the arrays of a large merge had been as
// large as its staged rows. The batches stay alive in here as long as the pointers,
// and are theirs to overwrite: a parallel merge writes a shard's new rows
// over the staged rows it has passed.
template <class Batch>
class ShardRows {
 public:
  using Scratch = SortedWritesTable::ShardScratch;
  // `width`: the values of a staged row, whose first `key_width` are its
  // key; `keys(batch)` its row buffer. The pointer and hash arrays come
  // from `scratch` when it holds enough room, and go back to it at the end
  // while small.
  //
  // A key is hashed here, once in each of the two passes, rather than when
  // it was staged: a hash kept beside every staged row, eight bytes of it
  // from the staging to the merge for every table at once, had been over a
  // fifth of the staged writes' storage at a proof run's peak, where hashing
  // a key again is a few multiplications on values the pass reads in order.
  template <class Keys>
  ShardRows(FifoQueue<Batch>& queue, unsigned shard_bits, std::size_t width, std::size_t key_width, Scratch& scratch,
            Keys&& keys)
      : batches_(queue.take_all()), starts_((std::size_t{1} << shard_bits) + 1, 0), scratch_(scratch) {
    // Sorting indices moves no batch; a stable sort keeps push order.
    std::vector<std::uint32_t> order(batches_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return batches_[x].key < batches_[y].key; });
    const std::uint64_t keyless_hash = hash_key({});
    // Where each batch's rows start among all, in task-key order.
    std::vector<std::size_t> batch_start;
    std::size_t total = 0;
    for (std::uint32_t i : order) {
      Batch& batch = batches_[i];
      batch_start.push_back(total);
      total += batch.size();
    }
    total_ = total;
    // Visits the rows [begin, end) of all, in order.
    auto for_each_row = [&](std::size_t begin, std::size_t end, auto&& visit) {
      std::size_t o = static_cast<std::size_t>(std::upper_bound(batch_start.begin(), batch_start.end(), begin) -
                                               batch_start.begin()) - 1;
      for (std::size_t i = begin; i < end; ++o) {
        Batch& batch = batches_[order[o]];
        const std::size_t first = i - batch_start[o];
        const std::size_t stop = std::min<std::size_t>(end - batch_start[o], batch.size());
        RowBuffer* buffer = keys(batch);
        if (buffer == nullptr) {
          for (std::size_t r = first; r < stop; ++r) visit(nullptr, keyless_hash);
        } else {
          Value* row = buffer->raw_mut().data() + first * width;
          for (std::size_t r = first; r < stop; ++r, row += width) {
            visit(row, hash_key(std::span<const Value>(row, key_width)));
          }
        }
        i = batch_start[o] + stop;
      }
    };
    // Counted and placed in fixed chunks of rows, on the pool when there
    // are many: each chunk's rows of a shard go after those of the chunks
    // before it, so the order is the serial one.
    const std::size_t shards = starts_.size() - 1;
    const std::size_t chunks = (total + kCompactChunk - 1) / kCompactChunk;
    std::vector<std::size_t> at(chunks * shards, 0);
    const bool parallel = go_parallel(total);
    for_each_index(chunks, parallel, [&](std::size_t c) {
      std::size_t* counts = &at[c * shards];
      for_each_row(c * kCompactChunk, std::min(total, (c + 1) * kCompactChunk),
                   [&](Value*, std::uint64_t h) { ++counts[shard_of(h, shard_bits).index()]; });
    });
    std::size_t placed = 0;
    for (std::size_t s = 0; s < shards; ++s) {
      starts_[s] = placed;
      for (std::size_t c = 0; c < chunks; ++c) placed += std::exchange(at[c * shards + s], placed);
    }
    starts_[shards] = placed;
    // Left unwritten until placed: zeroed first, the calling thread alone
    // took every page fault of the two arrays, which the chunks placing
    // the rows now share.
    if (scratch_.capacity >= placed && scratch_.rows && scratch_.hashes) {
      rows_ = std::move(scratch_.rows);
      hashes_ = std::move(scratch_.hashes);
      capacity_ = scratch_.capacity;
      scratch_.capacity = 0;
    } else {
      rows_ = unfilled_array<Value*>(placed);
      hashes_ = unfilled_array<std::uint32_t>(placed);
      capacity_ = placed;
    }
    for_each_index(chunks, parallel, [&](std::size_t c) {
      std::size_t* next = &at[c * shards];
      for_each_row(c * kCompactChunk, std::min(total, (c + 1) * kCompactChunk), [&](Value* row, std::uint64_t h) {
        const std::size_t i = next[shard_of(h, shard_bits).index()]++;
        rows_[i] = row;
        hashes_[i] = static_cast<std::uint32_t>(h);
      });
    });
  }

  std::span<Value* const> rows(std::size_t shard) const {
    return {rows_.get() + starts_[shard], starts_[shard + 1] - starts_[shard]};
  }
  std::span<const std::uint32_t> hashes(std::size_t shard) const {
    return {hashes_.get() + starts_[shard], starts_[shard + 1] - starts_[shard]};
  }

  ShardRows(const ShardRows&) = delete;
  ShardRows& operator=(const ShardRows&) = delete;
  ~ShardRows() { give_back(); }

  // Frees the hashes once the shards have been worked out: the store may
  // grow to take the new rows after that, and needs the room more. Small
  // arrays, which the table keeps, stay.
  void release_hashes() {
    if (capacity_ > SortedWritesTable::kKeptShardRows) hashes_.reset();
  }

  // Frees the batches, on the pool after a large merge; the rows handed
  // out end with them.
  void drop() {
    drop_on_pool(batches_, total_, kDropChunk, [](Batch& b) {
      if (b.rows) b.rows->free_storage();
    });
    give_back();
  }

 private:
  // Hands the arrays back to the table while small, else frees them.
  void give_back() noexcept {
    if (rows_ && hashes_ && capacity_ <= SortedWritesTable::kKeptShardRows && capacity_ > scratch_.capacity) {
      scratch_.rows = std::move(rows_);
      scratch_.hashes = std::move(hashes_);
      scratch_.capacity = capacity_;
    }
    rows_.reset();
    hashes_.reset();
    capacity_ = 0;
  }

  std::vector<Batch> batches_;
  std::size_t total_ = 0;
  std::vector<std::size_t> starts_;
  Scratch& scratch_;
  std::unique_ptr<Value*[]> rows_;
  std::unique_ptr<std::uint32_t[]> hashes_;
  std::size_t capacity_ = 0;
};

template <class Batch>
void copy_queue(FifoQueue<Batch>& source, FifoQueue<Batch>& copy) {
  std::vector<Batch> batches;
  while (std::optional<Batch> b = source.try_pop()) batches.push_back(std::move(*b));
  for (Batch& b : batches) {
    copy.push(b);
    source.push(std::move(b));
  }
}

}  // namespace

const KindId SortedWritesTable::kKind = &kTableKindTag;
const KindId SortedWritesBuffer::kKind = &kBufferKindTag;

// What one shard's inserts produce before they are published: the number
// of new rows (ids from the row count on, in the shard's own numbering),
// the rows they made stale, its runs of sort values, and the first
// sort-order fault.
struct SortedWritesTable::ShardWork {
  // The shard's new rows: in a serial merge appended to the store at once,
  // in a parallel one written over the shard's first staged rows.
  std::size_t stored = 0;
  std::uint64_t stale = 0;
  bool changed = false;
  std::vector<std::pair<Value, std::size_t>> runs;
  bool first_from_merge = false;
  std::optional<std::string> violation;
  std::size_t start = 0;
  // In a parallel merge, where the shard's new rows were numbered from
  // (past the row count): after the staged rows of the shards before it.
  std::size_t numbered_from = 0;
  // For the parallel form: the first recorded sort value, and the first one
  // that differs from it.
  std::optional<Value> key;
  std::optional<Value> other;
  // The counted rows of the store the shard made stale.
  std::vector<StaleRow> went_stale;

  std::size_t new_rows() const { return stored; }

  void record(Value v, std::size_t local, bool from_merge) {
    // Nearly every row of a merge carries the sort value of the row before
    // it, which changes nothing here: that case stays inline in the loop
    // over the staged rows.
    if (!runs.empty() && v == runs.back().first && (other || v == runs.front().first)) return;
    record_new(v, local, from_merge);
  }
  [[gnu::noinline]] void record_new(Value v, std::size_t local, bool from_merge) {
    if (!runs.empty() && !other && v != runs.front().first) other = v;
    if (runs.empty()) {
      first_from_merge = from_merge;
      runs.emplace_back(v, local);
      return;
    }
    Value last = runs.back().first;
    if (last < v) {
      runs.emplace_back(v, local);
    } else if (v < last && !violation) {
      violation = sort_fault(v, last, from_merge);
    }
  }
  static std::string sort_fault(Value v, Value last, bool from_merge) {
    if (from_merge) return fmt::format("inserting row that violates sort order ({} vs. {})", v.raw(), last.raw());
    return fmt::format("inserting row that violates sort order {} vs. {}", v.raw(), last.raw());
  }
  static std::string key_fault(Value met, Value key) {
    return fmt::format("concurrently inserting rows with different sort keys: {} != {}", met.raw(), key.raw());
  }

  // A parallel merge publishes every shard's rows in one piece, so it
  // cannot split them into runs: every row it appends must carry one sort
  // value, not below the last run. Checked on the values the serial form
  // records, so that a parallel merge that succeeds leaves the same run list
  // as the serial one. These faults replace the shard's serial ones.
  void check_parallel_sort(std::optional<Value> last) {
    violation.reset();
    if (runs.empty()) return;
    key = runs.front().first;
    if (last && *key < *last) {
      violation = "inserted row violates sort order";
    } else if (other) {
      violation = key_fault(*other, *key);
    }
  }
};

// The state a shard's merge function calls run with on the pool: a clone of
// the caller's for the shard, made at the first call. Most shards of a
// merge on the pool meet no stored key (a closure's rows are all new), and
// each clone had made, and on its end flushed, a fresh handle of every
// buffer the caller holds.
struct SortedWritesTable::ShardState {
  const ExecutionState* parent = nullptr;
  std::optional<ExecutionState> clone;

  explicit ShardState(const ExecutionState& from) : parent(&from) {}

  ExecutionState& get() {
    if (!clone) clone.emplace(parent->clone());
    return *clone;
  }
  // Whether a clone's merge function calls staged anything.
  bool clone_changed() const { return clone && clone->changed(); }
};

SortedWritesTable::SortedWritesTable(std::size_t n_keys, std::size_t n_columns, std::optional<ColumnId> sort_by,
                                     std::vector<ColumnId> rebuild_columns, std::shared_ptr<const MergeFn> merge_fn)
    : n_keys_(n_keys),
      n_columns_(n_columns),
      data_(n_columns),
      sort_by_(sort_by),
      rebuild_columns_(std::move(rebuild_columns)),
      pending_(std::make_shared<PendingWrites>()),
      merge_fn_(std::move(merge_fn)) {
  if (n_keys > n_columns) {
    throw corvane::InternalError(fmt::format("a table of {} columns cannot have {} key columns", n_columns, n_keys));
  }
  if (sort_by && sort_by->index() >= n_columns) {
    throw corvane::InternalError(fmt::format("sort column {} is beyond the {} columns of the table", *sort_by, n_columns));
  }
}

SortedWritesTable::SortedWritesTable(const SortedWritesTable& other, bool with_staged_writes)
    : Table(),
      n_keys_(other.n_keys_),
      n_columns_(other.n_columns_),
      data_(other.data_),
      stale_(other.stale_),
      hash_(other.hash_.bits()),
      sort_by_(other.sort_by_),
      offsets_(other.offsets_),
      rebuild_columns_(other.rebuild_columns_),
      pending_(std::make_shared<PendingWrites>()),
      merge_fn_(other.merge_fn_),
      major_(other.major_),
      seen_versions_(other.seen_versions_),
      fully_rebuilt_(other.fully_rebuilt_),
      rows_from_kept_values_(other.rows_from_kept_values_) {
  for (std::size_t s = 0; s < hash_.size(); ++s) hash_.shards()[s].copy_from(other.hash_.shards()[s]);
  if (!with_staged_writes) return;
  copy_queue(other.pending_->inserts, pending_->inserts);
  copy_queue(other.pending_->removes, pending_->removes);
  pending_->pending_inserts.store(other.pending_->pending_inserts.load());
  pending_->pending_removes.store(other.pending_->pending_removes.load());
}

SortedWritesTable::~SortedWritesTable() = default;

std::unique_ptr<Table> SortedWritesTable::dyn_clone() const {
  return std::unique_ptr<Table>(new SortedWritesTable(*this, true));
}

std::unique_ptr<Table> SortedWritesTable::clone_without_staged_writes() const {
  return std::unique_ptr<Table>(new SortedWritesTable(*this, false));
}

bool SortedWritesTable::has_staged_writes() const {
  // A batch adds to the counts when it is queued, and only a merge takes
  // them back.
  return pending_->pending_inserts.load() != 0 || pending_->pending_removes.load() != 0;
}

void SortedWritesTable::take_staged_writes(Table& from) {
  auto& source = dynamic_cast<SortedWritesTable&>(from);
  pending_ = std::exchange(source.pending_, std::make_shared<PendingWrites>());
}

TableSpec SortedWritesTable::spec() const {
  TableSpec spec;
  spec.n_keys = n_keys_;
  spec.n_vals = n_columns_ - n_keys_;
  spec.allows_delete = true;
  return spec;
}

void SortedWritesTable::clear() {
  pending_->inserts.clear();
  pending_->removes.clear();
  pending_->pending_inserts.store(0);
  pending_->pending_removes.store(0);
  if (data_.empty()) return;
  data_.clear();
  stale_ = 0;
  offsets_.clear();
  for (Shard& shard : hash_.shards()) shard.clear();
  ++major_;
}

Subset SortedWritesTable::updates_since(Offset offset) const {
  return RowRange(RowId::from_usize(offset), row_count());
}

void SortedWritesTable::check_bound(SubsetView subset) const {
  std::optional<RowRange> bounds = subset.bounds();
  if (bounds && bounds->end().index() > data_.size()) {
    throw corvane::InternalError(fmt::format("{} vs. {}", bounds->end().raw(), data_.size()));
  }
}

bool SortedWritesTable::row_passes(RowId row, std::span<const ScanConstraint> cs) const {
  std::span<const Value> values = data_.get_row(row);
  if (values[0] == kStale) return false;
  for (const ScanConstraint& c : cs) {
    std::size_t needed = std::max(c.col().index(), c.kind() == ScanConstraint::Kind::Eq ? c.r_col().index() : 0);
    if (needed >= n_columns_) {
      throw corvane::InternalError(
          fmt::format("constraint on column {} of a table with {} columns", needed, n_columns_));
    }
    if (!c.holds(values.data())) return false;
  }
  return true;
}

Subset SortedWritesTable::keep_live(Subset subset) const {
  if (stale_ == 0) return subset;
  const std::size_t n = data_.size();
  const Value* values = data_.raw().data();
  const std::size_t width = n_columns_;
  auto live = [&](RowId row) { return values[row.index() * width] != kStale; };
  if (subset.is_dense()) {
    // Most subsets are one row or a range with every row live, which stays
    // as it is; one stale row sends it through the general filter. The
    // first row beyond the store faults, as its read in row_passes does.
    const RowRange range = subset.range();
    if (range.end().index() > n && !range.empty()) data_.get_row(RowId::from_usize(std::max(range.start().index(), n)));
    bool all_live = true;
    for (std::size_t r = range.start().index(); r < range.end().index() && all_live; ++r) {
      all_live = live(RowId(static_cast<std::uint32_t>(r)));
    }
    if (all_live) return subset;
  } else if (std::span<const RowId> rows = subset.sorted().view(); !rows.empty() && rows.back().index() >= n) {
    data_.get_row(*std::lower_bound(rows.begin(), rows.end(), RowId::from_usize(n)));
  }
  subset.retain(live);
  return subset;
}

SortRunSearch SortedWritesTable::find_sort_run(std::span<const SortRun> runs, std::size_t n_rows, Value v) {
  const RowId end = RowId::from_usize(n_rows);
  if (runs.empty()) return {false, RowRange(), end};
  auto above = std::upper_bound(runs.begin(), runs.end(), v, [](Value x, const SortRun& r) { return x < r.value; });
  if (above != runs.begin() && (above - 1)->value == v) {
    RowId run_end = above == runs.end() ? end : above->start;
    return {true, RowRange((above - 1)->start, run_end), RowId(0)};
  }
  return {false, RowRange(), above == runs.end() ? end : above->start};
}

std::optional<Subset> SortedWritesTable::constraint_subset(const ScanConstraint& c) const {
  if (!sort_by_ || c.kind() == ScanConstraint::Kind::Eq || c.col() != *sort_by_) return std::nullopt;
  const RowId zero(0);
  const RowId n = row_count();
  SortRunSearch found = find_sort_run(offsets_, data_.size(), c.val());
  const RowId s = found.found ? found.range.start() : found.position;
  const RowId e = found.found ? found.range.end() : found.position;
  switch (c.kind()) {
    case ScanConstraint::Kind::EqConst: return found.found ? Subset(found.range) : Subset(RowRange());
    case ScanConstraint::Kind::LtConst: return Subset(RowRange(zero, s));
    case ScanConstraint::Kind::LeConst: return Subset(RowRange(zero, e));
    case ScanConstraint::Kind::GtConst: return Subset(RowRange(e, n));
    case ScanConstraint::Kind::GeConst: return Subset(RowRange(s, n));
    case ScanConstraint::Kind::Eq: break;
  }
  return std::nullopt;
}

bool SortedWritesTable::may_satisfy(const ScanConstraint& c) const {
  if (!sort_by_ || c.kind() == ScanConstraint::Kind::Eq || c.col() != *sort_by_) return true;
  // Runs hold ascending values, so the last one is the newest: with none at
  // or past the bound, constraint_subset's range for it is empty.
  switch (c.kind()) {
    case ScanConstraint::Kind::GeConst: return !offsets_.empty() && !(offsets_.back().value < c.val());
    case ScanConstraint::Kind::GtConst: return !offsets_.empty() && c.val() < offsets_.back().value;
    default: return true;
  }
}

bool SortedWritesTable::key_matches(std::span<const Value> key, std::span<const Value> row) const {
  return std::equal(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(n_keys_), row.begin());
}

const SortedWritesTable::Entry* SortedWritesTable::probe(std::span<const Value> key, std::uint64_t h) const {
  if (key.size() < n_keys_) {
    throw corvane::InternalError(
        fmt::format("a key of {} values for a table with {} key columns", key.size(), n_keys_));
  }
  if (key.size() != n_keys_) return nullptr;
  return hash_.get_shard(h).find(h, [&](RowId id) {
    std::span<const Value> row = data_.get_row(id);
    if (row[0] == kStale) throw corvane::InternalError(fmt::format("hash entry of {} points at a stale row", id));
    return key_matches(key, row);
  });
}

std::optional<std::pair<Pooled<kValueVecs>, RowId>> SortedWritesTable::get_row(std::span<const Value> key) const {
  const Entry* e = probe(key);
  if (e == nullptr) return std::nullopt;
  std::span<const Value> row = data_.get_row(e->row);
  return std::make_pair(pooled_values(row.data(), row.size()), e->row);
}

std::optional<Value> SortedWritesTable::lookup(std::span<const Value> key, ColumnId col) const {
  return lookup_hashed(key, hash_key(key), col);
}

std::optional<Value> SortedWritesTable::lookup_hashed(std::span<const Value> key, std::uint64_t hash,
                                                      ColumnId col) const {
  if (col.index() >= n_columns_) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", col, n_columns_));
  }
  const Entry* e = probe(key, hash);
  if (e == nullptr) return std::nullopt;
  return data_.get_row(e->row)[col.index()];
}

bool SortedWritesTable::find_hashed(std::span<const Value> key, std::uint64_t hash, ColumnId col, Value& out) const {
  const std::optional<Value> found = lookup_hashed(key, hash, col);
  if (!found) return false;
  out = *found;
  return true;
}

void SortedWritesTable::fault_beyond_columns(ColumnId col) const {
  throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", col, n_columns_));
}

void SortedWritesTable::fault_short_key(std::size_t key_size) const {
  throw corvane::InternalError(fmt::format("a key of {} values for a table with {} key columns", key_size, n_keys_));
}

void SortedWritesTable::fault_stale_entry(RowId id) {
  throw corvane::InternalError(fmt::format("hash entry of {} points at a stale row", id));
}

std::unique_ptr<MutationBuffer> SortedWritesTable::new_buffer() const {
  return std::make_unique<SortedWritesBuffer>(pending_, n_keys_, n_columns_, hash_.bits());
}

// Inline into the two loops that call it once a staged row: as a call it
// had cost some seventy instructions a row, its spans and the shard passed
// in registers saved and restored around it.
[[gnu::always_inline]] inline void SortedWritesTable::prefetch_ahead(const Shard& shard,
                                                                     std::span<const Value* const> staged,
                                                                     std::span<const std::uint32_t> hashes,
                                                                     std::size_t width, std::size_t i,
                                                                     bool stored, bool load_staged) const {
  const std::size_t staged_bytes = width * sizeof(Value);
  auto ahead = [&](std::size_t j) {
    shard.prefetch(hashes[j]);
    if (load_staged && staged[j] != nullptr) prefetch_row_lines(staged[j], staged_bytes);
  };
  if (i == 0) {
    for (std::size_t j = 0; j < std::min(kPrefetchSlotsAhead, hashes.size()); ++j) ahead(j);
  }
  if (i + kPrefetchSlotsAhead < hashes.size()) ahead(i + kPrefetchSlotsAhead);
  if (stored && i + kPrefetchRowsAhead < hashes.size()) prefetch_stored_row(shard, hashes[i + kPrefetchRowsAhead]);
}

std::uint64_t SortedWritesTable::remove_shard(std::size_t s, std::span<const Value* const> keys,
                                              std::span<const std::uint32_t> hashes,
                                              std::vector<StaleRow>& went_stale) {
  Shard& shard = hash_.shards()[s];
  std::uint64_t removed = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    prefetch_ahead(shard, keys, hashes, n_keys_, i);
    const std::span<const Value> key(keys[i], keys[i] == nullptr ? 0 : n_keys_);
    const std::uint64_t h = hashes[i];
    Entry* e = shard.find(h, [&](RowId id) {
      std::span<const Value> row = data_.get_row(id);
      if (row[0] == kStale) throw corvane::InternalError(fmt::format("hash entry of {} points at a stale row", id));
      return key_matches(key, row);
    });
    if (e == nullptr) continue;
    if (counts_for_rebuild(e->row)) went_stale.push_back({e->row, data_.get_row(e->row)[0]});
    data_.set_stale(e->row);
    shard.erase(e);
    ++removed;
  }
  return removed;
}

void SortedWritesTable::grow_for_rest(Shard& shard, std::size_t left, std::size_t added, std::size_t passed) {
  // The rows left are expected to add keys as the rows passed did (the row
  // at hand adds one): the shard grows once for them all where it had
  // doubled up to its size, rehashing every key each time, as keys were
  // added one by one. Until a few rows have passed it grows as one insert
  // does, so that rows that mostly meet keys staged just before them do not
  // reserve a key each; a guess too low grows again.
  std::size_t expected = 1;
  if (passed >= kGrowthGuessAfter) expected += (left - 1) * added / passed;
  shard.reserve(shard.size() + expected);
}

namespace {
// Whether a shard without slots, merging these rows in order, grows for
// every staged row at the row where it first guesses how many keys the
// rest will add (grow_for_rest): so it does when every row up to that one
// adds a key, as live rows whose hashes' kept bits differ do. A collision
// or a repeated key answers no, and the shard grows as its rows ask. A
// merge of fewer than kSizedAtOnceRows is left to grow as it did: its
// small growths cost little, and sized at once, such merges of plain and
// proof runs had peaked a third to half a MiB higher for the same slots,
// allocated in another order among the rows' own allocations.
bool grows_for_every_row(std::span<Value* const> rows, std::span<const std::uint32_t> hashes) {
  const std::size_t opening = KeyRowTable::keys_at_first_growth_past(kGrowthGuessAfter) + 1;
  if (rows.size() < std::max(opening + 1, kSizedAtOnceRows)) return false;
  for (std::size_t i = 0; i < opening; ++i) {
    if (rows[i][0] == kStale) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (hashes[j] == hashes[i]) return false;
    }
  }
  return true;
}
}  // namespace

template <class State>
void SortedWritesTable::insert_shard(std::size_t s, std::span<Value* const> rows,
                                     std::span<const std::uint32_t> hashes, std::size_t base, ShardWork& work,
                                     State& state, bool in_store) {
  if (rows.empty()) return;
  if (in_store && base != data_.size()) {
    throw corvane::InternalError(fmt::format("a shard's rows were to follow row {} of a store of {}", base, data_.size()));
  }
  Shard& shard = hash_.shards()[s];
  const std::size_t n0 = in_store ? std::numeric_limits<std::size_t>::max() : data_.size();
  // Rows of earlier merges are in the store; this merge's are in the store
  // after them, or, numbered on from `base` (no entry of this shard names
  // the rows between the row count and it), over the shard's staged rows:
  // a shard makes at most one row per staged row, so its new row j goes to
  // the place of its staged row j, which the loop has read by then. A
  // buffer of the shard's own had held a second copy of every new row
  // while the store grew to take them, the largest share of what a
  // parallel merge needed beyond a serial one.
  auto row_at = [&](RowId id) -> std::span<Value> {
    if (id.index() < n0) return data_.get_row_mut(id);
    return {rows[id.index() - base], n_columns_};
  };
  // Adds a row and returns its number among the shard's new rows.
  auto add = [&](std::span<const Value> row) {
    if (in_store) {
      data_.add_row(row);
    } else if (row.size() != n_columns_) {
      throw corvane::InternalError("attempting to add a row with mismatched arity to table");
    } else if (Value* to = rows[work.stored]; to != row.data()) {
      std::copy(row.begin(), row.end(), to);
    }
    return work.stored++;
  };
  const std::span<const Value* const> staged_rows(rows.data(), rows.size());
  Pooled<kValueVecs> out;
  auto merge_state = [&]() -> ExecutionState& {
    if constexpr (std::is_same_v<State, ExecutionState>) {
      return state;
    } else {
      return state.get();
    }
  };
  // The keys this merge added to the shard so far, and the staged rows
  // that met a key.
  std::size_t added = 0;
  std::size_t met = 0;
  const bool stored = !shard.empty();
  // Sized at once to the slots its growth would reach at its guess: the
  // four small tables it passed through on the way, each allocated and
  // rehashed, had cost the fresh shards' merges of a detection pass a
  // twelfth to a sixth of their time. Where the rows land among the slots
  // does not reach the table's reads, whose finds give a key's one live
  // row wherever its slot lies.
  if (shard.slot_count() == 0 && grows_for_every_row(rows, hashes)) shard.reserve(rows.size());
  const bool load_staged = staged_rows_uncached(rows.size() * hash_.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The stored rows ahead are loaded only while at least half the rows
    // passed met a key: a row new to the table has no row to load, and
    // with seven rows in ten new (a proof run's merges) the walk to each
    // row's guessed entry had cost the merge more than the loads saved.
    const bool load_stored = stored && (i < kGrowthGuessAfter || 2 * met >= i);
    prefetch_ahead(shard, staged_rows, hashes, n_columns_, i, load_stored, load_staged);
    // The place of a new row a few ahead, read long before when most staged
    // rows met a key: at most one new row a step, so it is not reached yet.
    if (!in_store && work.stored + kPrefetchRowsAhead < rows.size()) {
      prefetch_read(rows[work.stored + kPrefetchRowsAhead]);
    }
    const std::span<const Value> staged(rows[i], n_columns_);
    if (staged[0] == kStale) continue;
    const Value sort_value = sort_by_ ? staged[sort_by_->index()] : Value(0);
    const std::uint64_t h = hashes[i];
    Entry* vacancy = nullptr;
    Entry* e = shard.find_or_vacancy(
        h,
        [&](RowId id) {
          std::span<const Value> row = row_at(id);
          return row[0] != kStale && key_matches(staged, row);
        },
        vacancy);
    if (e == nullptr) {
      std::size_t j = add(staged);
      if (sort_by_) work.record(sort_value, j, false);
      if (shard.capacity() == shard.size()) {
        grow_for_rest(shard, rows.size() - i, added, i);
        vacancy = nullptr;
      }
      ++added;
      shard.insert_at(vacancy, h, RowId::from_usize(base + j));
      work.changed = true;
      continue;
    }
    ++met;
    out->clear();
    if (!merge_fn_ || !*merge_fn_ || !(*merge_fn_)(merge_state(), row_at(e->row), staged, *out)) continue;
    std::size_t j = add(*out);
    if (sort_by_) work.record(sort_value, j, true);
    const std::span<Value> replaced = row_at(e->row);
    if (counts_for_rebuild(e->row)) work.went_stale.push_back({e->row, replaced[0]});
    replaced[0] = kStale;
    ++work.stale;
    if ((*out)[0] == kStale) {
      // The merge function dropped the row: no entry may name a stale row.
      ++work.stale;
      shard.erase(e);
    } else {
      e->row = RowId::from_usize(base + j);
    }
    work.changed = true;
  }
}

MergeResult SortedWritesTable::merge(ExecutionState& state) {
  MergeResult result;
  const std::size_t shards = hash_.size();

  const std::uint64_t removes = pending_->pending_removes.exchange(0);
  const std::uint64_t inserts = pending_->pending_inserts.exchange(0);
  // Every batch adds its rows to the counts before the merge that reads
  // them, so with both at zero the queues are empty: a table nothing wrote
  // to since its last merge costs no pass over its shards.
  if (removes == 0 && inserts == 0) return result;

  std::vector<std::uint64_t> removed(shards, 0);
  if (removes != 0) {
    const ShardRows<RemoveBatch> keys(pending_->removes, hash_.bits(), n_keys_, n_keys_, shard_scratch_,
                                      [](RemoveBatch& b) { return b.keys ? &*b.keys : nullptr; });
    std::vector<std::vector<StaleRow>> went_stale(rebuild_rows_ ? shards : 0);
    std::vector<StaleRow> unrecorded;
    for_each_shard(shards, spread_shards(removes), [&](std::size_t s) {
      removed[s] = remove_shard(s, keys.rows(s), keys.hashes(s), rebuild_rows_ ? went_stale[s] : unrecorded);
    });
    for (const std::vector<StaleRow>& rows : went_stale) rebuild_rows_->add_went_stale(rows);
  }
  for (std::uint64_t r : removed) {
    stale_ += r;
    if (r != 0) result.removed = true;
  }

  ShardRows<InsertBatch> staged(pending_->inserts, hash_.bits(), n_columns_, n_keys_, shard_scratch_,
                                [](InsertBatch& b) { return b.rows ? &*b.rows : nullptr; });
  const std::size_t n0 = data_.size();
  std::optional<Value> last_run;
  if (!offsets_.empty()) last_run = offsets_.back().value;
  // Only the shards with staged rows are worked out: a merge of a row or
  // two (every command of a program merges its tables) had set up and
  // passed over the work of every shard several times.
  std::vector<std::size_t> busy;
  for (std::size_t s = 0; s < shards; ++s) {
    if (!staged.rows(s).empty()) busy.push_back(s);
  }
  std::vector<ShardWork> work(busy.size());
  // Shards worked out on the pool, and the parallel merge's sort checks,
  // which take effect only above kMergeParallelThreshold: below it a merge
  // on the pool finds the serial merge's faults and run list.
  const bool parallel_inserts = spread_shards(inserts);
  const bool parallel_sort = parallel_inserts && go_parallel(inserts);
  if (parallel_inserts) {
    // A task's state says whether its merge function calls staged
    // anything, which the caller reads off its own state after a serial
    // merge: the merge's result carries it instead.
    std::vector<char> staged_writes(busy.size(), 0);
    // Each shard numbers its new rows as if every staged row of the shards
    // before it made one, as every row of a closure's merge does: then the
    // numbers are those a serial pass gives, and the entries need no
    // renumbering when the rows are published. The ranges do not overlap,
    // so any other number is still told apart when it is renumbered.
    std::size_t numbered = 0;
    for (std::size_t k = 0; k < busy.size(); ++k) {
      work[k].numbered_from = numbered;
      numbered += staged.rows(busy[k]).size();
    }
    for_each_shard(busy.size(), true, [&](std::size_t k) {
      const std::size_t s = busy[k];
      ShardState task_state(state);
      insert_shard(s, staged.rows(s), staged.hashes(s), n0 + work[k].numbered_from, work[k], task_state);
      staged_writes[k] = task_state.clone_changed() ? 1 : 0;
      if (parallel_sort) work[k].check_parallel_sort(last_run);
    });
    if (std::find(staged_writes.begin(), staged_writes.end(), 1) != staged_writes.end()) result.changed = true;
  } else {
    // Shard by shard, each shard's rows appended to the store where they
    // are published: no entry needs renumbering afterwards, and the rows
    // are copied once rather than into a buffer per shard and then again.
    data_.reserve_rows(static_cast<std::size_t>(inserts));
    std::size_t base = n0;
    for (std::size_t k = 0; k < busy.size(); ++k) {
      const std::size_t s = busy[k];
      insert_shard(s, staged.rows(s), staged.hashes(s), base, work[k], state, true);
      base += work[k].new_rows();
    }
  }

  staged.release_hashes();

  // Sort-order faults in shard order, whatever order the shards ended in,
  // and each shard's place in the store.
  std::size_t total = 0;
  for (ShardWork& w : work) {
    w.start = total;
    total += w.new_rows();
  }
  std::optional<Value> parallel_key;
  if (parallel_sort) {
    for (ShardWork& w : work) {
      if (w.violation) throw corvane::InternalError(*w.violation);
    }
    for (ShardWork& w : work) {
      if (!w.key) continue;
      if (parallel_key && *w.key != *parallel_key) {
        throw corvane::InternalError(ShardWork::key_fault(*w.key, *parallel_key));
      }
      parallel_key = w.key;
    }
  } else {
    std::optional<Value> last = last_run;
    for (ShardWork& w : work) {
      if (w.runs.empty()) continue;
      Value first = w.runs.front().first;
      if (last && first < *last) throw corvane::InternalError(ShardWork::sort_fault(first, *last, w.first_from_merge));
      if (w.violation) throw corvane::InternalError(*w.violation);
      last = w.runs.back().first;
    }
  }
  (void)RowId::from_usize(n0 + total);

  // A serial merge's rows are in the store already; a parallel one's are
  // over the first staged rows of their shards.
  const bool parallel = parallel_inserts && spread_shards(total);
  if (!parallel && parallel_inserts) {
    // One copy of each shard's rows, without the zeros a parallel copy
    // needs written first.
    data_.reserve_rows(total);
    for (std::size_t k = 0; k < busy.size(); ++k) {
      const std::span<Value* const> rows = staged.rows(busy[k]);
      for (std::size_t j = 0; j < work[k].stored; ++j) data_.add_row({rows[j], n_columns_});
    }
  }
  std::span<Value> fresh = parallel ? data_.append_rows(total) : std::span<Value>();
  for_each_index(parallel_inserts ? busy.size() : 0, parallel, [&](std::size_t k) {
    const std::size_t s = busy[k];
    ShardWork& w = work[k];
    if (w.stored == 0) return;
    const std::span<Value* const> rows = staged.rows(s);
    if (parallel) {
      Value* to = fresh.data() + w.start * n_columns_;
      for (std::size_t j = 0; j < w.stored; ++j, to += n_columns_) {
        // The rows lie scattered over the flushed batches.
        if (j + kPrefetchRowsAhead < w.stored) prefetch_read(rows[j + kPrefetchRowsAhead]);
        std::copy(rows[j], rows[j] + n_columns_, to);
      }
    }
    if (w.numbered_from == w.start) return;
    Shard& shard = hash_.shards()[s];
    if (shard.slot_count() <= kRenumberSlotsPerRow * w.stored) {
      renumber_by_scan(shard, n0 + w.numbered_from, n0 + w.start, w.stored);
      return;
    }
    for (std::size_t j = 0; j < w.stored; ++j) {
      std::span<const Value> row(rows[j], n_columns_);
      if (row[0] == kStale) continue;
      const std::uint64_t h = key_hash(row);
      const RowId provisional = RowId::from_usize(n0 + w.numbered_from + j);
      Entry* e = shard.find(h, [&](RowId id) { return id == provisional; });
      if (e == nullptr) throw corvane::InternalError("non-stale entry not mapped in hash");
      e->row = RowId::from_usize(n0 + w.start + j);
    }
  });
  for (ShardWork& w : work) {
    stale_ += w.stale;
    if (w.changed) result.changed = true;
    if (rebuild_rows_) rebuild_rows_->add_went_stale(w.went_stale);
    if (parallel_sort) continue;
    for (auto [v, j] : w.runs) {
      if (offsets_.empty() || offsets_.back().value < v) offsets_.push_back({v, RowId::from_usize(n0 + w.start + j)});
    }
  }
  if (parallel_key && (offsets_.empty() || offsets_.back().value < *parallel_key)) {
    offsets_.push_back({*parallel_key, RowId::from_usize(n0)});
  }

  shrink_sparse_shards(removed, busy, work);
  if (stale_ > std::max<std::uint64_t>(data_.size() / 2, 16)) compact();
  staged.drop();
  return result;
}

void SortedWritesTable::shrink_sparse_shards(std::span<const std::uint64_t> removed, std::span<const std::size_t> busy,
                                             std::span<const ShardWork> work) {
  // Only shards that lost keys in this merge can have fallen under their
  // load, by removals or by merged rows the merge function dropped (a
  // shard with rows replaced is looked at too: the count does not tell
  // the two apart).
  std::vector<std::size_t> sparse;
  std::size_t slots = 0;
  auto look_at = [&](std::size_t s) {
    if (!hash_.shards()[s].sparse()) return;
    sparse.push_back(s);
    slots += hash_.shards()[s].slot_count();
  };
  for (std::size_t s = 0; s < removed.size(); ++s) {
    if (removed[s] != 0) look_at(s);
  }
  for (std::size_t k = 0; k < busy.size(); ++k) {
    if (work[k].stale != 0 && removed[busy[k]] == 0) look_at(busy[k]);
  }
  for_each_shard(sparse.size(), spread_shards(slots), [&](std::size_t k) { hash_.shards()[sparse[k]].shrink_if_sparse(); });
}

void SortedWritesTable::renumber_by_scan(Shard& shard, std::size_t numbered_from, std::size_t start,
                                         std::size_t count) {
  // The shard's entries of this merge's rows are exactly those in the
  // provisional range, one per live new row: the rows of earlier merges are
  // below it, and no other shard's rows are in this shard.
  std::size_t renumbered = 0;
  shard.for_each([&](RowId& row) {
    if (row.index() < numbered_from || row.index() - numbered_from >= count) return;
    row = RowId::from_usize(row.index() - numbered_from + start);
    ++renumbered;
  });
  std::size_t live = 0;
  const Value* published = data_.raw().data() + start * n_columns_;
  for (std::size_t j = 0; j < count; ++j, published += n_columns_) {
    if (*published != kStale) ++live;
  }
  if (renumbered != live) throw corvane::InternalError("non-stale entry not mapped in hash");
}

void SortedWritesTable::compact() {
  ++major_;
  // The rows are renumbered: the next incremental rebuild counts them anew.
  if (rebuild_rows_) rebuild_rows_->clear_went_stale();
  const std::size_t n = data_.size();
  const std::size_t chunks = (n + kCompactChunk - 1) / kCompactChunk;
  const bool parallel = go_parallel(n);
  // before[r]: the live rows below r, which is r's new id when r is live.
  // Unfilled: the copying pass sets every entry, on the pool.
  UnfilledVector<std::uint32_t> before(n + 1);
  std::vector<std::size_t> starts(chunks + 1, 0);
  for_each_index(chunks, parallel, [&](std::size_t c) {
    std::size_t live = 0;
    for (std::size_t r = c * kCompactChunk; r < std::min(n, (c + 1) * kCompactChunk); ++r) {
      if (data_.get_row(RowId::from_usize(r))[0] != kStale) ++live;
    }
    starts[c + 1] = live;
  });
  for (std::size_t c = 0; c < chunks; ++c) starts[c + 1] += starts[c];
  const std::size_t live = starts[chunks];
  before[n] = static_cast<std::uint32_t>(live);
  // A store of its own, dropped with the old rows once they are copied:
  // kept for the next compaction, the old store had stayed resident at its
  // full, at least twice the live, size (a term-encoded saturation's views
  // and union-find tables held 15 MiB that way at its peak).
  RowStore compacted(n_columns_);
  std::span<Value> dst = compacted.append_rows(live);
  for_each_index(chunks, parallel, [&](std::size_t c) {
    std::size_t pos = starts[c];
    for (std::size_t r = c * kCompactChunk; r < std::min(n, (c + 1) * kCompactChunk); ++r) {
      before[r] = static_cast<std::uint32_t>(pos);
      std::span<const Value> row = data_.get_row(RowId::from_usize(r));
      if (row[0] == kStale) continue;
      std::copy(row.begin(), row.end(), dst.begin() + static_cast<std::ptrdiff_t>(pos * n_columns_));
      ++pos;
    }
  });
  std::vector<std::size_t> mapped(hash_.size(), 0);
  for_each_index(hash_.size(), parallel, [&](std::size_t s) {
    hash_.shards()[s].for_each([&](RowId& row) {
      if (data_.get_row(row)[0] == kStale) throw corvane::InternalError("shard should not map to a stale value");
      row = RowId(before[row.index()]);
      ++mapped[s];
    });
  });
  std::size_t entries = 0;
  for (std::size_t m : mapped) entries += m;
  if (entries != live) throw corvane::InternalError("non-stale entry not mapped in hash");
  std::vector<SortRun> runs;
  for (std::size_t i = 0; i < offsets_.size(); ++i) {
    std::size_t end = i + 1 < offsets_.size() ? offsets_[i + 1].start.index() : n;
    std::uint32_t s = before[offsets_[i].start.index()];
    if (s < before[end]) runs.push_back({offsets_[i].value, RowId(s)});
  }
  offsets_ = std::move(runs);
  data_ = std::move(compacted);
  stale_ = 0;
}

SortedWritesBuffer::SortedWritesBuffer(std::weak_ptr<PendingWrites> pending, std::size_t n_keys, std::size_t n_columns,
                                       unsigned shard_bits)
    : pending_(std::move(pending)), shard_bits_(shard_bits) {
  if (n_keys > std::numeric_limits<std::uint32_t>::max()) throw corvane::InternalError("n_keys should fit in u32");
  if (n_columns > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("n_columns should fit in u32");
  }
  n_keys_ = static_cast<std::uint32_t>(n_keys);
  n_columns_ = static_cast<std::uint32_t>(n_columns);
}

SortedWritesBuffer::~SortedWritesBuffer() {
  try {
    flush();
  } catch (...) {
    // A destructor must not throw; only an allocation can fail here.
  }
}

void SortedWritesBuffer::stage_insert(std::span<const Value> row) {
  if (row.size() < n_keys_) {
    throw corvane::InternalError(fmt::format("a row of {} values for a table with {} key columns", row.size(), n_keys_));
  }
  InsertBatch& batch = inserts_.current;
  if (!batch.rows) batch.rows.emplace(n_columns_);
  batch.rows->add_row(row);
}

void SortedWritesBuffer::stage_remove(std::span<const Value> key) {
  if (key.size() != n_keys_) {
    throw corvane::InternalError(
        fmt::format("a key of {} values for a table with {} key columns", key.size(), n_keys_));
  }
  RemoveBatch& batch = removes_.current;
  if (n_keys_ == 0) {
    ++batch.count;
    return;
  }
  if (!batch.keys) batch.keys.emplace(n_keys_);
  batch.keys->add_row(key);
}

template <class Batch, class Rows>
RowBuffer& SortedWritesBuffer::room_for(Staging<Batch>& staging, Rows rows, std::size_t width, std::size_t more) {
  Batch& batch = staging.current;
  if (batch.*rows) {
    const std::vector<Value>& values = (batch.*rows)->raw();
    // Set aside rather than grown: growing moved every row staged so far
    // and left up to as much room again unused, which a parallel rebuild's
    // tasks, each restaging chunk after chunk into one buffer, held
    // resident until the merge.
    if (values.size() >= kSealValues && values.capacity() - values.size() < more * width) {
      staging.sealed_rows += batch.size();
      staging.sealed.push_back(std::exchange(batch, Batch{}));
    }
  }
  if (!(batch.*rows)) (batch.*rows).emplace(width);
  return *(batch.*rows);
}

void SortedWritesBuffer::reserve(std::size_t inserts, std::size_t removes) {
  if (inserts != 0) room_for(inserts_, &InsertBatch::rows, n_columns_, inserts).reserve_rows(inserts);
  if (removes != 0 && n_keys_ != 0) room_for(removes_, &RemoveBatch::keys, n_keys_, removes).reserve_rows(removes);
}

std::unique_ptr<MutationBuffer> SortedWritesBuffer::fresh_handle() const {
  return std::make_unique<SortedWritesBuffer>(pending_, n_keys_, n_columns_, shard_bits_);
}

void SortedWritesBuffer::discard() noexcept {
  // Emptied in place: the storage serves what is staged next.
  if (inserts_.current.rows) inserts_.current.rows->clear();
  inserts_.sealed.clear();
  inserts_.sealed_rows = 0;
  if (removes_.current.keys) removes_.current.keys->clear();
  removes_.current.count = 0;
  removes_.sealed.clear();
  removes_.sealed_rows = 0;
}

std::size_t SortedWritesBuffer::staged_count(bool removals) const {
  return removals ? removes_.size() : inserts_.size();
}

void SortedWritesBuffer::rewrite_staged(bool removal, std::span<const StagedValue> values) {
  // Where staged row r is: its batch's rows and its place there.
  struct Place {
    RowBuffer* rows = nullptr;
    std::size_t row = 0;
  };
  auto place_in = [](auto& staging, auto rows, std::size_t r) -> Place {
    if (r >= staging.size()) return {};
    auto& batches = staging.sealed;
    // Rewrites are of rows staged lately, which the current batch holds.
    if (r >= staging.sealed_rows) {
      auto& b = staging.current;
      return {(b.*rows) ? &*(b.*rows) : nullptr, r - staging.sealed_rows};
    }
    std::size_t start = staging.sealed_rows;
    for (std::size_t i = batches.size(); i-- > 0;) {
      start -= batches[i].size();
      if (r >= start) return {(batches[i].*rows) ? &*(batches[i].*rows) : nullptr, r - start};
    }
    return {};
  };
  auto place = [&](std::size_t r) {
    return removal ? place_in(removes_, &RemoveBatch::keys, r) : place_in(inserts_, &InsertBatch::rows, r);
  };
  // A rewritten key needs no hash redone: the merge hashes staged keys as
  // it finds them.
  for (const StagedValue& s : values) {
    const Place p = place(s.row);
    if (p.rows == nullptr || s.col >= p.rows->arity()) {
      throw corvane::InternalError(fmt::format("no value was staged at column {} of row {}", s.col, s.row));
    }
    p.rows->get_row_mut(RowId::from_usize(p.row))[s.col] = s.value;
  }
}

void SortedWritesBuffer::flush() {
  // Most batches of a parallel run stage nothing for most tables: taking
  // the table's pending writes writes its shared counts, which every task
  // flushing at once would contend on, and a position key left undrawn
  // only leaves a gap in an order nothing else fills.
  if (inserts_.size() == 0 && removes_.size() == 0) return;
  std::shared_ptr<PendingWrites> pending = pending_.lock();
  if (!pending) {
    inserts_ = Staging<InsertBatch>{};
    removes_ = Staging<RemoveBatch>{};
    return;
  }
  // The set-aside batches before the current one, all under one key: a
  // merge keeps the push order of equal keys, which is staging order here.
  const TaskKey key = next_position_key();
  auto hand_on = [&](auto& staging, auto& queue, std::atomic<std::uint64_t>& count) {
    const std::uint64_t rows = staging.size();
    if (rows == 0) return;
    for (auto& b : staging.sealed) {
      b.key = key;
      queue.push(std::move(b));
    }
    staging.sealed.clear();
    staging.sealed_rows = 0;
    if (staging.current.size() != 0) {
      staging.current.key = key;
      queue.push(std::exchange(staging.current, {}));
    }
    count.fetch_add(rows);
  };
  hand_on(inserts_, pending->inserts, pending->pending_inserts);
  hand_on(removes_, pending->removes, pending->pending_removes);
}

}  // namespace sarvik
