// SortedWritesTable: the table behind every function and relation. Rows
// live in one append-only row store; a removed or replaced row stays as a
// stale row (first value all ones) until the table compacts. A sharded hash
// maps each key to its live row, storing only the low half of the key's
// hash and the RowId. With a sort column (a function's timestamp), rows
// are appended in non-decreasing order of it, and a run list turns
// comparisons with that column into binary searches.
//
// Writes are staged in SortedWritesBuffers, per shard, and handed on when a
// buffer is destroyed to the table's PendingWrites: one queue of inserts and
// one of removals, each batch tagged with its shard and with the task key of
// the work that flushed it. `merge` applies the batches of each shard in
// task-key order, so the result does
// not depend on which thread flushed first. Each shard's writes are worked
// out on their own (on the pool when there are many, each shard's new rows
// written over the staged rows it has read), and the shards' rows are
// published in shard order at positions fixed by a prefix sum: the rows,
// their ids and the run list are the same at every thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/concurrency/fifo_queue.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/key_row_table.h"
#include "sarvik/core-relations/maintained_index.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/rebuild_rows.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/row_store.h"
#include "sarvik/core-relations/table.h"

namespace sarvik {

// Called when a staged row meets the live row of its key: (state, current
// row, staged row, output) → whether the stored row changes; when it does,
// `out` holds the row to store. It may stage writes into other tables
// through the state, and runs on several worker threads at once, each with
// its own state.
using MergeFn = std::function<bool(ExecutionState& state, std::span<const Value> current,
                                   std::span<const Value> staged, std::vector<Value>& out)>;

// A step of a merge runs on the pool above this many items.
inline constexpr std::size_t kMergeParallelThreshold = 20000;
// A merge's removals and inserts are worked out shard by shard on the pool
// above this many staged rows, though up to kMergeParallelThreshold they
// keep the serial merge's sort checks, faults and run list: merges of a few
// thousand rows an iteration (a closure's) had all stayed on one thread.
inline constexpr std::size_t kMergeSpreadThreshold = 2048;

// Whether a rebuild of a table of `rows` rows after `displaced` new
// displaced ids visits only the rows listed under them: it pays when the
// table is large and the ids few, at most one per 8 rows, or one per 8192
// when over 10000 ids leave the full form to two or more threads.
bool rebuild_incrementally(std::size_t rows, std::size_t displaced, std::size_t threads);

// Whether an incremental rebuild of a table of `rows` rows finds the rows
// under `displaced` ids by a scan of every row rather than through the
// rebuild index, which lacks the last `unindexed` rows; `scanned` rows were
// scanned since the index was last used.
bool rebuild_by_scan(std::size_t rows, std::size_t displaced, std::size_t unindexed, std::size_t scanned);

// The rows one buffer staged between two flushes, in staging order: one
// batch per flush rather than one per shard it touched (a flush of an
// action batch spreads a few rows over every shard). The merge hashes each
// staged key once to find its shard and its slot.
struct InsertBatch {
  TaskKey key;
  std::optional<RowBuffer> rows;
  std::uint64_t size() const { return rows ? rows->size() : 0; }
};

// The removals one buffer staged between two flushes: keys, or a count
// when the table has no key columns (every removal names the empty key).
struct RemoveBatch {
  TaskKey key;
  std::optional<RowBuffer> keys;
  std::uint64_t count = 0;
  std::uint64_t size() const { return keys ? keys->size() : count; }
};

// One queue per kind of write, not per shard: the queues of a table
// nobody writes cost nothing, and a merge sorts the rows out by shard.
struct PendingWrites {
  FifoQueue<InsertBatch> inserts;
  FifoQueue<RemoveBatch> removes;
  std::atomic<std::uint64_t> pending_inserts{0};
  std::atomic<std::uint64_t> pending_removes{0};
};

// A run of rows sharing one sort value: (value, first RowId).
struct SortRun {
  Value value;
  RowId start;
  friend bool operator==(const SortRun&, const SortRun&) = default;
};

// The rows whose sort value is the one searched for, or the first row
// whose sort value exceeds it.
struct SortRunSearch {
  bool found;
  RowRange range;  // found: the run
  RowId position;  // not found
};

class SortedWritesTable final : public Table {
 public:
  static const KindId kKind;

  // A null merge function keeps the current row.
  SortedWritesTable(std::size_t n_keys, std::size_t n_columns, std::optional<ColumnId> sort_by,
                    std::vector<ColumnId> rebuild_columns, std::shared_ptr<const MergeFn> merge_fn);
  ~SortedWritesTable() override;

