// KeyRowShards: the key tables of a sorted-writes table's 2^bits shards,
// which a large table keeps in one buffer aligned to huge pages, every
// shard with the same number of slots. Apart, each of 64 shards is a few
// tens of KiB on pages of its own, too small for a huge page, and a batch
// of lookups spread over them waits on a page walk for most of its probes.
//
// A shard that must grow past its capacity (on any thread, during a
// merge) moves to storage of its own; `gather` then brings every shard
// back into a fresh buffer at the largest capacity among them, so that the
// others need not grow one by one after it. Small tables stay apart: a
// buffer of 64 equal shards would multiply their memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/key_row_table.h"
#include "support/huge_pages.h"

namespace sarvik {

class KeyRowShards {
 public:
  // Shards are kept in one buffer from this many slots in all: a huge page.
  static constexpr std::size_t kSharedMinSlots = corvane::kHugePageBytes / sizeof(KeyRowTable::Slot);

  explicit KeyRowShards(unsigned bits = kTableShardBits) : bits_(bits), shards_(std::size_t{1} << bits) {}
  KeyRowShards(const KeyRowShards&) = delete;
  KeyRowShards& operator=(const KeyRowShards&) = delete;

  unsigned bits() const { return bits_; }
  std::size_t size() const { return shards_.size(); }
  KeyRowTable& get_shard(std::uint64_t hash) { return shards_[shard_of(hash, bits_).index()]; }
  const KeyRowTable& get_shard(std::uint64_t hash) const { return shards_[shard_of(hash, bits_).index()]; }
  std::span<KeyRowTable> shards() { return shards_; }
  std::span<const KeyRowTable> shards() const { return shards_; }
  // Whether the shards lie in one buffer.
  bool shared() const { return !buffer_.empty(); }

  // After writes: when a shard left the shared buffer, or the shards
  // together have grown to kSharedMinSlots, all move into a new one at the
  // largest capacity among them. Not while another thread writes a shard.
  void gather();
  // A copy of the other's slots, gathered as the other's are.
  void copy_from(const KeyRowShards& other);

 private:
  unsigned bits_;
  std::vector<KeyRowTable> shards_;
  corvane::HugeAlignedArray<KeyRowTable::Slot> buffer_;
};

}  // namespace sarvik
