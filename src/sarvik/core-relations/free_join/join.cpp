// Free-join evaluation: probers, the stage shapes, frame hand-on and the
// revision of the stage order.
#include "sarvik/core-relations/free_join/join.h"

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/bit_set.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/early_stages.h"
#include "sarvik/core-relations/free_join/finds_nothing.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/radix_sort.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace sarvik {
namespace join_detail {

// Stack a level of the join may use: run_stages, a stage's evaluation and
// the drain that calls the next level.
constexpr std::size_t kStackPerStage = 8192;

// A worker whose stack has less than this left hands its frames on (to a
// buffer that can), rather than descending further.
constexpr std::size_t kHandOnStackReserve = std::size_t{512} << 10;

bool stack_running_low() {
  bool known = true;
  const std::size_t left = corvane::stack_bytes_remaining(&known);
  return known && left < kHandOnStackReserve;
}

// stack_running_low asked once for every level a frame binds: the levels
// run_stages binds in its loop are all at that frame's depth, and asking
// at each had been a call per match level of a parallel closure.
class StackCheck {
 public:
  bool running_low() {
    if (!asked_) {
      low_ = stack_running_low();
      asked_ = true;
    }
    return low_;
  }

 private:
  bool asked_ = false;
  bool low_ = false;
};

SubsetNode take_node(BindingInfo& info, AtomId atom) {
  std::optional<SubsetNode> node = info.subsets.take(atom);
  if (!node) throw corvane::InternalError(fmt::format("{} has no candidate rows in the join", atom));
  return std::move(*node);
}

[[noreturn, gnu::cold, gnu::noinline]] void fault_no_node(AtomId atom) {
  throw corvane::InternalError(fmt::format("{} has no candidate rows in the join", atom));
}

// Read at every level of every match: the fault's formatting stays out of
// line so that the read itself is inlined.
inline const SubsetNode& node_of(const BindingInfo& info, AtomId atom) {
  const SubsetNode* node = info.subsets.get(atom);
  if (node == nullptr) [[unlikely]] fault_no_node(atom);
  return *node;
}

const Atom& plan_atom(const Plan& plan, AtomId atom) {
  const Atom* a = plan.atoms->get(atom);
  if (a == nullptr) throw corvane::InternalError(fmt::format("{} is not an atom of the plan", atom));
  return *a;
}

// At most this many candidate rows of a function or relation are probed on
// one column by reading them, not through an index over them: deep in a
// join most nodes hold a row or two, and an index made and dropped for each
// had been most of a closure's time.
constexpr std::size_t kScanRows = 16;

// A stage whose enumerated side has at most this many keys probes a larger
// node by reading its rows once per key, rather than indexing them first:
// deep in a join such a node is often a few hundred rows probed once, and
// indexing it on every visit had cost far more than the reads.
constexpr std::size_t kProbeOnlyKeys = 4;

// A stage whose enumerated side has at least this many keys, in a search
// run as tasks, is enumerated in chunks run as tasks of their own: below
// it a chunk's keys cost less than its task.
constexpr std::size_t kChunkedKeys = 2048;

// A fused stage over at least this many cover rows, in a search run as
// tasks, scans them in chunks of kCoverChunkRows run as tasks of their own.
constexpr std::size_t kChunkedCoverRows = 2048;
constexpr std::size_t kCoverChunkRows = 512;

// A pair stage probing a function's key index by at least this many keys
// loads their slots and rows a block ahead (StageRun::pair_ahead): deep in
// a join most such stages probe a key or two, which the block's setup
// would only slow.
constexpr std::size_t kAheadKeys = 2 * kPrefetchSlotsAhead;

// The values of a chunk of a pair stage answered by reading both nodes.
constexpr std::size_t kReadChunkKeys = 512;

// A node of at least this many rows of a function or relation, with two or
// more threads, has its index over one column built apart (index_apart):
// a closure step's new rows are a few thousand, and their index, built on
// the search task alone, had been about half of what that step's parallel
// search left serial.
constexpr std::size_t kIndexApartRows = 2048;

// The rows of a chunk of index_apart's first and second passes.
constexpr std::size_t kIndexApartChunk = 512;

// The value index over `rows` on column `col` that an index over them
// built row by row would be, built on the calling thread's pool in
// isolation (run_isolated: it is built under its cache's lock): the rows'
// shards are found in fixed chunks of rows, the rows are then placed, chunk
// by chunk, in shard order, and each shard takes its rows in row order, as
// the row-by-row build gives them to it.
ValueIndex index_apart(const SortedWritesTable& t, SubsetView rows, ColumnId col) {
  if (col.index() >= t.n_columns()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", col, t.n_columns()));
  }
  t.check_bound(rows);
  const std::size_t n = rows.size();
  ValueIndex index = ValueIndex::for_rows(n);
  const std::size_t shards = index.shard_count();
  const std::size_t chunks = (n + kIndexApartChunk - 1) / kIndexApartChunk;
  // Per row position: its value and row, and its shard (none for a stale
  // row, which no index lists).
  constexpr std::uint8_t kNoShard = 0xFF;
  static_assert(kTableShardBits < 8, "a shard number must fit below kNoShard");
  std::vector<Value> values(n);
  std::vector<RowId> ids(n);
  std::vector<std::uint8_t> shard_of(n);
  // counts[c * shards + s]: the live rows of chunk c in shard s, then where
  // the chunk's first such row goes.
  std::vector<std::size_t> counts(chunks * shards);
  std::vector<std::size_t> shard_start(shards + 1);
  std::vector<std::pair<Value, RowId>> placed;
  run_isolated([&] {
    parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
      for (std::size_t c = begin; c < end; ++c) {
        std::size_t at = c * kIndexApartChunk;
        rows.for_each_from(at, kIndexApartChunk, [&](RowId row) {
          const std::span<const Value> r = t.data().get_row(row);
          ids[at] = row;
          if (r[0] == kStale) {
            shard_of[at++] = kNoShard;
            return;
          }
          const Value v = r[col.index()];
          const std::size_t shard = index.shard_of_hash(ValueIndex::hash_of(v));
          values[at] = v;
          shard_of[at++] = static_cast<std::uint8_t>(shard);
          ++counts[c * shards + shard];
        });
      }
    });
    std::size_t total = 0;
    for (std::size_t s = 0; s < shards; ++s) {
      shard_start[s] = total;
      for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t k = counts[c * shards + s];
        counts[c * shards + s] = total;
        total += k;
      }
    }
    shard_start[shards] = total;
    placed.resize(total);
    parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
      for (std::size_t c = begin; c < end; ++c) {
        const std::size_t last = std::min(n, (c + 1) * kIndexApartChunk);
        for (std::size_t at = c * kIndexApartChunk; at < last; ++at) {
          if (shard_of[at] == kNoShard) continue;
          placed[counts[c * shards + shard_of[at]]++] = {values[at], ids[at]};
        }
      }
    });
    parallel_for(shards, [&](std::size_t begin, std::size_t end) {
      for (std::size_t s = begin; s < end; ++s) {
        ValueShard& shard = index.shard(s);
        for (std::size_t i = shard_start[s]; i < shard_start[s + 1]; ++i) shard.add(placed[i].first, placed[i].second);
      }
    });
  });
  return index;
}

// An atom's access path for one stage: the table's shared index (when the
// atom's rows are a dense run of more than half the table), its few rows
// read in place, or an index over the atom's own rows. It holds the atom's
// node until the stage puts it back. With `may_defer`, the index over the
// atom's own rows is put off until the stage asks for it (materialize), so
// that a node only probed a few times is read instead.
class Prober {
 public:
  // With `may_key`, a prober on exactly a function's key columns probes
  // the table's own key index (see keyed_) unless the stage enumerates it.
  // With `may_list`, a prober enumerated on a function's one key column
  // lists the node's rows in its index's order (list_keys) unless that
  // index exists already.
  Prober(JoinState& join, const Plan& plan, BindingInfo& info, AtomId atom, std::span<const ColumnId> cols,
         bool may_defer = false, bool may_key = false, bool may_list = false)
      : atom_(atom), node_(take_node(info, atom)), join_(&join), shared_caches_(info.shared_caches) {
    if (cols.empty()) throw corvane::InternalError("a prober needs at least one column");
    TableInfo& table = join.db().get_table_info(plan_atom(plan, atom).table);
    table_ = &table.table.table();
    const Subset full = table.table->all();
    bool cacheable = node_.subset.is_dense() && full.size() / 2 < node_.subset.size();
    for (ColumnId c : cols) cacheable = cacheable && !table.spec.uncacheable(c);
    if (cacheable) {
      outer_ = !(full.is_dense() && full.range() == node_.subset.range());
      // The shared index is put off while the key index answers the
      // probes: over a proof table it had been a quarter of a run's peak.
      if (may_key && key_probe(table, cols, true)) return;
      share_index(table, cols);
      return;
    }
    if (cols.size() == 1 && node_.subset.size() <= kScanRows && table_->type_id() == SortedWritesTable::kKind) {
      scan_rows(static_cast<const SortedWritesTable&>(*table_), cols[0]);
      return;
    }
    if (may_key && key_probe(table, cols, false)) return;
    if (cols.size() == 1) {
      if (!node_.cache) node_.cache = new_cache(table);
      wrapped_ = &table.table;
      column_ = cols[0];
      if (may_list && node_.cache->slot(column_).get() == nullptr && list_keys()) return;
      if (may_defer && table_->type_id() == SortedWritesTable::kKind && node_.cache->slot(column_).get() == nullptr &&
          node_.cache->first_unindexed_read()) {
        const auto& t = static_cast<const SortedWritesTable&>(*table_);
        if (column_.index() >= t.n_columns()) {
          throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", column_, t.n_columns()));
        }
        deferred_ = true;
        return;
      }
      materialize();
    } else {
      own_key_ = std::make_unique<KeyTupleIndex>(table.table.build_key_index(node_.subset.as_view(), cols));
      key_ = own_key_.get();
    }
  }

  AtomId atom() const { return atom_; }
  const Table& table() const { return *table_; }
  const SubsetNode& node() const { return node_; }
  SubsetNode release() { return std::move(node_); }

  bool deferred() const { return deferred_; }
  bool keyed() const { return keyed_ != nullptr; }
  // The table whose key index a keyed prober probes, else null.
  const SortedWritesTable* keyed_table() const { return keyed_; }

  // Gives up the key probes of a keyed prober the stage enumerates, for
  // the index over the node's rows that it would otherwise have built
  // at once: enumerated, its keys come in that index's order.
  void index_keyed() {
    if (keyed_ == nullptr) return;
    if (keyed_->n_keys() != 1) throw corvane::InternalError("a keyed prober of several columns was enumerated");
    if (shared_ != nullptr) {
      keyed_ = nullptr;
      key_count_.reset();
      share_index(*shared_, std::span<const ColumnId>(&column_, 1));
      return;
    }
    keyed_ = nullptr;
    materialize();
  }

  // Before `probes` probes of a keyed prober of one key column whose node
  // holds a small part of its table (the rows of a union-find new since a
  // rule's last run, probed by every old row of a view), a filter of the
  // node's keys: a probe of a key it lacks then reads one bit rather than
  // the table's key index, whose slots, spread over the whole table, each
  // probe had met in memory. Only read once built, by any thread. Out of
  // line, so that the frame of each join level's stage stays small.
  [[gnu::noinline]] void filter_keys(std::size_t probes) {
    if (keyed_ == nullptr || shared_ != nullptr || keyed_->n_keys() != 1 || key_filter_ != nullptr) return;
    const std::size_t n = node_.subset.size();
    if (n == 0 || probes < n || 4 * n > keyed_->data().size()) return;
    // Sixteen bits a key: one probe in sixteen of a key the node lacks
    // still reads the table.
    const int bits = std::max(6, static_cast<int>(std::bit_width(16 * n - 1)));
    key_filter_ = std::make_unique<std::uint64_t[]>(std::size_t{1} << (bits - 6));
    key_filter_shift_ = static_cast<std::int8_t>(64 - bits);
    keyed_->scan_generic(node_.subset.as_view(), [&](RowId, std::span<const Value> row) {
      const std::size_t slot = key_filter_slot(row[0]);
      key_filter_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    });
  }

  // Whether the prober is keyed in place of the table's shared index, whose
  // key count, which the stage compares, counts the keys of rows gone stale
  // since it was built: known only once the index is, and at least the
  // table's live rows.
  bool bounded() const { return keyed_ != nullptr && shared_ != nullptr; }
  std::size_t least_len() const { return keyed_->len(); }

  // Settles a bounded prober's key count before the stage compares it:
  // when another prober has fewer keys than its least, the stage cannot
  // enumerate it, and that least stands in for the count (each of the
  // stage's choices then falls as the true count makes it); otherwise it
  // takes the shared index.
  void settle_len(bool outnumbered) {
    if (!bounded()) return;
    if (outnumbered) {
      key_count_ = least_len();
      return;
    }
    index_keyed();
  }

  // Builds (or finds in the node's cache) the index a deferred prober put
  // off.
  void materialize() {
    if (value_ != nullptr || wrapped_ == nullptr || keyed_ != nullptr) return;
    deferred_ = false;
    const WrappedTable& wrapped = *wrapped_;
    const ColumnId col = column_;
    const SubsetView rows = node_.subset.as_view();
    const Table& table = *table_;
    value_ = &node_.cache->slot(col).get_or_init([&] {
      if (rows.size() >= kIndexApartRows && table.type_id() == SortedWritesTable::kKind && thread_count() > 1) {
        return index_apart(static_cast<const SortedWritesTable&>(table), rows, col);
      }
      return wrapped.build_value_index(rows, col);
    });
  }

  // Whether a deferred prober's live rows hold more than `n` distinct
  // values in its column. The read stops once they do, which in a node
  // of distinct values is after a few rows.
  bool more_keys_than(std::size_t n) const {
    if (n > kProbeOnlyKeys) {
      // Values below 64 per row of the node are marked in bits, grown as
      // they come, the rest in a hash set: counting the values of a node
      // of a few thousand rows against as many keys had been a quarter of
      // the stage choices of a term-encoded saturation, most of it in the
      // set's inserts and regrowth.
      const std::size_t bound = node_.subset.size() * 64;
      BitSet marked;
      absl::flat_hash_set<Value> others;
      return more_keys_than(n, [&](Value v) {
        const std::size_t i = v.index();
        if (i >= bound) return others.insert(v).second;
        if (marked.size() <= i) marked.resize(std::min(bound, std::max(i + 1, marked.size() * 2)));
        if (marked.test(i)) return false;
        marked.set(i);
        return true;
      });
    }
    absl::InlinedVector<Value, kProbeOnlyKeys + 1> seen;
    return more_keys_than(n, [&](Value v) {
      if (std::find(seen.begin(), seen.end(), v) != seen.end()) return false;
      seen.push_back(v);
      return true;
    });
  }