  KindId type_id() const override { return kKind; }
  std::unique_ptr<Table> dyn_clone() const override;
  std::unique_ptr<Table> clone_without_staged_writes() const override;
  TableSpec spec() const override;
  void clear() override;
  Subset all() const override { return RowRange(RowId(0), row_count()); }
  std::size_t len() const override { return data_.size() - stale_; }
  TableVersion version() const override { return {major_, row_count()}; }
  Subset updates_since(Offset offset) const override;
  bool row_passes(RowId row, std::span<const ScanConstraint> cs) const override;
  // The stale count is exact: every removal or replacement adds to it and
  // a compaction clears it with the stale rows.
  bool may_hold_stale_rows() const override { return stale_ != 0; }
  // Reads each row's first value in place: a join asks this of nearly
  // every row it binds, one row at a time, and two virtual calls a row
  // with the subset rebuilt row by row had cost more than the reads.
  Subset keep_live(Subset subset) const override;
  std::optional<Subset> constraint_subset(const ScanConstraint& c) const override;
  bool may_satisfy(const ScanConstraint& c) const override;
  std::size_t split_base() const override { return data_.size(); }
  std::optional<std::pair<Pooled<kValueVecs>, RowId>> get_row(std::span<const Value> key) const override;
  std::optional<Value> lookup(std::span<const Value> key, ColumnId col) const override;
  // Batched lookups call these with the hashes (`lookup_hash`) of keys
  // some rows ahead of the one they look up: the first starts loading the
  // key's hash slot, the second (once that has arrived) the row its entry
  // names, so that a lookup finds both in cache; the lookup then takes the
  // hash it carried along. A key of the wrong length hashes to something
  // that names no row.
  // The row load returns where the key's entry most likely is, which a
  // lookup with the guess compares first rather than probing again: the
  // second probe had cost more than the first. A guess holds only while
  // the table is unchanged.
  // The slot load returns the key's shard, which the row load takes rather
  // than finding it from the hash again.
  using RowGuess = KeyRowTable::Guess;
  using SlotShard = const KeyRowTable*;
  static std::uint64_t lookup_hash(std::span<const Value> key) { return hash_key(key); }
  SlotShard prefetch_slot(std::uint64_t hash) const {
    const KeyRowTable& shard = hash_.get_shard(hash);
    shard.prefetch(hash);
    return &shard;
  }
  RowGuess prefetch_row(std::uint64_t hash, SlotShard shard) const {
    const RowGuess guess = shard->guess(hash);
    if (guess.slot != nullptr && guess.slot->row.index() < data_.size()) {
      prefetch_read(data_.raw().data() + guess.slot->row.index() * n_columns_);
    }
    return guess;
  }
  // `lookup` of a key whose lookup_hash is `hash`.
  std::optional<Value> lookup_hashed(std::span<const Value> key, std::uint64_t hash, ColumnId col) const;
  // lookup_hashed as find_guessed gives its result.
  bool find_hashed(std::span<const Value> key, std::uint64_t hash, ColumnId col, Value& out) const;
  // `lookup_hashed`, given what prefetch_row guessed for the hash. Inline:
  // the batched lookups call it once a row, and the call with its checks
  // had cost a third of a lookup.
  std::optional<Value> lookup_guessed(std::span<const Value> key, std::uint64_t hash, RowGuess guess,
                                      ColumnId col) const {
    Value found;
    if (find_guessed(key, hash, guess, col, found)) return found;
    return std::nullopt;
  }
  // lookup_guessed writing the value into `out` and saying whether there
  // was one: a batched lookup writes it straight into its column, where
  // the optional, stored and read back in pieces through the stack, had
  // stalled every lookup on its own stores.
  // Forced inline: out of line, the call cost more than the compare.
  [[gnu::always_inline]] bool find_guessed(std::span<const Value> key, std::uint64_t hash, RowGuess guess, ColumnId col,
                                           Value& out) const {
    if (col.index() >= n_columns_) fault_beyond_columns(col);
    if (guess.slot == nullptr && !guess.absent) return find_hashed(key, hash, col, out);
    if (key.size() < n_keys_) fault_short_key(key.size());
    if (key.size() != n_keys_ || guess.absent) return false;
    // The guessed slot is the first a probe compares, and faults on as the
    // probe would; on a mismatch the probe goes on past it.
    const RowId id = guess.slot->row;
    // get_row faults on a row beyond the store; within it the row is read
    // in place, as get_row left to the compiler had been a call a row.
    if (id.index() >= data_.size()) data_.get_row(id);
    const Value* row = data_.raw().data() + id.index() * n_columns_;
    if (row[0] == kStale) fault_stale_entry(id);
    if (std::equal(key.begin(), key.end(), row)) {
      out = row[col.index()];
      return true;
    }
    return find_hashed(key, hash, col, out);
  }
  MergeResult merge(ExecutionState& state) override;
  std::unique_ptr<MutationBuffer> new_buffer() const override;
  // Canonicalises the rebuild columns against the union-find table: every
  // row that changes is staged again (its old key removed, the canonical
  // row inserted with `next_ts` in the sort column) for the next merge.
  // Whether anything may have changed.
  bool apply_rebuild(TableId uf_id, const WrappedTable& uf, Value next_ts, ExecutionState& state) override;
  bool rebuild_is_noop(TableId uf_id, const WrappedTable& uf) const override;
  bool has_staged_writes() const override;
  void take_staged_writes(Table& from) override;
  // Marks the table as written from values kept across rebuilds, which
  // may name ids displaced before the last one: every rebuild
  // canonicalises the rows added since the one before, at any size.
  void set_rows_from_kept_values() { rows_from_kept_values_ = true; }
  // The rebuild over every row from `from` on.
  bool rebuild_full(const Rebuilder& rebuilder, Value next_ts, ExecutionState& state, std::size_t from = 0);

