// ContainerValues: the registry of container values. Each container type
// (a kind of container_kinds.h) has one store that interns containers by
// their contents and mints their Values from a database counter, so equal
// contents get one Value and containers and e-class ids never collide.
//
// Per store, three maps in 64 shards (a count fixed for every machine, so
// that walks over them do not depend on it), each shard under its own
// reader-writer lock; the shard of a key is the six hash bits below the
// top seven:
// - by_content: contents -> Value;
// - by_id: Value -> (content hash, by_content shard), so that get_val
//   neither hashes nor compares contents;
// - holders: a held Value -> the containers holding it, in insertion
//   order, for the rebuild after unions.
//
// No operation holds two shard locks at once. Stored contents are
// immutable and shared: get_val hands out a shared handle and keeps no
// lock, so a primitive can read a container and then register one.
//
// Ids minted by registrations that run in parallel follow their
// scheduling; so does the id a registration that lost a race drops.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <tsl/ordered_map.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <typeindex>
#include <utility>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/numeric-id/dense_id_map.h"
#include "support/internal_error.h"

namespace sarvik {

class WrappedTable;

// Gives the surviving Value when two containers of a type become equal.
using ContainerMerge = std::function<Value(ExecutionState&, Value, Value)>;

template <class C>
using ContainerRef = std::shared_ptr<const C>;

namespace container_values_detail {

inline constexpr unsigned kShardBits = 6;

inline std::size_t shard_of(std::uint64_t hash) { return static_cast<std::size_t>((hash << 7) >> (64 - kShardBits)); }

inline std::uint64_t value_hash(Value v) {
  ValueHasher h;
  h.add(v.raw());
  return h.finish();
}

template <class Map>
struct Shard {
  mutable std::shared_mutex mutex;
  Map map;

  Shard() = default;
  Shard(const Shard& other) {
    std::shared_lock lock(other.mutex);
    map = other.map;
  }
};

template <class Map>
using Shards = std::array<Shard<Map>, std::size_t{1} << kShardBits>;

}  // namespace container_values_detail

class ContainerStoreBase {
 public:
  virtual ~ContainerStoreBase() = default;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<ContainerStoreBase> clone_store() const = 0;
};

template <class C>
class ContainerStore final : public ContainerStoreBase {
 public:
  ContainerStore(CounterId id_counter, ContainerMerge merge) : merge_(std::move(merge)), id_counter_(id_counter) {}

  std::type_index type() const override { return typeid(C); }
  std::unique_ptr<ContainerStoreBase> clone_store() const override { return std::make_unique<ContainerStore>(*this); }

  Value register_val(C contents, ExecutionState& state) {
    using container_values_detail::shard_of;
    const std::uint64_t hash = contents.hash();
    const std::size_t shard = shard_of(hash);
    {
      std::shared_lock lock(by_content_[shard].mutex);
      if (const Value* found = find(by_content_[shard].map, hash, contents)) return *found;
    }
    const Value fresh = Value::from_usize(state.inc_counter(id_counter_));
    // Resolvable before the contents become findable.
    with_id_shard(fresh, [&](auto& map) { map.emplace(fresh.raw(), Location{hash, shard}); });
    auto stored = std::make_shared<const C>(std::move(contents));
    {
      std::unique_lock lock(by_content_[shard].mutex);
      if (const Value* found = find(by_content_[shard].map, hash, *stored)) {
        const Value winner = *found;
        lock.unlock();
        // Lost a race for these contents: the fresh id is never used.
        with_id_shard(fresh, [&](auto& map) { map.erase(fresh.raw()); });
        return winner;
      }
      by_content_[shard].map[hash].push_back(Entry{stored, fresh});
    }
    // Each distinct held Value once: a fresh id is then added to a holder
    // list at most once, and the lists stay sets without a search.
    std::vector<Value> held;
    stored->values(held);
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    for (Value e : held) {
      auto& holder_shard = holders_[shard_of(container_values_detail::value_hash(e))];
      std::unique_lock lock(holder_shard.mutex);
      holder_shard.map[e.raw()].push_back(fresh.raw());
    }
    return fresh;
  }

  ContainerRef<C> get_val(Value v) const {
    Location where;
    {
      const auto& id_shard = by_id_[container_values_detail::shard_of(container_values_detail::value_hash(v))];
      std::shared_lock lock(id_shard.mutex);
      auto it = id_shard.map.find(v.raw());
      if (it == id_shard.map.end()) return nullptr;
      where = it->second;
    }
    const auto& shard = by_content_.at(where.shard);
    std::shared_lock lock(shard.mutex);
    auto bucket = shard.map.find(where.hash);
    if (bucket == shard.map.end()) return nullptr;
    for (const Entry& entry : bucket->second) {
      if (entry.value == v) return entry.contents;
    }
    return nullptr;
  }