  // Indexes, of a deferred prober's rows, only those under values the
  // enumerated prober `outer` may give as keys: the stage probes this one
  // with those keys alone, and each finds the rows an index over every
  // row lists under it, in row order. A node of most of a table's rows
  // had been indexed in full to be probed by a few thousand keys. The
  // index is the prober's own: the node's cache serves later readers,
  // which probe it with other keys.
  void narrow_to(const Prober& outer) {
    const SortedWritesTable& t = deferred_table();
    const std::size_t col = column_.index();
    const SubsetView rows = node_.subset.as_view();
    narrowed_ = std::make_unique<ValueIndex>(ValueIndex::for_rows(0));
    // The outer keys as bits, when they are small enough for a set of
    // at most 8 bytes per row of the node: a probe of the outer index per
    // row, nearly all for values it lacks, had cost a fortieth of the term
    // encoding's instructions on an AC saturation.
    // The rows come in ascending order: a run of one value joins its entry
    // without finding it again, as adding them one by one would file them.
    ValueRunAdder adder(*narrowed_);
    if (std::optional<BitSet> given = outer.key_bits(rows.size() * 64)) {
      t.scan_generic(rows, [&](RowId row, std::span<const Value> values) {
        if (given->test(values[col].index())) adder.add(values[col], row);
      });
    } else {
      t.scan_generic(rows, [&](RowId row, std::span<const Value> values) {
        if (outer.may_give(values[col])) adder.add(values[col], row);
      });
    }
    value_ = narrowed_.get();
    deferred_ = false;
  }

  // The values may_give accepts, as bits, when every one is below `bound`.
  std::optional<BitSet> key_bits(std::size_t bound) const {
    if (keyed_ != nullptr) throw corvane::InternalError("a keyed prober's keys were asked for before its index was built");
    if (deferred_) throw corvane::InternalError("a deferred prober's keys were asked for before its index was built");
    if (listing_) throw corvane::InternalError("a prober listing a function's keys was asked for them as bits");
    std::vector<std::size_t> keys;
    if (scanning_) {
      for (Value v : scanned_keys_) keys.push_back(v.index());
    } else if (value_ != nullptr) {
      value_->for_each([&](std::span<const Value> key, SubsetView) { keys.push_back(key[0].index()); });
    } else {
      return std::nullopt;
    }
    const auto top = std::max_element(keys.begin(), keys.end());
    if (top != keys.end() && *top >= bound) return std::nullopt;
    BitSet bits(top == keys.end() ? 0 : *top + 1);
    for (std::size_t k : keys) bits.set(k);
    return bits;
  }

  // Whether `v` may be one of the keys for_each gives: each of them is, and
  // so are the values of a shared index outside the node.
  bool may_give(Value v) const {
    if (keyed_ != nullptr) throw corvane::InternalError("a keyed prober's keys were asked for before its index was built");
    if (deferred_) throw corvane::InternalError("a deferred prober's keys were asked for before its index was built");
    if (listing_) throw corvane::InternalError("a prober listing a function's keys was probed");
    if (scanning_) return std::find(scanned_keys_.begin(), scanned_keys_.end(), v) != scanned_keys_.end();
    if (value_ != nullptr) return value_->get(v).has_value();
    return true;
  }

  // The fixed pieces for_each's keys can be enumerated in, each by
  // for_each_chunk: the shards of a sharded index, else the whole.
  std::size_t chunk_count() const {
    if (deferred_ || scanning_ || listing_ || keyed_ != nullptr || value_ == nullptr || value_->flat()) return 1;
    return value_->shard_count();
  }

  // for_each restricted to the keys of chunk i, in for_each's order.
  template <class F>
  void for_each_chunk(std::size_t i, F&& visit) const {
    if (chunk_count() == 1) {
      if (i != 0) throw corvane::InternalError("an enumeration was cut into more chunks than it has");
      return for_each(visit);
    }
    if (outer_) return value_->for_each_of_shard_in(i, node_.subset.as_view(), visit);
    value_->for_each_of_shard(i, visit);
  }

  std::size_t len() const {
    if (deferred_) throw corvane::InternalError("a deferred prober's index was read before it was built");
    if (narrowed_) throw corvane::InternalError("a narrowed prober's keys were counted");
    if (scanning_) return scanned_keys_.size();
    if (listing_) return scanned_.size();
    if (keyed_ != nullptr) return keyed_len();
    // A shared index counts its keys over all its shards, and the choice of
    // a stage's outer side asks each prober several times.
    if (!key_count_) {
      if (shared_value_) {
        key_count_ = join_->shared_key_count(*value_);
      } else {
        key_count_ = value_ != nullptr ? value_->key_count() : key_->key_count();
      }
    }
    return *key_count_;
  }

  // The atom's rows under `key`, none when it has none.
  std::optional<Subset> get_subset(std::span<const Value> key) const {
    if (key.empty() || (key_ != nullptr && key.size() < key_->arity())) {
      throw corvane::InternalError("a probe key is shorter than the index");
    }
    if (keyed_ != nullptr) return keyed_under(key);
    if (listing_) throw corvane::InternalError("a prober listing a function's keys was probed");
    if (scanning_) {
      Subset out = scanned_under(key[0]);
      if (out.empty()) return std::nullopt;
      return out;
    }
    if (deferred_) {
      // The live rows holding the key in row order: the entry an index
      // over them would give.
      Subset out;
      deferred_table().scan_generic(node_.subset.as_view(), [&](RowId row, std::span<const Value> values) {
        if (values[column_.index()] == key[0]) out.push(row);
      });
      if (out.empty()) return std::nullopt;
      return out;
    }
    std::optional<SubsetView> rows =
        value_ != nullptr ? value_->get(key[0]) : key_->get(key.first(key_->arity()));
    if (!rows) return std::nullopt;
    Subset out = to_owned(*rows);
    if (outer_) {
      out.intersect(node_.subset.as_view());
      if (out.empty()) return std::nullopt;
    }
    return out;
  }

  // visit(key, rows) for every key, restricted to the atom's rows.
  template <class F>
  void for_each(F&& visit) const {
    auto call = [&](std::span<const Value> key, SubsetView rows) {
      if (key.empty()) throw corvane::InternalError("an index enumeration gave an empty key");
      visit(key, rows);
    };
    if (deferred_) throw corvane::InternalError("a deferred prober's index was read before it was built");
    if (keyed_ != nullptr) throw corvane::InternalError("a keyed prober's keys were enumerated");
    if (narrowed_) throw corvane::InternalError("a narrowed prober's keys were enumerated");
    if (listing_) {
      for (const ScannedRow& r : scanned_) {
        const Subset rows(RowRange(r.row, RowId::from_usize(r.row.index() + 1)));
        visit(std::span<const Value>(&r.value, 1), rows.as_view());
      }
    } else if (scanning_) {
      for (const Value& v : scanned_keys_) {
        const Subset rows = scanned_under(v);
        visit(std::span<const Value>(&v, 1), rows.as_view());
      }
    } else if (value_ != nullptr) {
      if (outer_) {
        value_->for_each_in(node_.subset.as_view(), call);
      } else {
        value_->for_each(call);
      }
    } else if (outer_) {
      key_->for_each_in(node_.subset.as_view(), call);
    } else {
      key_->for_each(call);
    }
  }

 private:
  struct ScannedRow {
    Value value;
    RowId row;
  };

  // Reads the live rows of the node (as an index over them would, faulting
  // on rows beyond the store) and orders their distinct values as that
  // index visits them: by the shard of the sharded form, then by first
  // appearance.
  void scan_rows(const SortedWritesTable& t, ColumnId col) {
    if (col.index() >= t.n_columns()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", col, t.n_columns()));
    }
    scanning_ = true;
    const std::size_t c = col.index();
    t.scan_generic(node_.subset.as_view(), [&](RowId row, std::span<const Value> values) {
      const Value v = values[c];
      scanned_.push_back({v, row});
      if (std::find(scanned_keys_.begin(), scanned_keys_.end(), v) == scanned_keys_.end()) scanned_keys_.push_back(v);
    });
    order_by_shard();
  }

  // Puts the scanned values, in first appearance, in the shards' order,
  // keeping first appearance within a shard: a node holds at most 16 rows,
  // and ordering its few values once had cost less than inserting each in
  // place as it came.
  void order_by_shard() {
    const std::size_t n = scanned_keys_.size();
    if (n < 2) return;
    static_assert(kTableShardBits <= 8, "a shard number must fit in a byte");
    // A node read in place has at most kScanRows rows, so as many values.
    std::array<std::uint8_t, kScanRows> held;
    std::vector<std::uint8_t> more(n > kScanRows ? n : 0);
    std::uint8_t* shards = n > kScanRows ? more.data() : held.data();
    for (std::size_t i = 0; i < n; ++i) shards[i] = static_cast<std::uint8_t>(ValueIndex::sharded_shard_of(scanned_keys_[i]));
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint8_t shard = shards[i];
      const Value v = scanned_keys_[i];
      std::size_t at = i;
      for (; at > 0 && shards[at - 1] > shard; --at) {
        shards[at] = shards[at - 1];
        scanned_keys_[at] = scanned_keys_[at - 1];
      }
      shards[at] = shard;
      scanned_keys_[at] = v;
    }
  }

  // Lists the node's live rows in the order an index over them on the
  // table's one key column visits its values, when the prober is on that
  // column: each live row holds a key of its own, so the index would list
  // each row under its own value, visited by the value's shard of the
  // sharded form and then by row. A one-scan stage over the terms of one
  // type (twenty thousand of a detection's type facts) had built that
  // index only to walk its keys once, a fifth of the time of the query
  // whose stage it was. Faults on rows beyond the store, as the index does.
  bool list_keys() {
    if (table_->type_id() != SortedWritesTable::kKind) return false;
    const auto& t = static_cast<const SortedWritesTable&>(*table_);
    if (t.n_keys() != 1 || column_.index() != 0) return false;
    std::vector<ScannedRow> rows;
    rows.reserve(node_.subset.size());
    t.scan_generic(node_.subset.as_view(), [&](RowId row, std::span<const Value> values) {
      rows.push_back({values[0], row});
    });
    constexpr std::size_t kShards = std::size_t{1} << kTableShardBits;
    static_assert(kTableShardBits <= 8, "a shard number must fit in a byte");
    std::vector<std::uint8_t> shard_of_row(rows.size());
    std::array<std::size_t, kShards + 1> starts{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      shard_of_row[i] = static_cast<std::uint8_t>(ValueIndex::sharded_shard_of(rows[i].value));
      ++starts[shard_of_row[i] + 1];
    }
    for (std::size_t k = 0; k < kShards; ++k) starts[k + 1] += starts[k];
    scanned_.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) scanned_[starts[shard_of_row[i]]++] = rows[i];
    listing_ = true;
    return true;
  }

  // The scanned rows holding `v`, in row order, in the form an index entry
  // would give them (a range while they are contiguous).
  Subset scanned_under(Value v) const {
    Subset out;
    for (const ScannedRow& r : scanned_) {
      if (r.value == v) out.push(r.row);
    }
    return out;
  }

  // A cache for the node, over the indexes of other nodes of the same
  // rows where the run shares them.
  std::shared_ptr<ColumnCache> new_cache(const TableInfo& table) const {
    if (shared_caches_ != nullptr) {
      if (std::shared_ptr<ColumnCache> c = shared_caches_->cache_for(table.id, node_.subset, table.spec.arity())) {
        return c;
      }
    }
    return std::make_shared<ColumnCache>(table.spec.arity());
  }

  const SortedWritesTable& deferred_table() const { return static_cast<const SortedWritesTable&>(*table_); }

  // Reads the table's shared index over `cols`, the node's rows a dense
  // run of most of the table.
  void share_index(TableInfo& table, std::span<const ColumnId> cols) {
    if (cols.size() == 1) {
      value_ = &join_->shared_value_index(table, cols[0]);
      shared_value_ = true;
    } else {
      cached_key_ = table.key_index(cols);
      key_ = &cached_key_->get(table.table);
    }
  }

  // Makes the prober keyed when `cols` are the key columns of a function,
  // in order, and no index over the node's column is built yet: each key
  // has at most one live row, which the table's key index names, so the
  // rows an index over the node would list under a key are that row when
  // the node holds it. An atom whose key the plan binds before it is
  // probed (a proof atom of the term encoding) had had an index built over
  // its whole table on every run, a quarter of a proof run's peak memory.
  // With `shared`, the prober would otherwise read the table's shared
  // index, which it takes should the stage need it.
  bool key_probe(TableInfo& table, std::span<const ColumnId> cols, bool shared) {
    if (table_->type_id() != SortedWritesTable::kKind) return false;
    const auto& t = static_cast<const SortedWritesTable&>(*table_);
    if (t.n_keys() == 0 || cols.size() != t.n_keys()) return false;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (cols[i].index() != i) return false;
    }
    if (shared) {
      shared_ = &table;
      column_ = cols[0];
    } else if (cols.size() == 1) {
      if (node_.cache && node_.cache->slot(cols[0]).get() != nullptr) return false;
      if (!node_.cache) node_.cache = new_cache(table);
      // Kept for index_keyed, should the stage enumerate this prober.
      wrapped_ = &table.table;
      column_ = cols[0];
    }
    // A node beyond the store faults here, as the index over it would.
    t.check_bound(node_.subset.as_view());
    keyed_ = &t;
    return true;
  }

  std::size_t key_filter_slot(Value v) const {
    return static_cast<std::size_t>((std::uint64_t{v.raw()} * 0x9E3779B97F4A7C15ull) >> key_filter_shift_);
  }

  // The node's row holding `key`, as an index entry of one row gives it.
  std::optional<Subset> keyed_under(std::span<const Value> key) const {
    const SortedWritesTable& t = *keyed_;
    if (key.size() < t.n_keys()) throw corvane::InternalError("a probe key is shorter than the index");
    if (key_filter_ != nullptr) {
      const std::size_t slot = key_filter_slot(key[0]);
      if ((key_filter_[slot / 64] >> (slot % 64) & 1) == 0) return std::nullopt;
    }
    key = key.first(t.n_keys());
    const std::uint64_t hash = SortedWritesTable::lookup_hash(key);
    const KeyRowTable::Slot* slot = t.prefetch_slot(hash)->find(hash, [&](RowId row) {
      const std::span<const Value> r = t.data().get_row(row);
      return std::equal(key.begin(), key.end(), r.begin());
    });
    if (slot == nullptr) return std::nullopt;
    const RowId row = slot->row;
    if (!holds(node_.subset, row)) return std::nullopt;
    return Subset(RowRange(row, RowId::from_usize(row.index() + 1)));
  }

  static bool holds(const Subset& subset, RowId row) {
    if (subset.is_dense()) return subset.range().start() <= row && row < subset.range().end();
    const std::span<const RowId> rows = subset.sorted().view();
    return std::binary_search(rows.begin(), rows.end(), row);
  }

  // The keys of a keyed node: its live rows, one key each. Counted once
  // per node, whose rows do not change while the stage holds it.
  std::size_t keyed_len() const {
    if (key_count_) return *key_count_;
    if (shared_ != nullptr) throw corvane::InternalError("a keyed prober's key count was read before it was settled");
    const SortedWritesTable& t = *keyed_;
    std::size_t n = node_.subset.size();
    if (t.may_hold_stale_rows()) {
      if (node_.cache) {
        if (std::optional<std::size_t> known = node_.cache->live_rows()) {
          key_count_ = *known;
          return *known;
        }
      }
      n = 0;
      t.scan_generic(node_.subset.as_view(), [&](RowId, std::span<const Value>) { ++n; });
      if (node_.cache) node_.cache->set_live_rows(n);
    }
    key_count_ = n;
    return n;
  }

  // more_keys_than over the live rows with `first_sight(v)`, true on a
  // value's first sight only, counting them.
  template <class FirstSight>
  bool more_keys_than(std::size_t n, FirstSight&& first_sight) const {
    const SortedWritesTable& t = deferred_table();
    const SubsetView rows = node_.subset.as_view();
    t.check_bound(rows);
    // No more values than rows: a node of no more rows than the others'
    // fewest keys (a closure's new rows) had been read in full to show it.
    if (rows.size() <= n) return false;
    std::size_t seen = 0;
    Offset at = 0;
    bool more = true;
    while (more && seen <= n) {
      std::tie(more, at) = rows.for_each_from(at, kScanRows, [&](RowId row) {
        std::span<const Value> values = t.data().get_row(row);
        if (values[0] == kStaleValue || seen > n) return;
        if (first_sight(values[column_.index()])) ++seen;
      });
    }
    return seen > n;
  }

  AtomId atom_;
  // Beside the atom, in the room its alignment leaves: each join level's
  // frame holds its stage's probers.
  // Whether value_ is the table's shared index, whose keys the join counts.
  bool shared_value_ = false;
  std::int8_t key_filter_shift_ = 0;
  SubsetNode node_;
  const Table* table_ = nullptr;
  // The index over the node's own rows: its table and column.
  const WrappedTable* wrapped_ = nullptr;
  ColumnId column_{0};
  bool outer_ = false;
  bool scanning_ = false;
  // Enumerating scanned_, a function's key column's live rows in its
  // index's order (list_keys).
  bool listing_ = false;
  bool deferred_ = false;
  // The table of a keyed prober, whose probes read the table's key index
  // rather than an index over the node's rows.
  const SortedWritesTable* keyed_ = nullptr;
  // The table whose shared index a keyed prober puts off.
  TableInfo* shared_ = nullptr;
  // A keyed prober's filter of the keys its node holds (see filter_keys),
  // one bit per hashed key, the slot the top bits of the hash below the
  // shift; null when every probe reads the table.
  std::unique_ptr<std::uint64_t[]> key_filter_;
  absl::InlinedVector<ScannedRow, 4> scanned_;
  absl::InlinedVector<Value, 4> scanned_keys_;
  // The join, which holds the shared value indexes its probers read.
  JoinState* join_;
  // Where the run shares the column caches of large nodes, if it does.
  SharedNodeCaches* shared_caches_;
  std::shared_ptr<CachedKeyIndex> cached_key_;
  // Behind a pointer, so that a prober moves without invalidating key_.
  std::unique_ptr<KeyTupleIndex> own_key_;
  // The index narrow_to built, which value_ then points at.
  std::unique_ptr<ValueIndex> narrowed_;
  const ValueIndex* value_ = nullptr;
  const KeyTupleIndex* key_ = nullptr;
  // The keys of value_ or key_, counted on the first len(): neither changes
  // while the prober holds it.
  mutable std::optional<std::size_t> key_count_;
};