  static SortRunSearch find_sort_run(std::span<const SortRun> runs, std::size_t n_rows, Value v);

  std::size_t n_keys() const { return n_keys_; }
  std::size_t n_columns() const { return n_columns_; }
  std::optional<ColumnId> sort_by() const { return sort_by_; }
  const std::vector<ColumnId>& rebuild_columns() const { return rebuild_columns_; }
  std::span<const SortRun> runs() const { return offsets_; }
  const RowStore& data() const { return data_; }
  std::uint64_t stale_count() const { return stale_; }

  // Visits every live row of the subset in subset order as (RowId, values);
  // faults with "<bound> vs. <rows>" when the subset reaches beyond the row
  // store.
  template <class F>
  void scan_generic(SubsetView subset, F&& visit) const {
    check_bound(subset);
    subset.for_each_from(0, subset.size(), [&](RowId row) {
      std::span<const Value> values = data_.get_row(row);
      if (values[0] != kStale) visit(row, values);
    });
  }
  void check_bound(SubsetView subset) const;

 private:
  using Shard = KeyRowTable;
  using Entry = KeyRowTable::Slot;
  struct ShardWork;
  struct ShardState;

  // A copy, with the queued writes copied too when `with_staged_writes`.
  SortedWritesTable(const SortedWritesTable& other, bool with_staged_writes);

  RowId row_count() const { return RowId::from_usize(data_.size()); }
  // The faults of a lookup: a column past the row, a key shorter than the
  // table's, a hash entry naming a stale row.
  [[noreturn]] void fault_beyond_columns(ColumnId col) const;
  [[noreturn]] void fault_short_key(std::size_t key_size) const;
  [[noreturn]] static void fault_stale_entry(RowId id);
  std::uint64_t key_hash(std::span<const Value> row) const { return hash_key(row.first(n_keys_)); }
  bool key_matches(std::span<const Value> key, std::span<const Value> row) const;
  // The entry of the live row with this key; faults on an entry that points
  // at a stale row.
  const Entry* probe(std::span<const Value> key) const { return probe(key, hash_key(key)); }
  const Entry* probe(std::span<const Value> key, std::uint64_t hash) const;

  // The row the entry found under `hash` most likely names, when it is in
  // the store (rows of the merge under way are not).
  void prefetch_stored_row(const Shard& shard, std::uint64_t hash) const {
    const RowId* row = shard.first_match(hash);
    if (row == nullptr || row->index() >= data_.size()) return;
    prefetch_row_lines(data_.raw().data() + row->index() * n_columns_, n_columns_ * sizeof(Value));
  }
  // Before the write of staged row i of a shard's `staged` rows (or keys)
  // whose key hashes are `hashes`, `width` values each: the loads of the staged rows after it,
  // their slots and the stored rows their entries name. The staged rows lie
  // scattered over every flushed batch, so reading them in shard order
  // misses the cache as often as the probes do. Without `stored` (a shard
  // that named no row when its merge began, whose entries name only rows
  // it has just written, or a merge whose rows mostly meet no key) the
  // stored rows are not loaded: finding them walked each key's probe
  // sequence once more.
  // Without `load_staged` the staged rows are not loaded either (see
  // staged_rows_uncached).
  void prefetch_ahead(const Shard& shard, std::span<const Value* const> staged, std::span<const std::uint32_t> hashes,
                      std::size_t width, std::size_t i, bool stored = true, bool load_staged = true) const;
  // Whether a merge of about `staged` staged rows loads them ahead of its
  // probes. Up to a few MiB the rows were staged just before the merge and
  // are still cached: loading them ahead gained nothing and had cost the
  // merges of a detection pass's fresh shards a twentieth of their time.
  // Past that a shard's rows lie one in 64 over batches the cache has let go.
  bool staged_rows_uncached(std::size_t staged) const {
    return staged * n_columns_ * sizeof(Value) > kCachedStagedBytes;
  }
  static constexpr std::size_t kCachedStagedBytes = std::size_t{4} << 20;

