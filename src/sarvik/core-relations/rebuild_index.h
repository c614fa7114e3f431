// RebuildIndex: the rows of a sorted-writes table under each value of its
// rebuild columns, which the incremental rebuild asks for one displaced id
// at a time. A row holding one value in two columns is listed twice, and a
// value's rows are in non-decreasing order, as in a ValueIndex; nothing
// enumerates the values, so a shard keeps no insertion order and holds its
// values and their row lists in one open-addressed array. The ordered map
// of a ValueIndex reaches an entry through its bucket and then its value,
// two cache misses for each indexed value of a large table, and the index
// of a term encoding's views and proof tables takes every row they gain.
// The shards are filled by one thread each; reads take no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/subset_arena.h"

namespace sarvik {

struct RebuildIndexShard {
  // Most values of a term encoding's tables sit in one row: the output id
  // of a term or a proof, a proof used once. So a slot holds the value and
  // either that row itself or the number of the value's entry in `lists`,
  // 8 bytes where a slot holding the entry had been 16. The slots were
  // about half of a proof run's memory.
  struct Slot {
    Value value;
    std::uint32_t ref = kFree;
  };
  // A ref below kList is the value's one row; kList | i is lists[i].
  static constexpr std::uint32_t kList = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kFree = ~std::uint32_t{0};

  void add(Value v, RowId row) { add(v, hash_of(v), row); }
  void add(Value v, std::uint64_t hash, RowId row);
  // The value's rows, or none.
  std::optional<SubsetView> get(Value v, std::uint64_t hash) const;
  void clear();
  std::size_t size() const { return used; }

  static std::uint64_t hash_of(Value v) { return hash_key(std::span<const Value>(&v, 1)); }
  static bool is_free(const Slot& s) { return s.ref == kFree; }

  // A power of two of slots, or none before the first value.
  std::vector<Slot> slots;
  // The rows of each value listed in more than one row (or in a row too
  // large for a ref), in the order the values got their second row.
  std::vector<EntrySubset> lists;
  std::size_t used = 0;
  SubsetArena arena;

 private:
  // The value's slot, claimed (with a free ref) when it is new.
  Slot& slot_for(Value v, std::uint64_t hash);
  void grow();
};

class RebuildIndex {
 public:
  RebuildIndex() : shards_(std::size_t{1} << kTableShardBits) {}

  std::size_t shard_count() const { return shards_.size(); }
  // The number of distinct values.
  std::size_t key_count() const;
  void add_row(std::span<const Value> values, RowId row) {
    for (Value v : values) {
      const std::uint64_t h = hash_of(v);
      shards_[shard_of_hash(h)].add(v, h, row);
    }
  }
  // Every row of the buffer under its values, with its source RowId. The
  // slots of a large index are cache misses: each value's slot is loaded
  // some values before it is claimed.
  void add_tagged_rows(const IdTaggedRowBuffer& rows);
  std::optional<SubsetView> get(Value v) const;
  void clear();

  static std::uint64_t hash_of(Value v) { return RebuildIndexShard::hash_of(v); }
  std::size_t shard_of_hash(std::uint64_t hash) const { return shard_of(hash, kTableShardBits).index(); }
  RebuildIndexShard& shard(std::size_t i) { return shards_[i]; }

 private:
  struct Pending {
    Value value;
    RowId row;
    std::uint64_t hash;
  };
  void prefetch_slot(std::uint64_t hash) const;

  std::vector<RebuildIndexShard> shards_;
  // add_tagged_rows' values with their hashes, kept for the next batch.
  std::vector<Pending> pending_;
};

}  // namespace sarvik