// A stage's probers; most stages scan one or two atoms.
using Probers = absl::InlinedVector<Prober, 2>;
// An order of a fused stage's intersected atoms: the plan's, or up to 16
// positions of four bits each, packed into a word so that a join level's
// frame grows by no more than that.
struct ProbeOrder {
  static constexpr std::size_t kMaxPacked = 16;
  std::uint64_t packed = 0;
  bool reordered = false;
  std::size_t at(std::size_t k) const { return reordered ? static_cast<std::size_t>((packed >> (4 * k)) & 15) : k; }
};

// The atom's rows that are live and pass `cs`. Most calls have nothing to
// test, and every match of a stage makes one or two of them: those hand
// the rows back without passing them through the filters.
Subset refine(const Table& table, Subset rows, std::span<const ScanConstraint> cs) {
  if (cs.empty() && !table.may_hold_stale_rows()) return rows;
  return table.filter_all(table.keep_live(std::move(rows)), cs);
}

// Whether refine may drop rows of the table's: a stage's tables do not
// change while it runs, so a stage asks once rather than at every key.
bool refines(const Table& table, std::span<const ScanConstraint> cs) {
  return !cs.empty() || table.may_hold_stale_rows();
}

// What binding a one-row node's variable came to.
enum class OneRow : std::uint8_t {
  kBound,     // the variable holds the row's value: the stages below run
  kRejected,  // the row is stale or fails its constraints (or the run
              // stopped): the descent ends here
  kGeneral,   // not a node of one row the join can read in place: the
              // general road takes the stage
};

// A node of one row of a function or relation binds the variable from
// that row, with no prober, no frame batch and no task. Deep in a join
// nearly every node holds one row, and the general road cost several
// allocations and, on the parallel run, a task per match. Whether the
// descent runs here or as a task, the matches come in the same order.
OneRow bind_one_row(JoinState& join, const Plan& plan, BindingInfo& info, const ActionBuffer& buffer,
                    const SingleScan& scan, Variable var, const SubsetNode& node, StackCheck& stack) {
  // The node's one row, read from the subset's form directly: this runs
  // at nearly every level of every match.
  const Subset& subset = node.subset;
  RowId row;
  if (subset.is_dense()) {
    if (subset.range().size() != 1) return OneRow::kGeneral;
    row = subset.range().start();
  } else {
    if (subset.sorted().size() != 1) return OneRow::kGeneral;
    row = subset.sorted().back();
  }
  if (buffer.hands_on_deep_frames() && stack.running_low()) return OneRow::kGeneral;
  const SortedWritesTable* found = join.sorted_writes_of(plan, scan.atom);
  if (found == nullptr) return OneRow::kGeneral;
  const SortedWritesTable& t = *found;
  if (scan.column.index() >= t.n_columns()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", scan.column, t.n_columns()));
  }
  // A row beyond the table faults in row_passes's read, as a bound check
  // of the one-row subset would.
  if (join.state().should_stop() || !t.row_passes(row, scan.constraints)) return OneRow::kRejected;
  info.bindings.insert(var, t.data().get_row(row)[scan.column.index()]);
  return OneRow::kBound;
}

// A fused stage that intersects no other atom and whose cover node is a
// single row of a function or relation, a range with no cache, bound, with
// a buffer that recurs in place, as bind_one_row binds a one-row scan: the
// row's bound columns are the stage's one match, bound as that match's
// descent binds them, and the node is what the descent would make it, so
// it is left in place. The closing stage of many algebra rules is such a
// stage at every match, and a stage run for it, with its cover taken out
// and put back and a row buffer made and dropped, had cost several times
// the binding. kGeneral leaves the stage to the general road (which
// faults where the row or a column lies beyond the table), having
// changed nothing.
OneRow bind_one_cover_row(JoinState& join, const Plan& plan, BindingInfo& info, const ActionBuffer& buffer,
                          const FusedIntersect& f, StackCheck& stack) {
  if (!f.to_intersect.empty() || f.bind.empty() || !f.cover.constraints.empty() || !buffer.recurs_in_place()) {
    return OneRow::kGeneral;
  }
  const SubsetNode& node = node_of(info, f.cover.atom);
  if (node.cache != nullptr || !node.subset.is_dense() || node.subset.range().size() != 1) return OneRow::kGeneral;
  if (buffer.hands_on_deep_frames() && stack.running_low()) return OneRow::kGeneral;
  const SortedWritesTable* found = join.sorted_writes_of(plan, f.cover.atom);
  if (found == nullptr) return OneRow::kGeneral;
  const SortedWritesTable& t = *found;
  for (const auto& [col, var] : f.bind) {
    if (col.index() >= t.n_columns()) return OneRow::kGeneral;
  }
  const RowId row = node.subset.range().start();
  const RowStore& data = t.data();
  if (row.index() >= data.size()) return OneRow::kGeneral;
  if (join.state().should_stop()) return OneRow::kRejected;
  const std::span<const Value> values = data.get_row(row);
  if (values[0] == kStale || values[f.bind[0].first.index()] == kStaleValue) return OneRow::kRejected;
  for (const auto& [col, var] : f.bind) info.bindings.insert(var, values[col.index()]);
  return OneRow::kBound;
}

// What read_in_place found of the probed side's rows under a key.
enum class InPlace : std::uint8_t {
  kRows,    // the rows, in the form a prober's probe gives them
  kNone,    // no live row of the node holds the key
  kProber,  // not told without a prober
};

bool node_holds(const Subset& subset, RowId row) {
  if (subset.is_dense()) return subset.range().start() <= row && row < subset.range().end();
  const std::span<const RowId> rows = subset.sorted().view();
  return std::binary_search(rows.begin(), rows.end(), row);
}

// The rows under `key` of the index over the node's column that a prober
// of an earlier visit left in the node's cache, read as that prober would
// read them: a prober takes the cached index whenever it exists, unless
// the node is a dense run of most of the table, whose probes go to the
// table's shared index. kProber when no such index is cached.
InPlace read_cached_index(const SortedWritesTable& t, const SubsetNode& node, ColumnId col, Value key, Subset& out) {
  if (node.cache == nullptr) return InPlace::kProber;
  if (node.subset.is_dense() && t.all().size() / 2 < node.subset.size()) return InPlace::kProber;
  const ValueIndex* index = node.cache->slot(col).get();
  if (index == nullptr) return InPlace::kProber;
  const std::optional<SubsetView> rows = index->get(key);
  if (!rows) return InPlace::kNone;
  out = to_owned(*rows);
  return InPlace::kRows;
}

// The live rows of `other`'s node holding `key` in its column, in row
// order (the entry a prober's index over them lists under it), read
// without making a prober where that is cheap: a function's one key
// column, through the table's key index, a node of at most kScanRows
// rows, read in place, or the index over the node's column cached by an
// earlier visit. A pair stage with a one-row side probes the other
// once, and taking its node into a prober, with the table, the access
// path and the node put back, had cost twice the probe itself at every
// partial match of the detection rules (the cached index at 10^4
// single-constraint rows: one node of 20,000 operation rows probed on
// its result column 10,000 times). A column beyond the table is left
// to the prober, which faults on it.
InPlace read_in_place(JoinState& join, const Plan& plan, const BindingInfo& info, const SingleScan& other, Value key,
                      Subset& out) {
  const SortedWritesTable* found = join.sorted_writes_of(plan, other.atom);
  if (found == nullptr) return InPlace::kProber;
  const SortedWritesTable& t = *found;
  const std::size_t col = other.column.index();
  if (col >= t.n_columns()) return InPlace::kProber;
  const SubsetNode& node = node_of(info, other.atom);
  const Subset& rows = node.subset;
  if (t.n_keys() == 1 && col == 0) {
    // A node beyond the store faults here, as the prober's check does.
    t.check_bound(rows.as_view());
    const std::uint64_t hash = SortedWritesTable::lookup_hash(std::span<const Value>(&key, 1));
    const KeyRowTable::Slot* slot =
        t.prefetch_slot(hash)->find(hash, [&](RowId r) { return t.data().get_row(r)[0] == key; });
    if (slot == nullptr || !node_holds(rows, slot->row)) return InPlace::kNone;
    out = Subset(RowRange(slot->row, RowId::from_usize(slot->row.index() + 1)));
    return InPlace::kRows;
  }
  if (rows.size() > kScanRows) return read_cached_index(t, node, other.column, key, out);
  t.scan_generic(rows.as_view(), [&](RowId r, std::span<const Value> values) {
    if (values[col] == key) out.push(r);
  });
  return out.empty() ? InPlace::kNone : InPlace::kRows;
}

// Atoms' nodes narrowed in place to a match's rows for the descent below
// it, each given back its own rows and cache, the newest first, when this
// ends (a stop included: nothing reads the nodes once the run stops). A
// node a stage below takes is put back in its slot before that stage
// returns; a slot is found empty only after a stop or a fault dropped it.
// Taking each node out of the binding state and inserting it again had
// cost a third of a one-row pair's match.
class NarrowedNodes {
 public:
  explicit NarrowedNodes(BindingInfo& info) : info_(info) {}
  NarrowedNodes(const NarrowedNodes&) = delete;
  NarrowedNodes& operator=(const NarrowedNodes&) = delete;
  ~NarrowedNodes() {
    for (auto it = set_aside_.rbegin(); it != set_aside_.rend(); ++it) {
      SubsetNode* node = info_.subsets.get(it->atom);
      if (node == nullptr) continue;
      if (it->listed) {
        node->subset = std::move(*it->listed);
      } else {
        node->subset = Subset(it->range);
      }
      node->cache = std::move(it->cache);
    }
  }

  // Makes `rows` the atom's subset, with no column cache, as a drain
  // would. A node that is that already, the range of the rows and no
  // cache, is left as it is and set nothing aside: a pair stage's one-row
  // side nearly always is, and so is a side a stage above narrowed to one
  // row, and setting each aside and back had been a quarter of such a
  // stage's match.
  void narrow(AtomId atom, Subset&& rows) {
    SubsetNode* node = info_.subsets.get(atom);
    if (node == nullptr) [[unlikely]] fault_no_node(atom);
    if (node->cache == nullptr && node->subset.is_dense() && rows.is_dense() && node->subset.range() == rows.range()) {
      return;
    }
    SetAside& saved = set_aside_.emplace_back();
    saved.atom = atom;
    if (node->subset.is_dense()) {
      saved.range = node->subset.range();
    } else {
      saved.listed = std::move(node->subset);
    }
    // A moved-from pointer is empty: the narrowed node has no cache.
    saved.cache = std::move(node->cache);
    node->subset = std::move(rows);
  }

 private:
  // A node's rows as a range, the form of nearly every node a descent
  // narrows, kept apart from a list so that setting them aside and back
  // copies two ids.
  struct SetAside {
    AtomId atom;
    RowRange range;
    std::optional<Subset> listed;
    std::shared_ptr<ColumnCache> cache;
  };

  BindingInfo& info_;
  absl::InlinedVector<SetAside, 4> set_aside_;
};

// The first side of a pair stage whose node is a single row, and that
// row; none when neither is.
std::optional<std::pair<std::size_t, RowId>> one_row_side(const BindingInfo& info, const Intersect& s) {
  for (std::size_t one = 0; one < 2; ++one) {
    const Subset& subset = node_of(info, s.scans[one].atom).subset;
    if (subset.size() == 1) return std::pair{one, subset.is_dense() ? subset.range().start() : subset.sorted().back()};
  }
  return std::nullopt;
}

// A pair stage one of whose nodes is a single row, with a buffer that
// recurs in place, bound where run_stages binds its one-row levels: the
// row's value is the stage's one key, the other side's rows under it are
// read in place, and both nodes are narrowed in `narrowed` for the levels
// below, which the loop then binds in turn. The match is the one
// StageRun::pair_one_row descends from, without a stage run and a level
// of recursion per match. kGeneral leaves the stage to the general road,
// having changed nothing.
OneRow bind_one_pair(JoinState& join, const Plan& plan, BindingInfo& info, const Intersect& s,
                     NarrowedNodes& narrowed) {
  const std::optional<std::pair<std::size_t, RowId>> side = one_row_side(info, s);
  if (!side) return OneRow::kGeneral;
  const auto [one, row] = *side;
  const SingleScan& scan = s.scans[one];
  const SortedWritesTable* found = join.sorted_writes_of(plan, scan.atom);
  if (found == nullptr) return OneRow::kGeneral;
  const SortedWritesTable& t = *found;
  if (scan.column.index() >= t.n_columns()) return OneRow::kGeneral;
  if (join.state().should_stop() || !t.row_passes(row, scan.constraints)) return OneRow::kRejected;
  const Value key = t.data().get_row(row)[scan.column.index()];
  const SingleScan& other = s.scans[1 - one];
  Subset read;
  switch (read_in_place(join, plan, info, other, key, read)) {
    case InPlace::kProber:
      return OneRow::kGeneral;
    case InPlace::kNone:
      return OneRow::kRejected;
    case InPlace::kRows:
      break;
  }
  if (!other.constraints.empty()) {
    read = refine(*join.sorted_writes_of(plan, other.atom), std::move(read), other.constraints);
    if (read.empty()) return OneRow::kRejected;
  }
  narrowed.narrow(scan.atom, Subset(RowRange(row, RowId::from_usize(row.index() + 1))));
  narrowed.narrow(other.atom, std::move(read));
  info.bindings.insert(s.var, key);
  return OneRow::kBound;
}