  // One shard's staged keys or rows (in task-key order of their batches)
  // with the low halves of their hashes; a key of a keyless table is a null pointer.
  // The counted rows it makes stale go to `went_stale`.
  std::uint64_t remove_shard(std::size_t shard, std::span<const Value* const> keys,
                             std::span<const std::uint32_t> hashes, std::vector<StaleRow>& went_stale);
  // Whether a row of the store going stale now is recorded for the
  // incremental rebuild: it was counted by one, since the last renumbering.
  bool counts_for_rebuild(RowId row) const { return rebuild_rows_ && rebuild_rows_->counts(major_, row); }
  // Works out one shard's staged rows into `work`, numbering its new rows
  // from `base`; `in_store` appends them to the store (whose size `base`
  // must be) rather than writing them over the staged rows already read.
  // The merge function runs with `state`: the caller's ExecutionState, or
  // a ShardState that clones it at the first call (a template, so that the
  // serial merge calls with the caller's state as it is).
  template <class State>
  void insert_shard(std::size_t shard, std::span<Value* const> rows, std::span<const std::uint32_t> hashes,
                    std::size_t base, ShardWork& work, State& state, bool in_store = false);
  // Moves the entries naming the `count` new rows numbered from
  // `numbered_from` to the numbers from `start` where they were published,
  // in one pass over the shard's slots; faults when a live one of those
  // rows has no entry.
  // Makes room in a full shard for the keys the `left` staged rows still to
  // merge (the current one first) are expected to add, `added` of the
  // `passed` rows before them having added a key.
  static void grow_for_rest(Shard& shard, std::size_t left, std::size_t added, std::size_t passed);
  void renumber_by_scan(Shard& shard, std::size_t numbered_from, std::size_t start, std::size_t count);
  void shrink_sparse_shards(std::span<const std::uint64_t> removed, std::span<const std::size_t> busy,
                            std::span<const ShardWork> work);
  void compact();
  // Stages the rows of `scratch` that are not stale as their rows' new
  // form; whether any was staged.
  bool restage(const IdTaggedRowBuffer& scratch, Value next_ts, MutationBuffer& buf) const;
  // The incremental rebuild runs sequentially or in parallel by the number
  // of displaced ids and the thread count; tests force either form through
  // SortedWritesTableTestPeer to compare the two on small tables.
  enum class IncrementalForm { kBySize, kSequential, kParallel };
  // Likewise the rows under the displaced ids come from a scan or from the
  // index by rebuild_by_scan, or as a test forces.
  enum class RowLookup { kBySize, kIndex, kScan };
  friend struct SortedWritesTableTestPeer;
  bool rebuild_incremental(const Rebuilder& rebuilder, const WrappedTable& uf, SubsetView updates, Value next_ts,
                           ExecutionState& state, IncrementalForm form = IncrementalForm::kBySize,
                           RowLookup lookup = RowLookup::kBySize);
  // Stages the rows from `from` on whose values are not all canonical
  // but that hold none of the ids the union-find table's rows `updates`
  // displaced (the incremental form stages those); whether any was.
  bool rebuild_added(const Rebuilder& rebuilder, const WrappedTable& uf, SubsetView updates, std::size_t from,
                     Value next_ts, ExecutionState& state);
  // Whether every value in a rebuild column of the live rows below `rows`
  // lies below `bound`, going on from what earlier calls looked at.
  bool rebuild_values_below(std::size_t rows, std::uint32_t bound);
  // The least and the largest value of each rebuild column (in the order
  // of rebuild_columns_) over the live rows below `rows`, going on from
  // what earlier calls looked at; {max, 0} for a column of no such row.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rebuild_column_ranges(std::size_t rows);
  // The rows under each of `ids` (one column), in the order the index lists
  // them, as spans into `rows`: none for an id no counted row holds.
  void scan_for_ids(const IdTaggedRowBuffer& ids, std::vector<RowId>& rows,
                    std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans) const;

