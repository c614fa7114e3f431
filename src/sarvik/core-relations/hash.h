// The engine's one hash of values, and the choice of a shard from it. The
// hash has no per-process seed: shard placement, and with it every order
// that follows shards, is the same on every run.
//
// A state word starts at 0 (or at n × K for the length-prefixed form of n
// values); each word w makes it (state + w) × K; the hash is the state
// rotated left by 26. Byte strings are first reduced to one word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

inline constexpr std::uint64_t kHashMultiplier = 0xf1357aea2e62a9c5ull;

// The streaming form, for hashes of structured values.
class ValueHasher {
 public:
  void add(std::uint64_t word) { state_ = (state_ + word) * kHashMultiplier; }
  // The bytes as one word (byte_string_word), added.
  void add_bytes(std::string_view bytes);
  // A text: its bytes, then the word 0xff.
  void add_str(std::string_view text) {
    add_bytes(text);
    add(0xff);
  }
  std::uint64_t finish() const { return std::rotl(state_, 26); }

 private:
  std::uint64_t state_ = 0;
};

// A byte string reduced to one well-mixed word.
std::uint64_t byte_string_word(std::string_view bytes);

// The key hash of tables (plain) and of multi-column index keys
// (length-prefixed). The empty plain key hashes to 0.
inline std::uint64_t hash_key(std::span<const Value> key) {
  std::uint64_t h = 0;
  for (Value v : key) h = (h + v.raw()) * kHashMultiplier;
  return std::rotl(h, 26);
}
inline std::uint64_t hash_key_prefixed(std::span<const Value> key) {
  std::uint64_t h = key.size() * kHashMultiplier;
  for (Value v : key) h = (h + v.raw()) * kHashMultiplier;
  return std::rotl(h, 26);
}

// Tables and indexes have 64 shards at every thread count: their serial
// merge orders rows by shard, and a count that followed the thread count
// would order rows differently at 1 and at 15 threads.
inline constexpr unsigned kTableShardBits = 6;

// The shard of a hash: the b bits just below the top 7, which the shard's
// own table keeps for its slot tags.
inline ShardId shard_of(std::uint64_t hash, unsigned bits) {
  if (bits == 0) return ShardId(0);
  return ShardId(static_cast<std::uint32_t>((hash >> (57 - bits)) & ((std::uint64_t{1} << bits) - 1)));
}

// The shards of a sharded structure, 2^bits of them, fixed at creation.
template <class Shard>
class ShardData {
 public:
  explicit ShardData(unsigned bits = kTableShardBits) : bits_(bits), shards_(std::size_t{1} << bits) {}

  unsigned bits() const { return bits_; }
  std::size_t size() const { return shards_.size(); }
  ShardId shard_id(std::uint64_t hash) const { return shard_of(hash, bits_); }

  Shard& shard(ShardId id) { return shards_.at(id.index()); }
  const Shard& shard(ShardId id) const { return shards_.at(id.index()); }
  Shard& get_shard(std::uint64_t hash) { return shards_[shard_id(hash).index()]; }
  const Shard& get_shard(std::uint64_t hash) const { return shards_[shard_id(hash).index()]; }

  std::vector<Shard>& shards() { return shards_; }
  const std::vector<Shard>& shards() const { return shards_; }

 private:
  unsigned bits_;
  std::vector<Shard> shards_;
};

}  // namespace sarvik