// The stages early_stages chose, bound before the stage of their level
// by the roads that bind one-row levels in place, and marked in the
// binding info for the descent below, until this ends: then the marks
// go and the nodes they narrowed get their rows back. The set-aside nodes
// live on the heap, since this sits in the frame of a join level.
class EarlyBinding {
 public:
  EarlyBinding() = default;
  EarlyBinding(const EarlyBinding&) = delete;
  EarlyBinding& operator=(const EarlyBinding&) = delete;
  ~EarlyBinding() {
    if (marked_ != nullptr) marked_->bound_early = 0;
  }

  // kBound with every stage bound and marked; kRejected when one has no
  // candidate, so that no match lies below the level; kGeneral, with the
  // nodes given back, when one needs the general road, which would
  // descend rather than bind: the level then runs as it would have.
  OneRow bind(JoinState& join, const Plan& plan, const StageOrder& order, std::size_t level, BindingInfo& info,
              const ActionBuffer& buffer, std::uint64_t early) {
    const std::vector<JoinStage>& stages = *plan.stages;
    narrowed_ = std::make_unique<NarrowedNodes>(info);
    StackCheck stack;
    for (std::size_t q = level + 1; q < order.size(); ++q) {
      const std::uint16_t i = order[q];
      if (i >= kEarlyStageLimit || ((early >> i) & 1) == 0) continue;
      const JoinStage& stage = stages[i];
      if (estimate_size(stage, info) == 0) return OneRow::kRejected;
      OneRow bound;
      if (const auto* s = std::get_if<Intersect>(&stage)) {
        bound = s->scans.size() == 1
                    ? bind_one_row(join, plan, info, buffer, s->scans[0], s->var, node_of(info, s->scans[0].atom), stack)
                    : bind_one_pair(join, plan, info, *s, *narrowed_);
      } else {
        bound = bind_one_cover_row(join, plan, info, buffer, std::get<FusedIntersect>(stage), stack);
      }
      if (bound == OneRow::kRejected) return bound;
      if (bound == OneRow::kGeneral) {
        narrowed_.reset();
        return bound;
      }
    }
    info.bound_early = early;
    marked_ = &info;
    return OneRow::kBound;
  }

 private:
  BindingInfo* marked_ = nullptr;
  std::unique_ptr<NarrowedNodes> narrowed_;
};

// The one row both subsets hold, when each holds that row alone.
std::optional<RowId> one_same_row(const Subset& a, const Subset& b) {
  if (a.size() != 1 || b.size() != 1) return std::nullopt;
  const RowId row = a.is_dense() ? a.range().start() : a.sorted().back();
  if (row != (b.is_dense() ? b.range().start() : b.sorted().back())) return std::nullopt;
  return row;
}

// Whether `a` and `b`, the rows of the plan's two distinct-rows atoms, are
// one same live row: the descent from there can then only end in the one
// match that binds both to it, which the program rejects first thing (see
// distinct_rows.h). Most rows of a congruence search share their children
// with no other row, and each had gone down every level to that match.
bool only_self_pair(JoinState& join, const Plan& plan, const Subset& a, const Subset& b) {
  const std::optional<RowId> row = one_same_row(a, b);
  if (!row) return false;
  // A stale row would end the descent with no match at all.
  const SortedWritesTable* t = join.sorted_writes_of(plan, plan.distinct_rows->first);
  return t != nullptr && row->index() < t->data().size() && t->row_passes(*row, {});
}

// only_self_pair over the atoms' nodes.
bool only_self_pair(JoinState& join, const Plan& plan, const BindingInfo& info) {
  const auto [x, y] = *plan.distinct_rows;
  // A node a stage holds in its prober is not the descent's to read.
  const SubsetNode* na = info.subsets.get(x);
  const SubsetNode* nb = info.subsets.get(y);
  return na != nullptr && nb != nullptr && only_self_pair(join, plan, na->subset, nb->subset);
}

// bind_one_row, then the stages below. False when the general road must
// take the stage.
bool descend_one_row(JoinState& join, const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                     ActionBuffer& buffer, const SingleScan& scan, Variable var, const SubsetNode& node) {
  StackCheck stack;
  switch (bind_one_row(join, plan, info, buffer, scan, var, node, stack)) {
    case OneRow::kGeneral:
      return false;
    case OneRow::kRejected:
      return true;
    case OneRow::kBound:
      break;
  }
  join.run_stages(plan, order, level + 1, info, buffer);
  return true;
}

// A node's live row and its value in the column a stage reads, packed so
// that they order by value, then row.
using KeyedRow = std::uint64_t;
inline Value value_of(KeyedRow r) { return Value(static_cast<std::uint32_t>(r >> 32)); }
inline RowId row_of(KeyedRow r) { return RowId(static_cast<std::uint32_t>(r)); }

// The node's live rows with their values in the column a stage reads, in
// row order. A row beyond the store faults, as an index over the node
// would.
void read_rows(const SortedWritesTable& t, const Subset& rows, ColumnId col, std::vector<KeyedRow>& out) {
  out.reserve(rows.size());
  const std::size_t c = col.index();
  t.scan_generic(rows.as_view(), [&](RowId row, std::span<const Value> values) {
    out.push_back(KeyedRow{values[c].raw()} << 32 | row.raw());
  });
}

// The end of the run of one value's rows that starts at `at`, in rows
// ordered by value.
std::size_t run_end(const std::vector<KeyedRow>& rows, std::size_t at) {
  const std::uint64_t v = rows[at] >> 32;
  std::size_t end = at + 1;
  while (end < rows.size() && rows[end] >> 32 == v) ++end;
  return end;
}

// The rows under value `v`, [begin, end), in rows ordered by value, looked
// for from `at` on, which must be past no row of `v`; empty, at the first
// row of a greater value, when none is.
std::pair<std::size_t, std::size_t> rows_under(const std::vector<KeyedRow>& rows, std::size_t at, std::uint64_t v) {
  while (at < rows.size() && rows[at] >> 32 < v) ++at;
  std::size_t end = at;
  while (end < rows.size() && rows[end] >> 32 == v) ++end;
  return {at, end};
}

// Orders read rows by value, then row; returns their number of distinct
// values.
std::size_t sort_by_value(std::vector<KeyedRow>& rows) {
  radix_sort(rows);
  std::size_t n = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) n += i == 0 || (rows[i] >> 32) != (rows[i - 1] >> 32);
  return n;
}

// Up to this many values of the side a stage enumerates, a larger side
// is counted only as far as showing it has more and then keeps only the
// rows under those values.
constexpr std::size_t kFilterKeys = 1024;
// Up to this many values are looked for in a list, more in a ValueSlots.
constexpr std::size_t kListedValues = 16;

// An open-addressed set of values, at least twice as many slots as the
// values it is sized for; each slot holds a value plus one, zero when
// empty.
class ValueSlots {
 public:
  explicit ValueSlots(std::size_t values) : slots_(std::bit_ceil(2 * values + 2), 0), mask_(slots_.size() - 1) {}

  // Adds `v`; false when it was there.
  bool insert(std::uint32_t v) {
    std::uint64_t& slot = slots_[find(v)];
    if (slot != 0) return false;
    slot = std::uint64_t{v} + 1;
    return true;
  }
  bool contains(std::uint32_t v) const { return slots_[find(v)] != 0; }