  std::size_t n_keys_;
  std::size_t n_columns_;
  RowStore data_;
  std::uint64_t stale_ = 0;
  ShardData<Shard> hash_;
  std::optional<ColumnId> sort_by_;
  std::vector<SortRun> offsets_;
  std::vector<ColumnId> rebuild_columns_;
  std::shared_ptr<PendingWrites> pending_;
  std::shared_ptr<const MergeFn> merge_fn_;
  std::uint64_t major_ = 0;
  // What the incremental rebuild keeps of the rows, the version of each
  // union-find table this table last rebuilt against, and this table's own
  // version when it last passed over all its rows against each. A copy
  // keeps the two versions, which hold for its equal rows, and starts its
  // own rebuild rows when it first needs them.
  std::unique_ptr<RebuildRows> rebuild_rows_;
  DenseIdMap<TableId, TableVersion> seen_versions_;
  DenseIdMap<TableId, TableVersion> fully_rebuilt_;
  bool rows_from_kept_values_ = false;
  // For rebuild_values_below: the largest rebuild value of the rows below
  // `checked_rows_` live when looked at, in the numbering of major
  // `checked_major_`. A row that goes stale keeps its share, which only
  // makes the bound looser; a copy looks at its rows anew.
  std::uint32_t checked_max_ = 0;
  std::size_t checked_rows_ = 0;
  std::uint64_t checked_major_ = 0;
  // For rebuild_column_ranges, kept as checked_max_ is.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_;
  std::size_t ranged_rows_ = 0;
  std::uint64_t ranged_major_ = 0;

 public:
  // The arrays a merge sorts its staged rows out into by shard (a pointer
  // and a hash's low half a row), kept from one merge to the next while they hold at
  // most kKeptShardRows rows: fresh for every merge, their allocation and
  // first touches were a share of each of a closure's merges that more
  // threads did not shrink. A copy of the table starts without them.
  struct ShardScratch {
    std::unique_ptr<Value*[]> rows;
    std::unique_ptr<std::uint32_t[]> hashes;
    std::size_t capacity = 0;
  };
  static constexpr std::size_t kKeptShardRows = 1 << 14;

 private:
  ShardScratch shard_scratch_;
};

class SortedWritesBuffer final : public MutationBuffer {
 public:
  static const KindId kKind;

  SortedWritesBuffer(std::weak_ptr<PendingWrites> pending, std::size_t n_keys, std::size_t n_columns,
                     unsigned shard_bits);
  SortedWritesBuffer(const SortedWritesBuffer&) = delete;
  SortedWritesBuffer& operator=(const SortedWritesBuffer&) = delete;
  // Hands the staged batches to the table, or drops them when it is gone.
  ~SortedWritesBuffer() override;

  KindId type_id() const override { return kKind; }
  void stage_insert(std::span<const Value> row) override;
  void stage_remove(std::span<const Value> key) override;
  std::unique_ptr<MutationBuffer> fresh_handle() const override;
  void discard() noexcept override;
  std::size_t staged_count(bool removals) const override;
  void rewrite_staged(bool removal, std::span<const StagedValue> values) override;

  // Hands on the batches staged so far (the destructor's flush); the buffer
  // stays usable.
  void flush();
  // Room before the next flush: grown row by row, a large batch copied and
  // first touched its storage twice over. A batch of at least
  // kSealValues values that would have to grow is set aside instead, and
  // the rows go on in a new one; a flush hands on the set-aside batches
  // before the last, under one key.
  void reserve(std::size_t inserts, std::size_t removes) override;

  static constexpr std::size_t kSealValues = std::size_t{1} << 14;

 private:
  // The staged rows (or keys) of one kind: the batches set aside, the
  // number of rows in them, and the batch staged into.
  template <class Batch>
  struct Staging {
    std::vector<Batch> sealed;
    std::size_t sealed_rows = 0;
    Batch current;
    std::size_t size() const { return sealed_rows + current.size(); }
  };
  // Sets the current batch aside when it holds kSealValues or more and
  // `more` rows of `width` values would not fit; returns its row buffer,
  // made if need be.
  template <class Batch, class Rows>
  RowBuffer& room_for(Staging<Batch>& staging, Rows rows, std::size_t width, std::size_t more);

  Staging<InsertBatch> inserts_;
  Staging<RemoveBatch> removes_;
  std::weak_ptr<PendingWrites> pending_;
  std::uint32_t n_keys_;
  std::uint32_t n_columns_;
  unsigned shard_bits_;
};

}  // namespace sarvik
