// Hash indexes over a table's rows, split into 64 shards by the hash of the
// key. A KeyTupleIndex keys rows by the tuple of an ordered list of
// columns; a ValueIndex enters a row under every value of its indexed
// columns (a row holding one value in two columns is listed twice). Each
// key's rows are an EntrySubset in the shard's arena, in non-decreasing
// order. The shards are filled by one thread each; reads take no lock.
#pragma once

#include <tsl/ordered_map.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/raw_table.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/subset_arena.h"
#include "support/internal_error.h"

namespace sarvik {

// An entry of a multi-column index shard: the key's hash, its rows and the
// key's row in the shard's key buffer.
struct KeyTupleEntry {
  std::uint64_t hash = 0;
  EntrySubset subset;
  RowId key;
};

// The key tables of multi-column index shards.
template <> struct PoolKind<kShardMaps> : TablePoolKind<KeyTupleEntry, 1 * kMiB> {};

struct ValueKeyHash {
  std::size_t operator()(Value v) const { return hash_key(std::span<const Value>(&v, 1)); }
};

using ValueShardMap = tsl::ordered_map<Value, EntrySubset, ValueKeyHash, std::equal_to<Value>,
                                       std::allocator<std::pair<Value, EntrySubset>>,
                                       std::vector<std::pair<Value, EntrySubset>>>;

// The maps of one-value index shards: measured by the smaller of the entry
// and bucket capacities.
template <>
struct PoolKind<kIndexedMaps> {
  using Object = ValueShardMap;
  static constexpr std::uint64_t kLimit = 1 * kMiB;
  static std::uint64_t measure(const Object& m) {
    return std::min<std::uint64_t>(m.values_container().capacity(), m.bucket_count()) * sizeof(Object::value_type);
  }
  static bool worth_keeping(const Object& m) { return measure(m) > 0; }
  // A map that once held many values keeps its bucket array; clearing it
  // walks every bucket, which dominated indexes over small subsets. A map
  // with few values in many buckets is emptied value by value instead.
  static void empty(Object& m) {
    if (m.size() * 16 >= m.bucket_count()) {
      m.clear();
      return;
    }
    while (!m.empty()) m.pop_back();
  }
  static std::uint64_t stored_measure(const Object& m) { return measure(m); }
};

struct KeyTupleShard {
  using Entry = KeyTupleEntry;
  explicit KeyTupleShard(std::size_t arity) : keys(arity) {}

  Entry* find(std::uint64_t hash, std::span<const Value> key);
  const Entry* find(std::uint64_t hash, std::span<const Value> key) const {
    return const_cast<KeyTupleShard*>(this)->find(hash, key);
  }
  void add(std::uint64_t hash, std::span<const Value> key, RowId row);
  void clear();

  RowBuffer keys;
  Pooled<kShardMaps> entries;
  SubsetArena arena;
};

class KeyTupleIndex {
 public:
  // Faults with "attempting to create a row batch with no columns" for an
  // arity of 0.
  explicit KeyTupleIndex(std::size_t arity);

  std::size_t arity() const { return arity_; }
  std::size_t shard_count() const { return shards_.size(); }
  // The number of distinct keys.
  std::size_t key_count() const {
    std::size_t n = 0;
    for (const KeyTupleShard& s : shards_) n += s.entries->size();
    return n;
  }
  // Faults with "attempting to add a row with mismatched arity to table"
  // for a key of another length.
  void add_row(std::span<const Value> key, RowId row);
  std::optional<SubsetView> get(std::span<const Value> key) const;
  // Shards in order, each its entries in slot order.
  template <class F>
  void for_each(F&& visit) const {
    for (const KeyTupleShard& s : shards_) {
      s.entries->for_each([&](const KeyTupleShard::Entry& e) { visit(s.keys.get_row(e.key), e.subset.view(s.arena)); });
    }
  }
  // As for_each, each subset intersected with `restriction`; empty
  // intersections are skipped.
  template <class F>
  void for_each_in(SubsetView restriction, F&& visit) const {
    for_each([&](std::span<const Value> key, SubsetView rows) {
      Subset cut = to_owned(rows);
      cut.intersect(restriction);
      if (!cut.empty()) visit(key, cut.as_view());
    });
  }
  void clear();