 private:
  std::size_t find(std::uint32_t v) const {
    const std::uint64_t held = std::uint64_t{v} + 1;
    std::size_t at = static_cast<std::size_t>((held * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    while (slots_[at] != 0 && slots_[at] != held) at = (at + 1) & mask_;
    return at;
  }

  std::vector<std::uint64_t> slots_;
  std::size_t mask_;
};

// Whether read rows hold more than `n` (at most kFilterKeys) distinct
// values; the count stops at the first beyond, which in the rows of a
// node of mostly distinct values is after some n rows.
bool more_values_than(const std::vector<KeyedRow>& rows, std::size_t n) {
  if (rows.size() <= n) return false;
  std::size_t count = 0;
  if (n <= kListedValues) {
    std::array<std::uint32_t, kListedValues + 1> seen;
    for (const KeyedRow r : rows) {
      const auto v = static_cast<std::uint32_t>(r >> 32);
      if (std::find(seen.begin(), seen.begin() + count, v) != seen.begin() + count) continue;
      if (count == n) return true;
      seen[count++] = v;
    }
    return false;
  }
  ValueSlots seen(n + 1);
  for (const KeyedRow r : rows) {
    if (!seen.insert(static_cast<std::uint32_t>(r >> 32))) continue;
    if (count == n) return true;
    ++count;
  }
  return false;
}

// Keeps the read rows whose value `keep` accepts, then orders them by
// value and row.
template <class Keep>
void keep_values(std::vector<KeyedRow>& rows, Keep&& keep) {
  std::size_t kept = 0;
  for (const KeyedRow r : rows) {
    if (keep(static_cast<std::uint32_t>(r >> 32))) rows[kept++] = r;
  }
  rows.resize(kept);
  radix_sort(rows);
}

// Whether two nodes hold the same rows; nodes of different forms are
// taken as different, which only costs a second read.
bool same_rows(const Subset& a, const Subset& b) {
  if (a.size() != b.size() || a.is_dense() != b.is_dense()) return false;
  if (a.is_dense()) return a.range() == b.range();
  const std::span<const RowId> x = a.as_view().sorted();
  const std::span<const RowId> y = b.as_view().sorted();
  return std::equal(x.begin(), x.end(), y.begin());
}

// The most scans of a stage that many_by_reading reads; a wider stage
// takes the probers' road.
constexpr std::size_t kReadScans = 4;

// One stage's evaluation at one level.
class StageRun {
 public:
  StageRun(JoinState& join, const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
           ActionBuffer& buffer, std::size_t estimate)
      : join_(join),
        plan_(plan),
        order_(order),
        level_(level),
        info_(info),
        buffer_(buffer),
        morsel_(buffer.morsel_size(level, order.size())),
        capacity_(std::min(estimate, morsel_)),
        in_place_(buffer.recurs_in_place()) {}

  void run(const JoinStage& stage) {
    if (const auto* s = std::get_if<Intersect>(&stage)) {
      if (s->scans.size() == 1) {
        single(*s);
        return;
      }
      if (!in_place_) frames_ = FrameUpdates::with_capacity(capacity_);
      if (s->scans.size() == 2) {
        pair(*s);
      } else if (s->scans.size() > 2) {
        many(*s);
      }
    } else {
      if (!in_place_) frames_ = FrameUpdates::with_capacity(capacity_);
      fused(std::get<FusedIntersect>(stage));
    }
  }

 private:
  bool stopped() const { return join_.state().should_stop(); }

  // After a finished frame: hands a full batch on.
  void after_frame(bool always_recur) {
    if (frames_.frames() >= morsel_) hand_on(always_recur);
  }

  void hand_on(bool always_recur) {
    if (stopped() || frames_.frames() == 0) {
      // Nothing goes on: the pending frames and their subsets are dropped.
      frames_ = FrameUpdates();
      return;
    }
    if (always_recur || level_ <= 1 || (buffer_.hands_on_deep_frames() && stack_running_low())) {
      Continuation cont{join_, plan_, order_, info_, frames_, level_};
      buffer_.recur(cont);
      frames_ = FrameUpdates();
      return;
    }
    frames_.drain(info_, [&] { join_.run_stages(plan_, order_, level_ + 1, info_, buffer_); });
  }

  // With a buffer that recurs in place, a match descends at once: what a
  // frame would record goes straight into `info_`, in the order a drain
  // applies it, and the stages below run as the drain would run them, so
  // a serial run neither records nor drains a frame per match.
  void descend(Variable var, Value value, AtomId a, Subset&& a_rows) {
    info_.bindings.insert(var, value);
    info_.set_subset(a, std::move(a_rows));
    join_.run_stages(plan_, order_, level_ + 1, info_, buffer_);
  }
  void descend(Variable var, Value value, AtomId a, Subset&& a_rows, AtomId b, Subset&& b_rows) {
    info_.bindings.insert(var, value);
    info_.set_subset(a, std::move(a_rows));
    info_.set_subset(b, std::move(b_rows));
    join_.run_stages(plan_, order_, level_ + 1, info_, buffer_);
  }

  // Puts the stage's nodes back, unless the run stopped meanwhile.
  void restore(Probers& probers) {
    if (stopped()) return;
    for (Prober& p : probers) info_.subsets.insert(p.atom(), p.release());
  }

  // A prober per scan, in scan order, each on the scan's column; those
  // that may defer may also probe a function's key index.
  Probers scan_probers(const Intersect& s, bool may_defer = false, bool may_list = false) {
    Probers probers;
    probers.reserve(s.scans.size());
    for (const SingleScan& scan : s.scans) {
      probers.emplace_back(join_, plan_, info_, scan.atom, std::span<const ColumnId>(&scan.column, 1), may_defer,
                           may_defer, may_list);
    }
    return probers;
  }

  // The prober with the fewest keys, which the stage enumerates; of equal
  // ones the last or the first. When the fewest keys of the probers that
  // have an index are few, counting each deferred prober's values up to
  // that many shows whether it has more: then it cannot be the one, is only
  // probed, and stays unindexed. Otherwise every index is built but that of
  // the deferred prober with the most rows, whose values are counted up to
  // the fewest keys of the others: with more, it is only probed, by the
  // enumerated prober's keys, and indexes only the rows under them.
  static std::size_t outer_prober(Probers& probers, bool ties_to_last) {
    settle_bounded(probers);
    std::optional<std::size_t> fewest;
    bool any_deferred = false;
    for (const Prober& p : probers) {
      if (p.deferred()) {
        any_deferred = true;
      } else {
        const std::size_t len = p.len();
        fewest = std::min(fewest.value_or(len), len);
      }
    }
    std::optional<std::size_t> narrowed;
    if (any_deferred) {
      bool settled = fewest && *fewest <= kProbeOnlyKeys;
      for (const Prober& p : probers) settled = settled && (!p.deferred() || p.more_keys_than(*fewest));
      if (!settled) narrowed = index_all_but_largest(probers);
    }
    // Each count read once: a pair stage is chosen at nearly every level
    // of a join, and reading the counts again had cost it as much as the
    // rest of the choice.
    std::optional<std::size_t> outer;
    std::size_t outer_len = 0;
    for (std::size_t i = 0; i < probers.size(); ++i) {
      if (probers[i].deferred()) continue;
      const std::size_t len = probers[i].len();
      if (!outer || len < outer_len || (ties_to_last && len == outer_len)) {
        outer = i;
        outer_len = len;
      }
    }
    if (!outer) throw corvane::InternalError("a stage has no prober to enumerate");
    probers[*outer].index_keyed();
    if (narrowed) probers[*narrowed].narrow_to(probers[*outer]);
    return *outer;
  }

  // Settles each bounded prober against the others whose key counts are
  // known, or bounded above by their rows while deferred.
  static void settle_bounded(Probers& probers) {
    for (std::size_t i = 0; i < probers.size(); ++i) {
      if (!probers[i].bounded()) continue;
      const std::size_t least = probers[i].least_len();
      bool outnumbered = false;
      for (std::size_t j = 0; j < probers.size() && !outnumbered; ++j) {
        if (j == i || probers[j].bounded()) continue;
        const std::size_t most = probers[j].deferred() ? probers[j].node().subset.size() : probers[j].len();
        outnumbered = most < least;
      }
      probers[i].settle_len(outnumbered);
    }
  }

  // Builds every deferred prober's index but that of the one with the most
  // rows (the first of equal ones), which stays deferred, and is returned,
  // when it holds more values than the fewest keys of the others.
  static std::optional<std::size_t> index_all_but_largest(Probers& probers) {
    std::optional<std::size_t> largest;
    for (std::size_t i = 0; i < probers.size(); ++i) {
      if (!probers[i].deferred()) continue;
      if (!largest || probers[i].node().subset.size() > probers[*largest].node().subset.size()) largest = i;
    }
    std::optional<std::size_t> fewest;
    for (std::size_t i = 0; i < probers.size(); ++i) {
      if (i == *largest) continue;
      probers[i].materialize();
      const std::size_t len = probers[i].len();
      fewest = std::min(fewest.value_or(len), len);
    }
    if (fewest && probers[*largest].more_keys_than(*fewest)) return largest;
    probers[*largest].materialize();
    return std::nullopt;
  }

  void single(const Intersect& s) {
    const SingleScan& scan = s.scans[0];
    const SubsetNode& node = node_of(info_, scan.atom);
    if (node.subset.empty()) return;
    if (descend_one_row(join_, plan_, order_, level_, info_, buffer_, scan, s.var, node)) return;
    if (!in_place_) frames_ = FrameUpdates::with_capacity(capacity_);
    // A list of keys is one chunk: a search run as tasks keeps the index,
    // whose shards it cuts the stage into.
    Probers probers = scan_probers(s, false, !buffer_.runs_chunks_apart());
    const Prober& p = probers[0];
    if (cut_into_chunks(p)) {
      single_in_chunks(s, p);
    } else {
      p.for_each([&](std::span<const Value> key, SubsetView rows) { single_match(s, p, key, rows, false); });
    }
    hand_on(false);
    restore(probers);
  }

  // A key of a one-scan stage: its rows, refined, descended from at once
  // or recorded as a frame (handed on as a task with `always_recur`).
  void single_match(const Intersect& s, const Prober& p, std::span<const Value> key, SubsetView rows,
                    bool always_recur) {
    if (stopped()) return;
    const SingleScan& scan = s.scans[0];
    Subset found = refine(p.table(), to_owned(rows), scan.constraints);
    if (found.empty()) return;
    if (in_place_) return descend(s.var, key[0], scan.atom, std::move(found));
    frames_.push_binding(s.var, key[0]);
    frames_.refine_atom(scan.atom, std::move(found));
    frames_.finish_frame();
    after_frame(always_recur);
  }

  // The keys of a one-scan stage in chunks run as tasks, as pair_in_chunks
  // runs a pair stage's: a search task that walked the twenty thousand
  // terms of one type alone, handing on a task per morsel of them, had set
  // the wall time of a rewrite step's search.
  void single_in_chunks(const Intersect& s, const Prober& p) {
    run_stage_chunks(p.chunk_count(), [&](StageRun& run, std::size_t i) {
      p.for_each_chunk(
          i, [&](std::span<const Value> key, SubsetView rows) { run.single_match(s, p, key, rows, true); });
    });
  }

  // Runs chunk(run, i) for each of n chunks of a stage as tasks, each on a
  // stage run of its own over a clone of the state: it descends from each
  // match at once on copies of the bindings, nodes and order or, starting
  // on a stack running low, records and hands on its frames. The chunks'
  // logs keep the order of a single enumeration.
  template <class Chunk>
  void run_stage_chunks(std::size_t n, const Chunk& chunk) {
    std::vector<ExecutionState> states;
    states.reserve(n);
    for (std::size_t i = 0; i < n; ++i) states.push_back(join_.state().clone());
    buffer_.run_chunks(n, [&](std::size_t i, ActionBuffer& buffer) {
      JoinState join(join_.db(), states[i]);
      if (!buffer.runs_chunks_apart()) throw corvane::InternalError("a chunk of a stage must run apart");
      if (stack_running_low()) {
        StageRun run(join, plan_, order_, level_, info_, buffer, capacity_);
        run.frames_ = FrameUpdates::with_capacity(capacity_);
        run.in_place_ = false;
        chunk(run, i);
        run.hand_on(true);
        return;
      }
      BindingInfo info = info_;
      StageOrder order = order_;
      StageRun run(join, plan_, order, level_, info, buffer, capacity_);
      run.in_place_ = true;
      chunk(run, i);
    });
  }

  void pair(const Intersect& s) {
    if (pair_one_row(s)) return;
    if (pair_by_reading(s)) return;
    Probers probers = scan_probers(s, true);
    // On a tie the second is enumerated.
    const std::size_t outer = outer_prober(probers, true);
    const PairSides sides{outer, refines(probers[outer].table(), s.scans[outer].constraints),
                          refines(probers[1 - outer].table(), s.scans[1 - outer].constraints)};
    if (cut_into_chunks(probers[outer])) {
      pair_in_chunks(s, probers, sides);
    } else if (probers[outer].len() > 0) {
      const SortedWritesTable* keyed = probers[1 - outer].keyed_table();
      if (keyed != nullptr && probers[outer].len() >= kAheadKeys) {
        pair_ahead(s, probers, sides, *keyed);
      } else {
        probers[outer].for_each(
            [&](std::span<const Value> key, SubsetView rows) { pair_match(s, probers, sides, key, rows); });
      }
    }
    hand_on(false);
    restore(probers);
  }

  // A pair stage one of whose nodes is a single row of a function or
  // relation: the row's value is the stage's one key, so only the other
  // side is probed, with it, and the one frame descends or is handed on
  // as the general road's would be. Whichever side the general
  // road would enumerate, it finds that key alone, the same rows under it
  // and the same one descent; it had built a prober, counted keys and
  // chosen a side for it at every partial match of the detection rules
  // (a sum's operand against every sum of variables, a union against
  // every all-binary fact), a fifth of the instructions of their joins
  // at 10^4 single-constraint rows. False when the general road must take
  // the stage.
  bool pair_one_row(const Intersect& s) {
    const std::optional<std::pair<std::size_t, RowId>> side = one_row_side(info_, s);
    if (!side) return false;
    const auto [one, row] = *side;
    const SingleScan& scan = s.scans[one];
    const SortedWritesTable* found = join_.sorted_writes_of(plan_, scan.atom);
    if (found == nullptr) return false;
    const SortedWritesTable& t = *found;
    if (scan.column.index() >= t.n_columns()) {
      throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", scan.column, t.n_columns()));
    }
    if (stopped() || !t.row_passes(row, scan.constraints)) {
      if (!in_place_) hand_on(false);
      return true;
    }
    const Value key = t.data().get_row(row)[scan.column.index()];
    const SingleScan& other = s.scans[1 - one];
    Subset read;
    const InPlace answer = read_in_place(join_, plan_, info_, other, key, read);
    if (answer != InPlace::kProber) {
      pair_one_row_read(s, scan, other, key, row, answer == InPlace::kRows ? &read : nullptr);
      return true;
    }
    Probers probers;
    probers.emplace_back(join_, plan_, info_, other.atom, std::span<const ColumnId>(&other.column, 1), true, true);
    Prober& p = probers[0];
    std::optional<Subset> in = p.get_subset(std::span<const Value>(&key, 1));
    if (in && refines(p.table(), other.constraints)) *in = refine(p.table(), std::move(*in), other.constraints);
    if (in && !in->empty()) {
      SubsetNode mine = take_node(info_, scan.atom);
      Subset own(RowRange(row, RowId::from_usize(row.index() + 1)));
      if (in_place_) {
        descend(s.var, key, scan.atom, std::move(own), other.atom, std::move(*in));
      } else {
        frames_.push_binding(s.var, key);
        frames_.refine_atom(scan.atom, std::move(own));
        frames_.refine_atom(other.atom, std::move(*in));
        frames_.finish_frame();
        after_frame(true);
        hand_on(false);
      }
      if (!stopped()) info_.subsets.insert(scan.atom, std::move(mine));
    } else if (!in_place_) {
      hand_on(false);
    }
    restore(probers);
    return true;
  }

  // pair_one_row's match once read_in_place has read the other side: its
  // rows (null when it has none) are refined, then descend with the one
  // row's or are handed on as a frame, the nodes then taken out and put
  // back as a prober's stage takes and puts back its own.
  void pair_one_row_read(const Intersect& s, const SingleScan& scan, const SingleScan& other, Value key, RowId row,
                         Subset* read) {
    if (read != nullptr && !other.constraints.empty()) {
      const Table& table = *join_.sorted_writes_of(plan_, other.atom);
      *read = refine(table, std::move(*read), other.constraints);
      if (read->empty()) read = nullptr;
    }
    if (read == nullptr) {
      if (!in_place_) hand_on(false);
      return;
    }
    Subset own(RowRange(row, RowId::from_usize(row.index() + 1)));
    if (in_place_) {
      // The two nodes are narrowed where they lie, their rows and caches
      // set aside and put back after the descent, as a drain and the
      // stage's restore would leave them: taking each out and inserting it
      // again had cost a third of this match.
      NarrowedNodes narrowed(info_);
      narrowed.narrow(scan.atom, std::move(own));
      narrowed.narrow(other.atom, std::move(*read));
      info_.bindings.insert(s.var, key);
      join_.run_stages(plan_, order_, level_ + 1, info_, buffer_);
      return;
    }
    SubsetNode theirs = take_node(info_, other.atom);
    SubsetNode mine = take_node(info_, scan.atom);
    frames_.push_binding(s.var, key);
    frames_.refine_atom(scan.atom, std::move(own));
    frames_.refine_atom(other.atom, std::move(*read));
    frames_.finish_frame();
    after_frame(true);
    hand_on(false);
    if (stopped()) return;
    info_.subsets.insert(scan.atom, std::move(mine));
    info_.subsets.insert(other.atom, std::move(theirs));
  }

  // Whether the prober of `scan` over `node` would index the node's own
  // rows (or read them in place): not the table's shared index, nor its
  // key index, and a sorted-writes table's column.
  bool reads_own_rows(const SingleScan& scan, const SubsetNode& node) {
    const SortedWritesTable* t = join_.sorted_writes_of(plan_, scan.atom);
    if (t == nullptr || scan.column.index() >= t->n_columns()) return false;
    if (t->n_keys() == 1 && scan.column.index() == 0) return false;
    TableInfo& table = join_.db().get_table_info(plan_atom(plan_, scan.atom).table);
    const Subset full = table.table->all();
    return !(node.subset.is_dense() && full.size() / 2 < node.subset.size() && !table.spec.uncacheable(scan.column));
  }

  // A pair stage whose two probers would each index their node's own rows,
  // answered from one read of each node: the stage then enumerates the side
  // of fewer distinct values (the second on a tie), its values by the
  // shard of the sharded index and then by first appearance, with the
  // rows under each in row order, on both sides, as those indexes give
  // them. Building an index over one node, counting the other's values and
  // narrowing it to the first's had been most of the congruence search's
  // stage over a view's second child, once per value of the first. A
  // search run as tasks reads so too, its values cut into chunks run as
  // tasks when they are many (read_in_chunks): there the general road had
  // indexed each of two nodes of 20,000 rows, at every rule of a rewrite
  // step that meets them, to find few matches or none, and under a loaded
  // machine the parallel step had been slower than the serial one.
  // False when the general road must take the stage.
  bool pair_by_reading(const Intersect& s) {
    const SubsetNode& n0 = node_of(info_, s.scans[0].atom);
    const SubsetNode& n1 = node_of(info_, s.scans[1].atom);
    if (!reads_own_rows(s.scans[0], n0) || !reads_own_rows(s.scans[1], n1)) return false;
    StageReads reads;
    const std::size_t outer = read_scans(s, {&n0, &n1}, true, reads);
    const std::size_t inner = 1 - outer;
    const std::vector<KeyedRow>& outs = reads.read[reads.from[outer]];
    const std::vector<KeyedRow>& ins = reads.read[reads.from[inner]];
    std::vector<ReadKey> found;
    std::size_t j = 0;
    for (std::size_t at = 0; at < outs.size();) {
      const std::size_t end = run_end(outs, at);
      const auto [in_begin, in_end] = rows_under(ins, j, outs[at] >> 32);
      if (in_end > in_begin) {
        const std::uint64_t shard = ValueIndex::sharded_shard_of(value_of(outs[at]));
        found.push_back({shard << 32 | row_of(outs[at]).raw(), static_cast<std::uint32_t>(at),
                         static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(in_begin),
                         static_cast<std::uint32_t>(in_end)});
      }
      j = in_end;
      at = end;
    }
    radix_sort_by_key(found, [](const ReadKey& k) { return k.order; });
    const ReadPair pair{s, s.scans[outer], s.scans[inner], *join_.sorted_writes_of(plan_, s.scans[outer].atom),
                        *join_.sorted_writes_of(plan_, s.scans[inner].atom), outs, ins};
    SubsetNode taken0 = take_node(info_, s.scans[0].atom);
    SubsetNode taken1 = take_node(info_, s.scans[1].atom);
    if (!in_place_ && buffer_.runs_chunks_apart() && found.size() >= kChunkedKeys) {
      read_in_chunks(pair, found);
    } else {
      const bool drops_self = drops_self_pairs(pair);
      for (const ReadKey& k : found) {
        if (stopped()) break;
        read_match(pair, k, drops_self, true);
      }
    }
    hand_on(false);
    if (stopped()) return true;
    info_.subsets.insert(s.scans[0].atom, std::move(taken0));
    info_.subsets.insert(s.scans[1].atom, std::move(taken1));
    return true;
  }

  // A value pair_by_reading met on both sides: its shard and first row,
  // and its rows on both sides, found by one walk of both in value order.
  struct ReadKey {
    std::uint64_t order;  // shard, then first row
    std::uint32_t out_begin;
    std::uint32_t out_end;
    std::uint32_t in_begin;
    std::uint32_t in_end;
  };

  // What pair_by_reading's matches read: the stage, its enumerated and
  // probed scans and their tables, and the two reads.
  struct ReadPair {
    const Intersect& s;
    const SingleScan& so;
    const SingleScan& si;
    const Table& to;
    const Table& ti;
    const std::vector<KeyedRow>& outs;
    const std::vector<KeyedRow>& ins;
  };

  // Whether a value of one same row on both sides pairs that row, live as
  // read, with itself (see only_self_pair): counted without making its
  // subsets.
  bool drops_self_pairs(const ReadPair& p) const {
    return in_place_ && plan_.distinct_rows && buffer_.takes_dropped_matches() && p.so.constraints.empty() &&
           p.si.constraints.empty();
  }

  // One value of pair_by_reading: its rows on both sides, refined, then
  // descended from at once or recorded as a frame.
  void read_match(const ReadPair& p, const ReadKey& k, bool drops_self, bool always_recur) {
    if (drops_self && k.out_end - k.out_begin == 1 && k.in_end - k.in_begin == 1 &&
        p.outs[k.out_begin] == p.ins[k.in_begin]) {
      buffer_.push_dropped(plan_.action, join_.state());
      return;
    }
    const Value v = value_of(p.outs[k.out_begin]);
    Subset in;
    for (std::size_t i = k.in_begin; i < k.in_end; ++i) in.push(row_of(p.ins[i]));
    if (!p.si.constraints.empty()) {
      in = refine(p.ti, std::move(in), p.si.constraints);
      if (in.empty()) return;
    }
    Subset out;
    for (std::size_t i = k.out_begin; i < k.out_end; ++i) out.push(row_of(p.outs[i]));
    if (!p.so.constraints.empty()) {
      out = refine(p.to, std::move(out), p.so.constraints);
      if (out.empty()) return;
    }
    if (in_place_) {
      if (plan_.distinct_rows && buffer_.takes_dropped_matches() && only_self_pair(join_, plan_, out, in)) {
        buffer_.push_dropped(plan_.action, join_.state());
        return;
      }
      descend(p.s.var, v, p.so.atom, std::move(out), p.si.atom, std::move(in));
      return;
    }
    frames_.push_binding(p.s.var, v);
    frames_.refine_atom(p.so.atom, std::move(out));
    frames_.refine_atom(p.si.atom, std::move(in));
    frames_.finish_frame();
    after_frame(always_recur);
  }

  // pair_by_reading's values in chunks of kReadChunkKeys run as tasks, as
  // pair_in_chunks runs a prober's shards: each chunk descends from its
  // matches at once on copies of the bindings, nodes and order (or,
  // starting on a stack running low, records and hands on its frames),
  // and the chunks' logs keep the values' order.
  void read_in_chunks(const ReadPair& p, const std::vector<ReadKey>& found) {
    const std::size_t n = (found.size() + kReadChunkKeys - 1) / kReadChunkKeys;
    run_stage_chunks(n, [&](StageRun& run, std::size_t i) {
      const std::size_t begin = i * kReadChunkKeys;
      const std::size_t end = std::min(found.size(), begin + kReadChunkKeys);
      const bool drops_self = run.drops_self_pairs(p);
      for (std::size_t k = begin; k < end && !run.stopped(); ++k) run.read_match(p, found[k], drops_self, true);
    });
  }

  // The enumerated prober of a pair stage, and whether refine tests each
  // side's rows.
  struct PairSides {
    std::size_t outer;
    bool test_outer;
    bool test_inner;
  };

  // The enumeration of a pair stage whose probed side is a function's key
  // index, a block of kPrefetchSlotsAhead keys at a time: the slots of a
  // block's keys, then the rows they name, are loaded side by side before
  // its matches probe them in turn, in the enumeration's order. Each probe
  // had waited on a miss in the hash slots and another in the rows (the
  // result of every element term looked up among the typed terms: four
  // fifths of the probe), one after the other. The probes themselves are
  // unchanged, so the matches and their order are too.
  //
  // The block lives on the heap and the function out of line: a join
  // descends a level per stage within kStackPerStage of stack, which the
  // block's arrays in the frame of every pair stage had overrun.
  [[gnu::noinline]] void pair_ahead(const Intersect& s, const Probers& probers, const PairSides& sides,
                                    const SortedWritesTable& t) {
    struct Ahead {
      Value key;
      Subset rows;
    };
    struct Block {
      std::array<Ahead, kPrefetchSlotsAhead> keys;
      std::array<std::uint64_t, kPrefetchSlotsAhead> hashes;
      std::array<SortedWritesTable::SlotShard, kPrefetchSlotsAhead> shards;
      std::array<SortedWritesTable::RowGuess, kPrefetchSlotsAhead> guesses;
    };
    const auto held = std::make_unique<Block>();
    auto& block = held->keys;
    auto& hashes = held->hashes;
    auto& shards = held->shards;
    auto& guesses = held->guesses;
    const std::optional<KeyBelow> below = key_below(probers, sides);
    std::size_t n = 0;
    auto run_block = [&] {
      for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = SortedWritesTable::lookup_hash(std::span<const Value>(&block[i].key, 1));
        shards[i] = t.prefetch_slot(hashes[i]);
      }
      for (std::size_t i = 0; i < n; ++i) guesses[i] = t.prefetch_row(hashes[i], shards[i]);
      if (below) {
        // The slots, then the rows, the stage below probes by each match's
        // key, while this block's own rows arrive.
        for (std::size_t i = 0; i < n; ++i) {
          const std::optional<Value> next = below_key(*below, t, block[i].key, guesses[i], block[i].rows);
          hashes[i] = next ? SortedWritesTable::lookup_hash(std::span<const Value>(&*next, 1)) : 0;
          shards[i] = next ? below->probed->prefetch_slot(hashes[i]) : nullptr;
        }
        for (std::size_t i = 0; i < n; ++i) {
          if (shards[i] != nullptr) below->probed->prefetch_row(hashes[i], shards[i]);
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        pair_match(s, probers, sides, std::span<const Value>(&block[i].key, 1), std::move(block[i].rows));
      }
      n = 0;
    };
    probers[sides.outer].for_each([&](std::span<const Value> key, SubsetView rows) {
      // An enumeration restricted to the node hands on rows it made for
      // the visit alone: each is kept as its own.
      block[n].key = key[0];
      block[n].rows = to_owned(rows);
      if (++n == block.size()) run_block();
    });
    run_block();
  }

  // The stage below a pair stage run by pair_ahead, when it is a pair
  // stage that bind_one_pair reads in place through a function's key
  // index, keyed by the value in `column` of the one row a match leaves
  // of this stage's probed (`inner`) or enumerated atom. Only a guess: a
  // node of the stage below found single first, or an enumerated side of
  // many rows, leaves the key elsewhere and wastes the loads, which
  // change no probe.
  struct KeyBelow {
    bool inner;
    const SortedWritesTable* one;
    ColumnId column;
    const SortedWritesTable* probed;
  };
  std::optional<KeyBelow> key_below(const Probers& probers, const PairSides& sides) {
    if (!in_place_ || level_ + 1 >= order_.size()) return std::nullopt;
    const auto* s = std::get_if<Intersect>(&(*plan_.stages)[order_[level_ + 1]]);
    if (s == nullptr || s->scans.size() != 2) return std::nullopt;
    for (std::size_t one = 0; one < 2; ++one) {
      const SingleScan& scan = s->scans[one];
      std::size_t side = 2;
      for (std::size_t p = 0; p < 2; ++p) {
        if (probers[p].atom() == scan.atom) side = p;
      }
      if (side == 2) {
        // A node no match of this stage narrows: single, it is the one
        // bind_one_pair keys by, and its key is the same at every match.
        if (node_of(info_, scan.atom).subset.size() == 1) return std::nullopt;
        continue;
      }
      const SingleScan& other = s->scans[1 - one];
      const SortedWritesTable* one_table = join_.sorted_writes_of(plan_, scan.atom);
      const SortedWritesTable* probed = join_.sorted_writes_of(plan_, other.atom);
      if (one_table == nullptr || probed == nullptr || scan.column.index() >= one_table->n_columns()) {
        return std::nullopt;
      }
      if (probed->n_keys() != 1 || other.column.index() != 0) return std::nullopt;
      return KeyBelow{side != sides.outer, one_table, scan.column, probed};
    }
    return std::nullopt;
  }

  // The key the stage below would probe by after the match of `key`,
  // whose probed row `guess` most likely names and whose enumerated rows
  // are `rows`; none when that row is not known without a probe.
  static std::optional<Value> below_key(const KeyBelow& below, const SortedWritesTable& t, Value key,
                                        SortedWritesTable::RowGuess guess, const Subset& rows) {
    RowId row;
    if (below.inner) {
      if (guess.slot == nullptr) return std::nullopt;
      row = guess.slot->row;
      if (row.index() >= t.data().size() || t.data().get_row(row)[0] != key) return std::nullopt;
    } else {
      if (rows.size() != 1) return std::nullopt;
      row = rows.is_dense() ? rows.range().start() : rows.sorted().back();
    }
    if (row.index() >= below.one->data().size()) return std::nullopt;
    return below.one->data().get_row(row)[below.column.index()];
  }

  // One key of a pair stage, the enumerated side's rows under it viewed
  // in its index or already owned (pair_ahead's); a view is copied only
  // once the probed side holds the key.
  template <class Rows>
  void pair_match(const Intersect& s, const Probers& probers, const PairSides& sides, std::span<const Value> key,
                  Rows&& rows) {
    if (stopped()) return;
    const std::size_t outer = sides.outer;
    const std::size_t inner = 1 - outer;
    std::optional<Subset> in = probers[inner].get_subset(key);
    if (!in) return;
    if (sides.test_inner) {
      *in = refine(probers[inner].table(), std::move(*in), s.scans[inner].constraints);
      if (in->empty()) return;
    }
    Subset out = owned_rows(std::forward<Rows>(rows));
    if (sides.test_outer) {
      out = refine(probers[outer].table(), std::move(out), s.scans[outer].constraints);
      if (out.empty()) return;
    }
    if (in_place_) {
      // A key of one row on both sides pairs that row with itself: counted
      // here, without the descent that would make the match and drop it.
      if (plan_.distinct_rows && buffer_.takes_dropped_matches() && only_self_pair(join_, plan_, out, *in)) {
        return buffer_.push_dropped(plan_.action, join_.state());
      }
      return descend(s.var, key[0], probers[outer].atom(), std::move(out), probers[inner].atom(), std::move(*in));
    }
    frames_.push_binding(s.var, key[0]);
    frames_.refine_atom(probers[outer].atom(), std::move(out));
    frames_.refine_atom(probers[inner].atom(), std::move(*in));
    frames_.finish_frame();
    after_frame(true);
  }

  static Subset owned_rows(SubsetView rows) { return to_owned(rows); }
  static Subset owned_rows(Subset&& rows) { return std::move(rows); }

  // Whether the stage enumerates `outer` in chunks run as tasks: a search
  // task that walked many keys alone left the other workers idle.
  bool cut_into_chunks(const Prober& outer) const {
    return buffer_.runs_chunks_apart() && outer.len() >= kChunkedKeys && outer.chunk_count() > 1;
  }

  // Each chunk of the outer keys is matched by a stage run of its own, with
  // its own execution state and buffer; they only read this run's
  // bindings, nodes and order, so that nothing they share changes until
  // all have ended. A chunk, already a task of its own, descends from each
  // match at once, on copies of the bindings, nodes and order: recording
  // its matches as frames and handing them on as one more task had cost a
  // closure's parallel search more than its serial one. Only a chunk that
  // starts on a stack running low records and hands its frames on. Either
  // way its matches come in the order of a single enumeration, and the
  // chunks' logs keep that order.
  void pair_in_chunks(const Intersect& s, const Probers& probers, const PairSides& sides) {
    const Prober& p = probers[sides.outer];
    run_stage_chunks(p.chunk_count(), [&](StageRun& run, std::size_t i) {
      p.for_each_chunk(
          i, [&](std::span<const Value> key, SubsetView rows) { run.pair_match(s, probers, sides, key, rows); });
    });
  }

  void many(const Intersect& s) {
    if (many_by_reading(s)) return;
    Probers probers = scan_probers(s, true);
    const std::size_t outer = outer_prober(probers, false);
    if (probers[outer].len() > 0) {
      probers[outer].for_each([&](std::span<const Value> key, SubsetView rows) {
        if (stopped()) return;
        frames_.push_binding(s.var, key[0]);
        for (std::size_t i = 0; i < probers.size(); ++i) {
          if (i == outer) continue;
          std::optional<Subset> other = probers[i].get_subset(key);
          if (!other) return frames_.rollback();
          Subset in = refine(probers[i].table(), std::move(*other), s.scans[i].constraints);
          if (in.empty()) return frames_.rollback();
          frames_.refine_atom(probers[i].atom(), std::move(in));
        }
        Subset out = refine(probers[outer].table(), to_owned(rows), s.scans[outer].constraints);
        if (out.empty()) return frames_.rollback();
        frames_.refine_atom(probers[outer].atom(), std::move(out));
        frames_.finish_frame();
        after_frame(true);
      });
    }
    hand_on(false);
    restore(probers);
  }

  // Each scan's rows of a stage as read_scans leaves them.
  struct StageReads {
    // Which read each scan takes its rows from: its own, or an earlier
    // scan's of the same rows and column.
    std::array<std::size_t, kReadScans> from{};
    std::array<std::vector<KeyedRow>, kReadScans> read;
  };

  // Reads the nodes of a stage's scans, each node of one column once, and
  // returns the scan of fewest distinct values, of equal ones the last or
  // the first, as a stage of probers chooses it. Every read of a counted
  // scan is ordered by value and row; one shown to hold more values than
  // another keeps only the rows under the enumerated scan's values, in
  // that order, since it only answers their probes.
  std::size_t read_scans(const Intersect& s, const std::array<const SubsetNode*, kReadScans>& nodes, bool ties_to_last,
                         StageReads& reads) {
    std::array<std::size_t, kReadScans>& from = reads.from;
    std::array<std::vector<KeyedRow>, kReadScans>& read = reads.read;
    const std::size_t n = s.scans.size();
    std::size_t fewest_rows = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const SortedWritesTable* t = join_.sorted_writes_of(plan_, s.scans[i].atom);
      from[i] = i;
      for (std::size_t j = 0; j < i && from[i] == i; ++j) {
        if (from[j] == j && s.scans[j].column == s.scans[i].column &&
            join_.sorted_writes_of(plan_, s.scans[j].atom) == t && same_rows(nodes[j]->subset, nodes[i]->subset)) {
          from[i] = j;
        }
      }
      if (from[i] != i) continue;
      read_rows(*t, nodes[i]->subset, s.scans[i].column, read[i]);
      if (read[i].size() < read[fewest_rows].size()) fewest_rows = i;
    }
    // The read of fewest rows bounds the fewest values: a read shown to
    // hold more cannot be enumerated, and is not counted in full. Each of
    // the others is sorted and counted.
    constexpr std::size_t kUncounted = std::numeric_limits<std::size_t>::max();
    std::array<std::size_t, kReadScans> keys{};
    keys[fewest_rows] = sort_by_value(read[fewest_rows]);
    for (std::size_t i = 0; i < n; ++i) {
      if (from[i] != i || i == fewest_rows) continue;
      const bool more = keys[fewest_rows] <= kFilterKeys && more_values_than(read[i], keys[fewest_rows]);
      keys[i] = more ? kUncounted : sort_by_value(read[i]);
    }
    std::size_t outer = 0;
    for (std::size_t i = 1; i < n; ++i) {
      const bool fewer = keys[from[i]] < keys[from[outer]] || (ties_to_last && keys[from[i]] == keys[from[outer]]);
      outer = fewer ? i : outer;
    }
    // The uncounted reads keep only the rows under the enumerated values.
    std::vector<std::uint32_t> values;
    std::optional<ValueSlots> slots;
    for (std::size_t i = 0; i < n; ++i) {
      if (from[i] != i || keys[i] != kUncounted) continue;
      if (values.empty()) {
        for (const KeyedRow r : read[from[outer]]) {
          const auto v = static_cast<std::uint32_t>(r >> 32);
          if (values.empty() || values.back() != v) values.push_back(v);
        }
        if (values.size() > kListedValues) {
          slots.emplace(values.size());
          for (const std::uint32_t v : values) slots->insert(v);
        }
      }
      if (slots) {
        keep_values(read[i], [&](std::uint32_t v) { return slots->contains(v); });
      } else {
        keep_values(read[i], [&](std::uint32_t v) { return std::find(values.begin(), values.end(), v) != values.end(); });
      }
    }
    return outer;
  }

  // A stage of more than two scans whose probers would each index their
  // node's own rows, answered from one read of each node as
  // pair_by_reading answers a pair, a node shared by two scans of one
  // column read once: the side of fewest distinct values is enumerated
  // (the first of equal ones), its values by shard and then by first
  // appearance, and each frame refines the other scans in scan order, then
  // the enumerated one, as a stage of probers does. The proofs' clean-up
  // of recorded congruences meets, under each first child, one view
  // proof's rows twice over its second column, and indexing both copies
  // per value had been most of that rule's search. False when the general
  // road must take the stage.
  bool many_by_reading(const Intersect& s) {
    if (!in_place_ && buffer_.runs_chunks_apart()) return false;
    const std::size_t n = s.scans.size();
    if (n > kReadScans) return false;
    std::array<const SubsetNode*, kReadScans> nodes{};
    for (std::size_t i = 0; i < n; ++i) {
      nodes[i] = &node_of(info_, s.scans[i].atom);
      if (!reads_own_rows(s.scans[i], *nodes[i])) return false;
    }
    StageReads reads;
    const std::size_t outer = read_scans(s, nodes, false, reads);
    const std::array<std::size_t, kReadScans>& from = reads.from;
    const std::array<std::vector<KeyedRow>, kReadScans>& read = reads.read;
    const std::vector<KeyedRow>& outs = read[from[outer]];
    // Each outer value met on every other side: its shard and first row,
    // and its rows on each side, found by one walk of all in value order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> found;  // (shard then first row, first range)
    std::vector<std::uint32_t> ranges;                            // per found value, n (begin, end) pairs
    std::array<std::size_t, kReadScans> at{};
    for (std::size_t o = 0; o < outs.size();) {
      const std::uint64_t v = outs[o] >> 32;
      const std::size_t end = run_end(outs, o);
      bool everywhere = true;
      const std::size_t base = ranges.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (i == outer) {
          ranges.push_back(static_cast<std::uint32_t>(o));
          ranges.push_back(static_cast<std::uint32_t>(end));
          continue;
        }
        const auto [in_begin, in_end] = rows_under(read[from[i]], at[i], v);
        at[i] = in_begin;
        ranges.push_back(static_cast<std::uint32_t>(in_begin));
        ranges.push_back(static_cast<std::uint32_t>(in_end));
        everywhere = everywhere && in_end > in_begin;
      }
      if (everywhere) {
        const std::uint64_t shard = ValueIndex::sharded_shard_of(value_of(outs[o]));
        found.emplace_back(shard << 32 | row_of(outs[o]).raw(), static_cast<std::uint32_t>(base));
      } else {
        ranges.resize(base);
      }
      o = end;
    }
    // Each order is a distinct first row, so ordering by it alone orders
    // the pairs.
    radix_sort_by_key(found, [](const std::pair<std::uint64_t, std::uint32_t>& f) { return f.first; });
    std::array<SubsetNode, kReadScans> taken;
    for (std::size_t i = 0; i < n; ++i) taken[i] = take_node(info_, s.scans[i].atom);
    auto rows_of = [&](std::size_t i, std::size_t base) {
      const std::vector<KeyedRow>& rows = read[from[i]];
      Subset out;
      for (std::size_t r = ranges[base + 2 * i]; r < ranges[base + 2 * i + 1]; ++r) out.push(row_of(rows[r]));
      if (s.scans[i].constraints.empty()) return out;
      return refine(*join_.sorted_writes_of(plan_, s.scans[i].atom), std::move(out), s.scans[i].constraints);
    };
    for (const auto& [order, base] : found) {
      if (stopped()) break;
      frames_.push_binding(s.var, value_of(outs[ranges[base + 2 * outer]]));
      bool kept = true;
      for (std::size_t i = 0; i < n && kept; ++i) {
        if (i == outer) continue;
        Subset in = rows_of(i, base);
        kept = !in.empty();
        if (kept) frames_.refine_atom(s.scans[i].atom, std::move(in));
      }
      Subset out = kept ? rows_of(outer, base) : Subset();
      if (out.empty()) {
        frames_.rollback();
        continue;
      }
      frames_.refine_atom(s.scans[outer].atom, std::move(out));
      frames_.finish_frame();
      after_frame(true);
    }
    hand_on(false);
    if (stopped()) return true;
    for (std::size_t i = 0; i < n; ++i) info_.subsets.insert(s.scans[i].atom, std::move(taken[i]));
    return true;
  }