  // The containers that hold `v`, in the order they were registered.
  std::vector<Value> holders_of(Value v) const {
    const auto& shard = holders_[container_values_detail::shard_of(container_values_detail::value_hash(v))];
    std::shared_lock lock(shard.mutex);
    std::vector<Value> out;
    auto it = shard.map.find(v.raw());
    if (it == shard.map.end()) return out;
    for (std::uint32_t h : it->second) out.push_back(Value(h));
    return out;
  }

  const ContainerMerge& merge() const { return merge_; }
  CounterId id_counter() const { return id_counter_; }

 private:
  struct Entry {
    std::shared_ptr<const C> contents;
    Value value;
  };
  struct Location {
    std::uint64_t hash = 0;
    std::size_t shard = 0;
  };
  using ContentMap = tsl::ordered_map<std::uint64_t, std::vector<Entry>>;
  using IdMap = absl::flat_hash_map<std::uint32_t, Location>;  // looked up, never walked
  // Per held Value, its holders in registration order, each once.
  using HolderMap = tsl::ordered_map<std::uint32_t, std::vector<std::uint32_t>>;

  static const Value* find(const ContentMap& map, std::uint64_t hash, const C& contents) {
    auto bucket = map.find(hash);
    if (bucket == map.end()) return nullptr;
    for (const Entry& entry : bucket->second) {
      if (*entry.contents == contents) return &entry.value;
    }
    return nullptr;
  }

  template <class F>
  void with_id_shard(Value v, F&& f) {
    auto& shard = by_id_[container_values_detail::shard_of(container_values_detail::value_hash(v))];
    std::unique_lock lock(shard.mutex);
    f(shard.map);
  }

  ContainerMerge merge_;
  CounterId id_counter_;
  container_values_detail::Shards<ContentMap> by_content_;
  container_values_detail::Shards<IdMap> by_id_;
  container_values_detail::Shards<HolderMap> holders_;
};

class ContainerValues {
 public:
  ContainerValues() = default;
  // A deep copy: containers registered in either later are not seen by the
  // other.
  ContainerValues(const ContainerValues& other) : type_ids_(other.type_ids_) {
    for (const auto& [id, store] : other.stores_) stores_.insert(id, store->clone_store());
  }
  ContainerValues& operator=(const ContainerValues& other) {
    if (this != &other) {
      ContainerValues copy(other);
      std::swap(stores_, copy.stores_);
      std::swap(type_ids_, copy.type_ids_);
    }
    return *this;
  }
  ContainerValues(ContainerValues&&) = default;
  ContainerValues& operator=(ContainerValues&&) = default;

  // The id of C's store, made on the first call with this counter and
  // merge; later calls keep the first store and drop their merge.
  template <class C>
  ContainerValueId register_container_type(CounterId id_counter, ContainerMerge merge) {
    auto [it, fresh] = type_ids_.try_emplace(std::type_index(typeid(C)), stores_.next_id());
    if (fresh) stores_.push(std::make_unique<ContainerStore<C>>(id_counter, std::move(merge)));
    return it->second;
  }

  // The Value of these contents, new or existing; any thread.
  template <class C>
  Value register_val(C contents, ExecutionState& state) {
    ContainerStore<C>* store = find_store<C>();
    if (store == nullptr) throw corvane::InternalError("must register container type before registering a value");
    return store->register_val(std::move(contents), state);
  }

  // The contents of `v`, or null when `v` is no container of type C.
  template <class C>
  ContainerRef<C> get_val(Value v) const {
    const ContainerStore<C>* store = const_cast<ContainerValues*>(this)->find_store<C>();
    if (store == nullptr) return nullptr;
    return store->get_val(v);
  }

  template <class C>
  const ContainerStore<C>* store() const {
    return const_cast<ContainerValues*>(this)->find_store<C>();
  }

  // Rewrites the stored containers against the union-find table `uf`,
  // staging the resulting writes through `state`; whether anything changed.
  // Not built yet: the stores are left as they are.
  bool rebuild(TableId uf, const WrappedTable& table, ExecutionState& state) {
    (void)uf;
    (void)table;
    (void)state;
    return false;
  }

 private:
  template <class C>
  ContainerStore<C>* find_store() {
    auto it = type_ids_.find(std::type_index(typeid(C)));
    if (it == type_ids_.end()) return nullptr;
    std::unique_ptr<ContainerStoreBase>* slot = stores_.get(it->second);
    if (slot == nullptr) return nullptr;
    if ((*slot)->type() != typeid(C)) throw corvane::InternalError("container store of another type");
    return static_cast<ContainerStore<C>*>(slot->get());
  }

  DenseIdMap<ContainerValueId, std::unique_ptr<ContainerStoreBase>> stores_;
  // Only looked up, never iterated.
  absl::flat_hash_map<std::type_index, ContainerValueId> type_ids_;
};

}  // namespace sarvik