  static std::uint64_t hash_of(std::span<const Value> key) { return hash_key_prefixed(key); }
  std::size_t shard_of_hash(std::uint64_t hash) const { return shard_of(hash, kTableShardBits).index(); }
  KeyTupleShard& shard(std::size_t i) { return shards_[i]; }

 private:
  std::size_t arity_;
  std::vector<KeyTupleShard> shards_;
};

struct ValueShard {
  void add(Value v, RowId row) { (*entries)[v].push(row, arena); }
  void clear();
  // Moves the entries' blocks into an arena of no free block, when free
  // blocks are a third of it (SubsetArena::worth_packing); the entries keep
  // their rows and their order.
  void pack();

  Pooled<kIndexedMaps> entries;
  SubsetArena arena;
};

class ValueIndex {
 public:
  // Up to this many rows an index is one flat shard: making and dropping 64
  // shards costs more than a small subset's index is worth.
  static constexpr std::size_t kFlatRows = 1024;

  // The sharded form, which maintained indexes fill shard by shard.
  ValueIndex() : ValueIndex(std::size_t{1} << kTableShardBits) {}
  // The form for an index over `rows` rows: flat up to kFlatRows, sharded
  // beyond. Both visit their values in the same order.
  static ValueIndex for_rows(std::size_t rows) {
    return rows <= kFlatRows ? ValueIndex(1) : ValueIndex();
  }

  bool flat() const { return shards_.size() == 1; }
  std::size_t shard_count() const { return shards_.size(); }
  // The number of distinct values.
  std::size_t key_count() const {
    std::size_t n = 0;
    for (const ValueShard& s : shards_) n += s.entries->size();
    return n;
  }
  void add_row(std::span<const Value> values, RowId row);
  // Every row of the buffer under its values, with its source RowId.
  void add_tagged_rows(const IdTaggedRowBuffer& rows);
  std::optional<SubsetView> get(Value v) const;
  // Shards in order, each its values in insertion order. A flat index
  // visits its values in the order of the sharded form, so that the joins
  // reading it find their matches in one order whatever the subset's size.
  template <class F>
  void for_each(F&& visit) const {
    if (flat()) {
      for_each_flat(visit);
      return;
    }
    for (std::size_t i = 0; i < shards_.size(); ++i) for_each_of_shard(i, visit);
  }
  template <class F>
  void for_each_in(SubsetView restriction, F&& visit) const {
    for_each(restricted(restriction, visit));
  }
  // The values of shard i of a sharded index, in the order for_each visits
  // them: a join cuts a large enumeration into its shards.
  template <class F>
  void for_each_of_shard(std::size_t i, F&& visit) const {
    if (flat()) throw corvane::InternalError("a flat index has no shards to enumerate apart");
    const ValueShard& s = shards_.at(i);
    for (const auto& [v, subset] : *s.entries) visit(std::span<const Value>(&v, 1), subset.view(s.arena));
  }
  template <class F>
  void for_each_of_shard_in(std::size_t i, SubsetView restriction, F&& visit) const {
    for_each_of_shard(i, restricted(restriction, visit));
  }
  void clear();
  // pack of every shard: for an index kept from one refresh to the next.
  void pack();

  static std::uint64_t hash_of(Value v) { return hash_key(std::span<const Value>(&v, 1)); }
  // The shard of the sharded form.
  static std::size_t sharded_shard_of(Value v) { return shard_of(hash_of(v), kTableShardBits).index(); }
  std::size_t shard_of_hash(std::uint64_t hash) const { return flat() ? 0 : shard_of(hash, kTableShardBits).index(); }
  ValueShard& shard(std::size_t i) { return shards_[i]; }

 private:
  explicit ValueIndex(std::size_t shards) : shards_(shards) {}

  // visit(key, rows) with the rows cut to `restriction`, skipping keys left
  // without any.
  template <class F>
  static auto restricted(SubsetView restriction, F& visit) {
    return [restriction, &visit](std::span<const Value> key, SubsetView rows) {
      Subset cut = to_owned(rows);
      cut.intersect(restriction);
      if (!cut.empty()) visit(key, cut.as_view());
    };
  }