  void fused(const FusedIntersect& f) {
    const AtomId cover_atom = f.cover.atom;
    SubsetNode cover = take_node(info_, cover_atom);
    if (cover.subset.empty()) {
      info_.subsets.insert(cover_atom, std::move(cover));
      return;
    }
    Probers probers;
    for (const auto& [spec, key] : f.to_intersect) {
      probers.emplace_back(join_, plan_, info_, spec.atom, std::span<const ColumnId>(spec.columns), false, true);
    }
    probe_order_ = probe_order_of(f, probers);
    ColumnList cols;
    for (const auto& [col, var] : f.bind) cols.push_back(col);
    const SubsetView view = cover.subset.as_view();
    for (Prober& prober : probers) prober.filter_keys(view.size());
    const SortedWritesTable* store = join_.sorted_writes_of(plan_, cover_atom);
    if (store != nullptr && cover_in_chunks(view)) {
      fused_in_chunks(f, *store, view, cols, probers);
    } else {
      cover_rows(f, view, cols, probers, false);
    }
    hand_on(false);
    if (stopped()) return;
    info_.subsets.insert(cover_atom, std::move(cover));
    restore(probers);
  }

  // Whether a fused stage's cover rows are cut into chunks run as tasks: a
  // search task that walked the thirty thousand rows of a type fact's cover
  // alone, handing on a task per few dozen, had set the wall time of the
  // search of the facts it derives.
  bool cover_in_chunks(SubsetView view) const {
    return !in_place_ && buffer_.runs_chunks_apart() && view.size() >= kChunkedCoverRows;
  }

