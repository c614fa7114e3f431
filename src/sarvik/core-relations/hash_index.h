// Hash indexes over a table's rows, split into 64 shards by the hash of the
// key. A KeyTupleIndex keys rows by the tuple of an ordered list of
// columns; a ValueIndex enters a row under every value of its indexed
// columns (a row holding one value in two columns is listed twice). Each
// key's rows are an EntrySubset in the shard's arena, in non-decreasing
// order. The shards are filled by one thread each; reads take no lock.
#pragma once

#include <tsl/ordered_map.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/raw_table.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/subset_arena.h"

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
  static void empty(Object& m) { m.clear(); }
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

  Pooled<kIndexedMaps> entries;
  SubsetArena arena;
};

class ValueIndex {
 public:
  ValueIndex();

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
  // Shards in order, each its values in insertion order.
  template <class F>
  void for_each(F&& visit) const {
    for (const ValueShard& s : shards_) {
      for (const auto& [v, subset] : *s.entries) visit(std::span<const Value>(&v, 1), subset.view(s.arena));
    }
  }
  template <class F>
  void for_each_in(SubsetView restriction, F&& visit) const {
    for_each([&](std::span<const Value> key, SubsetView rows) {
      Subset cut = to_owned(rows);
      cut.intersect(restriction);
      if (!cut.empty()) visit(key, cut.as_view());
    });
  }
  void clear();

  static std::uint64_t hash_of(Value v) { return hash_key(std::span<const Value>(&v, 1)); }
  std::size_t shard_of_hash(std::uint64_t hash) const { return shard_of(hash, kTableShardBits).index(); }
  ValueShard& shard(std::size_t i) { return shards_[i]; }

 private:
  std::vector<ValueShard> shards_;
};

}  // namespace sarvik