  // The flat shard's values in (sharded shard, insertion position) order;
  // when they arrived in that order already, no sort is needed. Otherwise
  // they are placed by a counting pass over the shards, which keeps each
  // shard's values in insertion order: a comparison sort of these pairs had
  // been a twentieth of a closure's time, rerun on every iteration's delta.
  template <class F>
  void for_each_flat(F& visit) const {
    const ValueShard& s = shards_[0];
    const auto& values = s.entries->values_container();
    std::size_t last = 0;
    bool ordered = true;
    for (const auto& entry : values) {
      const std::size_t shard = sharded_shard_of(entry.first);
      if (shard < last) {
        ordered = false;
        break;
      }
      last = shard;
    }
    if (ordered) {
      for (const auto& [v, subset] : values) visit(std::span<const Value>(&v, 1), subset.view(s.arena));
      return;
    }
    constexpr std::size_t kShards = std::size_t{1} << kTableShardBits;
    static_assert(kTableShardBits <= 8, "a shard number must fit in a byte");
    std::vector<std::uint8_t> shard_of_value(values.size());
    std::array<std::uint32_t, kShards + 1> starts{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      shard_of_value[i] = static_cast<std::uint8_t>(sharded_shard_of(values[i].first));
      ++starts[shard_of_value[i] + 1];
    }
    for (std::size_t k = 0; k < kShards; ++k) starts[k + 1] += starts[k];
    std::vector<std::uint32_t> order(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) order[starts[shard_of_value[i]]++] = static_cast<std::uint32_t>(i);
    for (std::uint32_t i : order) {
      const auto& [v, subset] = values[i];
      visit(std::span<const Value>(&v, 1), subset.view(s.arena));
    }
  }

  std::vector<ValueShard> shards_;
};

// Rows of one column added to a value index in ascending row order, as
// add_row would add them one by one. A row of the value the row before it
// had joins that row's entry directly: a refresh of a flag column (the
// subsumed flag, 0 in nearly every row) had hashed the value and found its
// entry again for every new row, on every iteration of a semi-naive run.
// Only a new value inserts into the shard's map, and then the kept entry
// is found again, so the one kept is never one the map has moved.
//
// Given the number of rows to come, a shard's map that is full when a value
// arrives grows at once for the values the rows left are expected to add,
// at the rate the rows before added them: an index of 20000 distinct values
// had doubled every shard's map five times over, moving every value each
// time. A map keeps its values in insertion order whatever its size.
class ValueRunAdder {
 public:
  explicit ValueRunAdder(ValueIndex& index, std::size_t rows_expected = 0)
      : index_(&index), rows_expected_(rows_expected) {}
  void add(Value v, RowId row) {
    find(v);
    entry_->push(row, *arena_);
    ++rows_seen_;
  }
  // Rows that come in ascending order, all of value v.
  void add_range(Value v, RowRange rows) {
    if (rows.empty()) return;
    find(v);
    entry_->push_range(rows, *arena_);
    rows_seen_ += rows.size();
  }

 private:
  // The rows passed before the rate of new values is trusted.
  static constexpr std::size_t kGuessAfter = 64;

  // Makes v's entry the current one, finding it only when v is not the
  // current value.
  void find(Value v) {
    if (entry_ != nullptr && v == value_) return;
    ValueShard& s = index_->shard(index_->shard_of_hash(ValueIndex::hash_of(v)));
    ValueShardMap& map = *s.entries;
    if (rows_seen_ >= kGuessAfter && rows_expected_ > rows_seen_ &&
        map.size() >= static_cast<std::size_t>(static_cast<float>(map.bucket_count()) * map.max_load_factor())) {
      const std::size_t more = (rows_expected_ - rows_seen_) * values_added_ / rows_seen_ / index_->shard_count();
      map.reserve(map.size() + more + 1);
    }
    const std::size_t before = map.size();
    entry_ = &map[v];
    values_added_ += map.size() - before;
    arena_ = &s.arena;
    value_ = v;
  }

  ValueIndex* index_;
  EntrySubset* entry_ = nullptr;
  SubsetArena* arena_ = nullptr;
  Value value_;
  std::size_t rows_expected_;
  std::size_t rows_seen_ = 0;
  std::size_t values_added_ = 0;
};

}  // namespace sarvik