  // Each chunk of kCoverChunkRows cover rows (a multiple of every morsel,
  // so that a chunk's morsels are those of the whole scan) is matched by a
  // stage run of its own, as pair_in_chunks matches a chunk of keys: the
  // probers are only read, the chunk descends from each match at once on
  // copies of the bindings, nodes and order, or, starting on a stack
  // running low, records and hands on its frames. The chunks' logs keep
  // the order of a single scan.
  void fused_in_chunks(const FusedIntersect& f, const SortedWritesTable& store, SubsetView view, const ColumnList& cols,
                       const Probers& probers) {
    const std::size_t n = (view.size() + kCoverChunkRows - 1) / kCoverChunkRows;
    run_stage_chunks(n, [&](StageRun& run, std::size_t i) {
      const SubsetView rows = slice(view, i * kCoverChunkRows, kCoverChunkRows);
      run.probe_order_ = probe_order_;
      if (!run.in_place_) {
        run.cover_rows(f, rows, cols, probers, true);
        return;
      }
      absl::InlinedVector<Value, 4> key;
      run.descend_cover_rows(f, store, rows, cols, probers, key);
    });
  }

  // The positions [start, start + count) of `view`, clipped at its end.
  static SubsetView slice(SubsetView view, std::size_t start, std::size_t count) {
    const std::size_t end = std::min(view.size(), start + count);
    if (view.is_dense()) {
      const std::size_t first = view.range().start().index();
      return RowRange(RowId::from_usize(first + start), RowId::from_usize(first + end));
    }
    return view.sorted().subspan(start, end - start);
  }

  // The cover rows of `view`, each descended from at once with a buffer
  // that recurs in place (over a sorted-writes table), else recorded as
  // frames and handed on in batches (as tasks, with `always_recur`: the
  // binding info is then shared with other chunks, and no drain may
  // write it).
  void cover_rows(const FusedIntersect& f, SubsetView view, const ColumnList& cols, const Probers& probers,
                  bool always_recur) {
    const AtomId cover_atom = f.cover.atom;
    const WrappedTable& table = join_.db().get_table(plan_atom(plan_, cover_atom).table);
    absl::InlinedVector<Value, 4> key;
    const SortedWritesTable* in_store = in_place_ ? join_.sorted_writes_of(plan_, cover_atom) : nullptr;
    if (in_store != nullptr) descend_cover_rows(f, *in_store, view, cols, probers, key);
    IdTaggedRowBuffer rows(in_store != nullptr ? 0 : cols.size());
    std::optional<Offset> next = Offset{0};
    while (in_store == nullptr && next && !stopped()) {
      rows.clear();
      next = table.scan_project(view, cols, *next, morsel_, {}, rows);
      for (std::size_t r = 0; r < rows.size() && !stopped(); ++r) {
        auto [vals, id] = rows.get_row(RowId::from_usize(r));
        if (vals[0] == kStaleValue) continue;
        if (in_place_) {
          descend_fused(f, probers, vals, id, key);
          continue;
        }
        frames_.refine_atom(cover_atom, Subset(RowRange(id, RowId::from_usize(id.index() + 1))));
        for (std::size_t i = 0; i < f.bind.size(); ++i) frames_.push_binding(f.bind[i].second, vals[i]);
        bool kept = true;
        for (std::size_t j = 0; j < f.to_intersect.size() && kept; ++j) {
          const auto& [spec, positions] = f.to_intersect[j];
          key.clear();
          for (ColumnId pos : positions) key.push_back(vals[pos.index()]);
          std::optional<Subset> found = probers[j].get_subset(key);
          if (found) {
            Subset in = refine(probers[j].table(), std::move(*found), spec.constraints);
            if (!in.empty()) {
              frames_.refine_atom(spec.atom, std::move(in));
              continue;
            }
          }
          kept = false;
        }
        if (!kept) {
          frames_.rollback();
          continue;
        }
        frames_.finish_frame();
        after_frame(always_recur);
      }
    }
  }

  // The cover rows of a fused stage over a sorted-writes table, with a
  // buffer that recurs in place, each projected onto the bound columns in
  // place and descended from at once: the rows a scan into a batch would
  // give, in its order, without copying each into the batch and reading it
  // back, which had cost a twentieth of an AC saturation's instructions.
  // A morsel's rows are checked against the store before the first of them
  // descends, so that a row beyond it faults where the scan would have.
  void descend_cover_rows(const FusedIntersect& f, const SortedWritesTable& t, SubsetView view, const ColumnList& cols,
                          const Probers& probers, absl::InlinedVector<Value, 4>& key) {
    if (cols.empty()) return;
    for (ColumnId c : cols) {
      if (c.index() >= t.n_columns()) {
        throw corvane::InternalError(fmt::format("{} is beyond the {} columns of the table", c, t.n_columns()));
      }
    }
    const RowStore& data = t.data();
    const std::size_t width = t.n_columns();
    absl::InlinedVector<Value, 8> projected(cols.size());
    // Bound columns that are the row's first ones in order (a function's
    // arguments and output, bound at once) are read from the row itself.
    bool leading = true;
    for (std::size_t i = 0; i < cols.size(); ++i) leading = leading && cols[i].index() == i;
    // A listed subset names rows scattered over the store: each is loaded
    // some rows before it is read, as the scan did.
    const std::span<const RowId> listed = view.is_dense() ? std::span<const RowId>() : view.sorted();
    std::size_t at = 0;
    Offset next = 0;
    bool more = true;
    while (more && !stopped()) {
      if (const std::optional<RowRange> bounds = view.bounds(); bounds && bounds->end().index() > data.size()) {
        view.for_each_from(next, morsel_, [&](RowId row) {
          if (row.index() >= data.size()) data.get_row(row);
        });
      }
      std::tie(more, next) = view.for_each_from(next, morsel_, [&](RowId row) {
        if (const std::size_t ahead = at++ + kPrefetchRowsAhead; ahead < listed.size()) {
          const std::size_t index = listed[ahead].index();
          if (index < data.size()) prefetch_read(data.raw().data() + index * width);
        }
        if (stopped()) return;
        const std::span<const Value> values = data.get_row(row);
        if (values[0] == kStale) return;
        if (leading) {
          if (values[0] == kStaleValue) return;
          return descend_fused(f, probers, values.first(cols.size()), row, key);
        }
        for (std::size_t i = 0; i < cols.size(); ++i) projected[i] = values[cols[i].index()];
        if (projected[0] == kStaleValue) return;
        descend_fused(f, probers, projected, row, key);
      });
    }
  }

  // A fused stage's match with a buffer that recurs in place: once every
  // intersected atom has rows under the match's key, what its frame would
  // record goes into `info_` in the order a drain applies it, and the
  // stages below run at once. Recording and draining a frame per cover row
  // had cost as much as the scan. Each atom's rows move into its node as
  // its probe finds them: the stage holds the intersected atoms' nodes in
  // its probers and the cover's apart, so the slots the rows land in are
  // read only by the stages below, and rows a later miss leaves there are
  // replaced by the next match or by the stage's restore. A node built per
  // atom and moved into the map had cost a quarter of the stage's own
  // instructions. Below the last stage only the bindings are read (the
  // match goes to the buffer), so from there the rows go into no node: an
  // AC saturation's rewrites match one atom, and writing its one-row node
  // at every match had cost as much as the rest of the descent.
  void descend_fused(const FusedIntersect& f, const Probers& probers, std::span<const Value> vals, RowId id,
                     absl::InlinedVector<Value, 4>& key) {
    const bool nodes_read_below = level_ + 1 < order_.size();
    for (std::size_t k = 0; k < f.to_intersect.size(); ++k) {
      const std::size_t j = probe_order_.at(k);
      const auto& [spec, positions] = f.to_intersect[j];
      key.clear();
      for (ColumnId pos : positions) key.push_back(vals[pos.index()]);
      std::optional<Subset> rows = probers[j].get_subset(key);
      if (!rows) return;
      Subset in = refine(probers[j].table(), std::move(*rows), spec.constraints);
      if (in.empty()) return;
      if (nodes_read_below) info_.set_subset(spec.atom, std::move(in));
    }
    if (nodes_read_below) info_.set_subset(f.cover.atom, Subset(RowRange(id, RowId::from_usize(id.index() + 1))));
    for (std::size_t i = 0; i < f.bind.size(); ++i) info_.bindings.insert(f.bind[i].second, vals[i]);
    join_.run_stages(plan_, order_, level_ + 1, info_, buffer_);
  }

