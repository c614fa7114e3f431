// InternTable<T>: dense 32-bit ids for the base values of one type, safe to
// intern into and read from any thread. Values live once, in a concurrent
// vector indexed by their id; 16 shards, chosen by the top 4 hash bits,
// each hold under a lock a table of bare ids that probes compare through
// the vector. A shard's table sees the hash remixed: its tags are the top
// hash bits, which the shard choice has already fixed, and a tag that
// cannot tell values apart costs a cache miss on the vector per probe.
//
// Lock order: a shard lock, then the vector's append lock (inside push),
// then its buffer lock. A read view of the vector is released before the
// push, which may have to grow the buffer and so waits for every view.
//
// A copy shares the shards and the vector: a value interned through either
// gets the same id. Ids follow the order in which new values are pushed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "sarvik/concurrency/concurrent_vec.h"
#include "sarvik/concurrency/poison_mutex.h"
#include "sarvik/core-relations/base_values/intern_traits.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/raw_table.h"

namespace sarvik {

template <class T>
class InternTable {
 public:
  using Traits = InternTraits<T>;
  static constexpr unsigned kShardBits = 4;

  InternTable() : state_(std::make_shared<State>()) {}

  // Safe from any thread; a shared reference is enough.
  Value intern(const T& value) const {
    const std::uint64_t hash = Traits::hash(value);
    const std::uint64_t slot_hash = in_shard(hash);
    auto shard = state_->shards[hash >> (64 - kShardBits)].lock_spinning();
    {
      auto view = state_->values.read();
      const std::uint32_t* found = shard->find(slot_hash, [&](std::uint32_t id) {
        return Traits::equal(view[id], value);
      });
      if (found != nullptr) return Value(*found);
    }
    const std::size_t index = state_->values.push(value);
    const Value id = Value::from_usize(index);
    auto view = state_->values.read();
    shard->insert(slot_hash, id.raw(), [&](std::uint32_t stored) { return in_shard(Traits::hash(view[stored])); });
    return id;
  }

  // A copy of the value of `id`; `id` must come from this table.
  T get(Value id) const { return state_->values.read()[id.index()]; }

  std::size_t size() const { return state_->values.size(); }

 private:
  // Odd multiplier: the low bits (the probe start) stay those of the hash,
  // the top bits (the tag) depend on all of it.
  static std::uint64_t in_shard(std::uint64_t hash) { return hash * 0x9E3779B97F4A7C15ull; }

  struct State {
    std::array<PoisonMutex<RawTable<std::uint32_t>>, std::size_t{1} << kShardBits> shards;
    ConcurrentVec<T> values{512};
  };
  std::shared_ptr<State> state_;
};

}  // namespace sarvik