  // The order a fused stage's matches probe its intersected atoms in:
  // fewest rows first, the atom a cover row most often misses, so that
  // most misses cost one probe. A semi-naive copy asks for the new rows
  // of one atom, often one of these: each old view row a rebuild copy
  // scans had first probed the parents of the columns before the one
  // whose new parents it asks for, rows that nearly every row meets.
  // Each atom's rows go into a node of its own, so the order changes no
  // match; an atom intersected twice keeps the plan's order, the later
  // rows being the ones its node keeps.
  static ProbeOrder probe_order_of(const FusedIntersect& f, const Probers& probers) {
    const std::size_t n = f.to_intersect.size();
    if (n < 2 || n > ProbeOrder::kMaxPacked) return {};
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t k = j + 1; k < n; ++k) {
        if (f.to_intersect[j].first.atom == f.to_intersect[k].first.atom) return {};
      }
    }
    std::array<std::uint8_t, ProbeOrder::kMaxPacked> positions{};
    for (std::size_t j = 0; j < n; ++j) positions[j] = static_cast<std::uint8_t>(j);
    std::stable_sort(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(n),
                     [&](std::uint8_t a, std::uint8_t b) {
                       return probers[a].node().subset.size() < probers[b].node().subset.size();
                     });
    ProbeOrder order;
    order.reordered = true;
    for (std::size_t k = 0; k < n; ++k) order.packed |= std::uint64_t{positions[k]} << (4 * k);
    return order;
  }

  JoinState& join_;
  const Plan& plan_;
  StageOrder& order_;
  std::size_t level_;
  BindingInfo& info_;
  ActionBuffer& buffer_;
  std::size_t morsel_;
  ProbeOrder probe_order_;
  // The frames the batch makes room for, once the stage takes the general
  // road: a single-row descent records none, and deep in a join that is
  // nearly every stage run.
  std::size_t capacity_;
  bool in_place_;
  FrameUpdates frames_;
};

}  // namespace join_detail

using join_detail::node_of;

namespace {

StageRanking ranking_of(const Plan& plan) {
  return plan.any_match_order ? StageRanking::Smallest : StageRanking::Narrowed;
}

}  // namespace

StageOrder make_stage_order(std::size_t n) {
  if (n > kMaxStages) throw corvane::InternalError("too many instructions");
  StageOrder order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint16_t>(i);
  return order;
}

std::size_t estimate_size(const JoinStage& stage, const BindingInfo& info) {
  if (const auto* s = std::get_if<Intersect>(&stage)) {
    if (s->scans.empty()) return 0;
    std::size_t least = std::numeric_limits<std::size_t>::max();
    for (const SingleScan& scan : s->scans) least = std::min(least, node_of(info, scan.atom).subset.size());
    return least;
  }
  return node_of(info, std::get<FusedIntersect>(stage).cover.atom).subset.size();
}

void sort_plan_by_size(StageOrder& order, std::size_t start, const std::vector<JoinStage>& stages,
                       const BindingInfo& info, StageRanking ranking) {
  // One stage left has nowhere to go: a deep join revises the order at
  // many levels, and most rule copies that are joined at all have a stage
  // or two.
  if (start + 1 >= order.size()) return;
  // How often earlier stages narrowed each atom, by atom index. Plans hold
  // a few atoms, so this and the keys below live on the stack: the maps
  // they had been made a sort's cost several allocations, most of the
  // setup of a small rule copy.
  absl::InlinedVector<std::uint64_t, 8> counts;
  auto count = [&](AtomId a) -> std::uint64_t& {
    if (counts.size() <= a.index()) counts.resize(a.index() + 1, 0);
    return counts[a.index()];
  };
  // A stage's narrowings: (atom, amount) for each atom it refines.
  auto narrowed = [](const JoinStage& stage, auto&& visit) {
    if (const auto* s = std::get_if<Intersect>(&stage)) {
      for (const SingleScan& scan : s->scans) visit(scan.atom, std::uint64_t{1});
    } else {
      const FusedIntersect& f = std::get<FusedIntersect>(stage);
      visit(f.cover.atom, std::uint64_t{f.cover.columns.size()});
    }
  };
  // The atoms a stage's refinement count sums: every scanned atom of an
  // Intersect (once per scan), the cover of a fused stage.
  auto summed = [](const JoinStage& stage, auto&& visit) {
    if (const auto* s = std::get_if<Intersect>(&stage)) {
      for (const SingleScan& scan : s->scans) visit(scan.atom);
    } else {
      visit(std::get<FusedIntersect>(stage).cover.atom);
    }
  };
  for (std::size_t i = 0; i < start && i < stages.size(); ++i) {
    narrowed(stages[i], [&](AtomId a, std::uint64_t d) { count(a) += d; });
  }

  // Each remaining stage's key (refinements, relations, size), kept up to
  // date as stages are chosen: sizes and relation counts do not change
  // during the sort, and a choice only raises the refinements of the
  // stages that sum an atom it narrowed.
  struct Key {
    std::uint64_t refinements = 0;
    std::size_t relations = 0;
    std::size_t size = 0;
    // More refinements first, then more relations, then fewer rows.
    bool operator<(const Key& o) const {
      if (refinements != o.refinements) return refinements > o.refinements;
      if (relations != o.relations) return relations > o.relations;
      return size < o.size;
    }
  };
  // Fewer rows first, then as above. Ranked by refinements, a stage over
  // an atom a one-row constant narrowed (the rows of one operator) went
  // before the constant that picks the rare operator, and a rule matching
  // nothing had intersected every row of the first operator with another
  // table.
  auto less = [ranking](const Key& a, const Key& b) {
    if (ranking == StageRanking::Smallest && a.size != b.size) return a.size < b.size;
    return a < b;
  };
  absl::InlinedVector<Key, 8> keys(stages.size());
  for (std::size_t p = start; p < order.size(); ++p) {
    const std::uint16_t i = order[p];
    const JoinStage& stage = stages[i];
    Key& k = keys[i];
    summed(stage, [&](AtomId a) { k.refinements += count(a); });
    k.relations = std::holds_alternative<Intersect>(stage)
                      ? std::get<Intersect>(stage).scans.size()
                      : 1 + std::get<FusedIntersect>(stage).to_intersect.size();
    k.size = estimate_size(stage, info);
  }
  for (std::size_t p = start; p < order.size(); ++p) {
    for (std::size_t q = p + 1; q < order.size(); ++q) {
      if (less(keys[order[q]], keys[order[p]])) std::swap(order[p], order[q]);
    }
    // The chosen stage's narrowings raise the stages still to choose, once
    // per time each sums the atom; those chosen already are not compared
    // again.
    narrowed(stages[order[p]], [&](AtomId a, std::uint64_t d) {
      for (std::size_t q = p + 1; q < order.size(); ++q) {
        summed(stages[order[q]], [&](AtomId b) {
          if (b == a) keys[order[q]].refinements += d;
        });
      }
    });
  }
}

BindingInfo initial_binding_info(Database& db, const Plan& plan) {
  BindingInfo info;
  for (const auto& [id, atom] : *plan.atoms) info.subsets.insert(id, SubsetNode(db.get_table(atom.table)->all()));
  return info;
}

void Continuation::drain_in_place(ActionBuffer& buffer) {
  frames.drain(info, [&] { join.run_stages(plan, order, level + 1, info, buffer); });
}

void JoinState::run_header_and_plan(const Plan& plan, BindingInfo& info, ActionBuffer& buffer,
                                    SharedNodeCaches* shared) {
  for (const InitialSubset& initial : plan.initial_subsets) {
    if (initial.subset.empty()) return;
    SubsetNode node = join_detail::take_node(info, initial.atom);
    node.subset.intersect(initial.subset.as_view());
    info.subsets.insert(initial.atom, SubsetNode(std::move(node.subset)));
  }
  info.shared_caches = shared;
  for (const auto& [id, node] : info.subsets) {
    if (node.subset.empty()) return;
  }
  if (finds_nothing(*this, plan, info)) return;
  descent_checked_ = false;
  StageOrder order = make_stage_order(plan.stages->size());
  sort_plan_by_size(order, 0, *plan.stages, info, ranking_of(plan));
  if (buffer.hands_on_deep_frames()) return run_stages(plan, order, 0, info, buffer);
  corvane::run_with_deep_stack([&] { return order.size(); }, join_detail::kStackPerStage,
                               [&] { run_stages(plan, order, 0, info, buffer); });
}

const SortedWritesTable* JoinState::find_sorted_writes(const Plan& plan, AtomId atom) {
  if (tables_plan_ != &plan) {
    tables_plan_ = &plan;
    atom_tables_.clear();
  }
  if (atom.index() >= atom_tables_.size()) atom_tables_.resize(atom.index() + 1);
  auto& [known, table] = atom_tables_[atom.index()];
  if (!known) {
    const Table& t = db().get_table(join_detail::plan_atom(plan, atom).table).table();
    table = t.type_id() == SortedWritesTable::kKind ? static_cast<const SortedWritesTable*>(&t) : nullptr;
    known = true;
  }
  return table;
}

const ValueIndex& JoinState::shared_value_index(TableInfo& table, ColumnId col) {
  for (const SharedValueIndex& known : shared_values_) {
    if (known.table == &table && known.col == col) return *known.index;
  }
  std::shared_ptr<CachedValueIndex> cached = table.value_index(col);
  const ValueIndex* index = &cached->get(table.table);
  shared_values_.push_back(SharedValueIndex{&table, col, std::move(cached), index, std::nullopt});
  return *index;
}

std::size_t JoinState::shared_key_count(const ValueIndex& index) {
  for (SharedValueIndex& known : shared_values_) {
    if (known.index != &index) continue;
    if (!known.keys) known.keys = index.key_count();
    return *known.keys;
  }
  return index.key_count();
}

template <bool kPairs>
[[gnu::always_inline]] inline void JoinState::bind_levels(const Plan& plan, StageOrder& order, std::size_t level,
                                                          BindingInfo& info, ActionBuffer& buffer,
                                                          join_detail::NarrowedNodes* narrowed) {
  const std::vector<JoinStage>& stages = *plan.stages;
  // Most levels of a deep join scan one atom of one row: that descent
  // needs no stage run, nor a revised order (its estimate is 1). A run of
  // such levels is bound here level after level, rather than each calling
  // the next, which had cost a closure's join a tenth of its instructions
  // per match; the bindings left below a rejected row are those the next
  // match overwrites, as on the recursive road. A pair stage met with a
  // buffer that recurs in place goes on in run_stages_narrowing, whose
  // loop (this one, with `narrowed`) binds its one-row pairs too.
  join_detail::StackCheck stack;
  for (;; ++level) {
    if (state_->should_stop()) return;
    if (level == order.size()) {
      buffer.push_bindings(plan.action, info.bindings, *state_);
      return;
    }
    if (is_bound_early(info, order[level])) continue;
    if (plan.distinct_rows && buffer.takes_dropped_matches() && join_detail::only_self_pair(*this, plan, info)) {
      buffer.push_dropped(plan.action, *state_);
      return;
    }
    const auto* s = std::get_if<Intersect>(&stages[order[level]]);
    if (s == nullptr) {
      const join_detail::OneRow bound = join_detail::bind_one_cover_row(
          *this, plan, info, buffer, std::get<FusedIntersect>(stages[order[level]]), stack);
      if (bound == join_detail::OneRow::kRejected) return;
      if (bound == join_detail::OneRow::kGeneral) break;
      continue;
    }
    if (s->scans.size() == 2) {
      if constexpr (kPairs) {
        const join_detail::OneRow bound = join_detail::bind_one_pair(*this, plan, info, *s, *narrowed);
        if (bound == join_detail::OneRow::kRejected) return;
        if (bound == join_detail::OneRow::kGeneral) break;
        continue;
      } else {
        if (buffer.recurs_in_place()) return run_stages_narrowing(plan, order, level, info, buffer);
        break;
      }
    }
    if (s->scans.size() != 1) break;
    const SingleScan& scan = s->scans[0];
    const SubsetNode& node = node_of(info, scan.atom);
    if (node.subset.empty()) return;
    const join_detail::OneRow bound = join_detail::bind_one_row(*this, plan, info, buffer, scan, s->var, node, stack);
    if (bound == join_detail::OneRow::kRejected) return;
    if (bound == join_detail::OneRow::kGeneral) break;
  }
  run_stage(plan, order, level, info, buffer);
}

void JoinState::run_stages(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                           ActionBuffer& buffer) {
  bind_levels<false>(plan, order, level, info, buffer, nullptr);
}

void JoinState::run_stages_narrowing(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                                     ActionBuffer& buffer) {
  // The nodes the pair stages narrow are given back when this returns.
  join_detail::NarrowedNodes narrowed(info);
  bind_levels<true>(plan, order, level, info, buffer, &narrowed);
}

void JoinState::run_stage(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                          ActionBuffer& buffer) {
  const std::vector<JoinStage>& stages = *plan.stages;
  std::size_t estimate = estimate_size(stages[order[level]], info);
  // A plan whose match order nothing reads is revised at every level with
  // many candidates: the stage chosen there is then the one the rows the
  // levels above bound narrowed most, where every third level had left a
  // stage over a whole operator's rows at the second. The revision costs
  // a few comparisons per stage, against more than 32 candidates.
  const bool revised_here = plan.any_match_order ? level > 0 : level % 3 == 1;
  if (!(estimate > 32 && revised_here && level + 1 < order.size())) {
    return run_first_stage(plan, order, level, info, buffer, estimate);
  }
  // The revised order holds for this stage's descent only: sibling frames,
  // wherever they run, start again from the order their parent saw, so the
  // matches come in one order however the frames were cut into batches.
  const StageOrder before(order.begin() + static_cast<std::ptrdiff_t>(level), order.end());
  sort_plan_by_size(order, level, stages, info, ranking_of(plan));
  estimate = estimate_size(stages[order[level]], info);
  run_first_stage(plan, order, level, info, buffer, estimate);
  std::copy(before.begin(), before.end(), order.begin() + static_cast<std::ptrdiff_t>(level));
}

void JoinState::run_first_stage(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                                ActionBuffer& buffer, std::size_t estimate) {
  // A stage of one candidate that the matches of this one leave as they
  // found it is bound once here rather than at every match (see
  // early_stages.h). Only where the levels below recur in place, as its
  // one-row roads do; below a single candidate there is nothing to save.
  join_detail::EarlyBinding early;
  if (estimate > 1 && buffer.recurs_in_place()) {
    if (const std::uint64_t chosen = early_stages(*this, plan, order, level, info);
        chosen != 0 && early.bind(*this, plan, order, level, info, buffer, chosen) == join_detail::OneRow::kRejected) {
      return;
    }
  }
  // The first large stage below the levels above, which often bound the
  // rule's constants, is checked as the join's first stage was: among the
  // rows of the operators they picked, a rewrite's terms may meet no other
  // atom's, which the partial matches had walked to their last stage to
  // find (2.8 of the 15 ms of search of a detection step's algebraic
  // rewrites over 10^4 single constraints). Once, in the join that ran
  // the rule's header: a join below many matches checks below the first
  // alone.
  if (level > 0 && estimate > kDescentCheckCandidates && !descent_checked_) {
    descent_checked_ = true;
    if (finds_nothing_below(*this, plan, order, level, info)) return;
  }
  join_detail::StageRun run(*this, plan, order, level, info, buffer, estimate);
  run.run((*plan.stages)[order[level]]);
}

}  // namespace sarvik
