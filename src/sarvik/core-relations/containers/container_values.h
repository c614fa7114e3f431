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
// After unions, rebuild makes the stored contents and Values canonical
// again: in full (every container, in parallel over the shards when there
// are two threads or more), or, when few union-find rows changed against
// many containers, only the containers that are or hold a displaced id;
// not at all when no id was displaced since the last rebuild, or when the
// ids displaced all lie above every Value the store holds.
// Containers that become equal meet in the shard their contents select and
// are united through the store's merge. Both full forms meet them in the
// same order, so they leave the same contents and Values.
//
// Ids minted by registrations that run in parallel follow their
// scheduling; so does the id a registration that lost a race drops.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/type_registry_ids.h"
#include "sarvik/core-relations/wrapped_table.h"
#include "sarvik/numeric-id/dense_id_map.h"
#include "support/internal_error.h"

namespace sarvik {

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
  // Most shards of a saved state are empty: they stay default-made, with
  // no allocation to make now or free when the copy is dropped.
  Shard(const Shard& other) {
    std::shared_lock lock(other.mutex);
    if (!other.map.empty()) map = other.map;
  }
};

template <class Map>
using Shards = std::array<Shard<Map>, std::size_t{1} << kShardBits>;

// Rebuilds of at most this many containers in all stay on the calling
// thread: the pool's hand-offs cost more than the work, after every
// command of a program.
inline constexpr std::size_t kParallelRebuildContainers = 1000;

}  // namespace container_values_detail

class ContainerStoreBase {
 public:
  virtual ~ContainerStoreBase() = default;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<ContainerStoreBase> clone_store() const = 0;
  virtual std::size_t container_count() const = 0;
  // Canonicalises the store against the union-find table; `changed` are
  // its rows written since the last rebuild, when it can tell them.
  virtual bool apply_rebuild(const WrappedTable& uf, const Rebuilder& rebuilder, std::optional<SubsetView> changed,
                             ExecutionState& state) = 0;
};

template <class C>
class ContainerStore final : public ContainerStoreBase {
 public:
  ContainerStore(CounterId id_counter, ContainerMerge merge) : merge_(std::move(merge)), id_counter_(id_counter) {}
  // A store that never held a container copies without locking or
  // reading its 192 shards: every saved state copies every declared
  // container type, most of them unused.
  ContainerStore(const ContainerStore& other)
      : merge_(other.merge_),
        id_counter_(other.id_counter_),
        filled_(other.filled_.load(std::memory_order_acquire)),
        by_content_(copy_shards(other.by_content_, filled_.load(std::memory_order_relaxed))),
        by_id_(copy_shards(other.by_id_, filled_.load(std::memory_order_relaxed))),
        holders_(copy_shards(other.holders_, filled_.load(std::memory_order_relaxed))) {}
  ContainerStore& operator=(const ContainerStore&) = delete;

  std::type_index type() const override { return typeid(C); }
  std::unique_ptr<ContainerStoreBase> clone_store() const override { return std::make_unique<ContainerStore>(*this); }
  std::size_t container_count() const override { return size(); }

  Value register_val(C contents, ExecutionState& state) {
    if (state.holds_database_alone()) return register_alone(std::move(contents), state);
    using container_values_detail::shard_of;
    const std::uint64_t hash = contents.hash();
    const std::size_t shard = shard_of(hash);
    {
      std::shared_lock lock(by_content_[shard].mutex);
      if (const Value* found = find(by_content_[shard].map, hash, contents)) return *found;
    }
    const Value fresh = Value::from_usize(state.inc_counter(id_counter_));
    filled_.store(true, std::memory_order_release);
    // Resolvable before the contents become findable.
    with_id_shard(fresh, [&](auto& map) { map.emplace(fresh.raw(), Location{hash, shard}); });
    std::shared_ptr<const C> stored = std::make_shared<C>(std::move(contents));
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
    for_each_held_once(*stored, [&](Value e) {
      auto& holder_shard = holders_[shard_of(container_values_detail::value_hash(e))];
      std::unique_lock lock(holder_shard.mutex);
      holder_shard.map[e.raw()].push_back(fresh.raw());
    });
    return fresh;
  }

  // register_val for a state that holds the database alone: no other
  // thread reads or writes the store meanwhile, so no shard is locked and
  // the contents are looked for once. The ground facts' sets had taken a
  // shared and two exclusive lock pairs each, and one more per element,
  // over a third of their time.
  // The store ends as register_val leaves it.
  Value register_alone(C contents, ExecutionState& state) {
    using container_values_detail::shard_of;
    const std::uint64_t hash = contents.hash();
    const std::size_t shard = shard_of(hash);
    auto& by_content = by_content_[shard].map;
    if (const Value* found = find(by_content, hash, contents)) return *found;
    const Value fresh = Value::from_usize(state.inc_counter(id_counter_));
    filled_.store(true, std::memory_order_release);
    by_id_[shard_of(container_values_detail::value_hash(fresh))].map.emplace(fresh.raw(), Location{hash, shard});
    std::shared_ptr<const C> stored = std::make_shared<C>(std::move(contents));
    by_content[hash].push_back(Entry{stored, fresh});
    for_each_held_once(*stored, [&](Value e) {
      holders_[shard_of(container_values_detail::value_hash(e))].map[e.raw()].push_back(fresh.raw());
    });
    return fresh;
  }

  ContainerRef<C> get_val(Value v) const {
    return with_contents(v, [](const ContainerRef<C>& held) { return held; });
  }
  // The contents of `v` without a count of their own: valid until the
  // store is next written (a registration or a rebuild). A walk over the
  // elements of many containers, the extractor's read of every set of
  // sources a detection reaches, had raised and dropped one count per
  // container.
  const C* borrow_val(Value v) const {
    return with_contents(v, [](const ContainerRef<C>& held) { return held.get(); });
  }

 private:
  // `take` of the handle the store keeps for `v`'s contents (null for no
  // container), under the shard's lock: another thread's registration
  // may move the handle once it is released.
  template <typename Take>
  auto with_contents(Value v, Take take) const {
    static const ContainerRef<C> kNoContents;
    Location where;
    {
      const auto& id_shard = by_id_[container_values_detail::shard_of(container_values_detail::value_hash(v))];
      std::shared_lock lock(id_shard.mutex);
      auto it = id_shard.map.find(v.raw());
      if (it == id_shard.map.end()) return take(kNoContents);
      where = it->second;
    }
    const auto& shard = by_content_.at(where.shard);
    std::shared_lock lock(shard.mutex);
    auto bucket = shard.map.find(where.hash);
    if (bucket == shard.map.end()) return take(kNoContents);
    for (const Entry& entry : bucket->second) {
      if (entry.value == v) return take(entry.contents);
    }
    return take(kNoContents);
  }

 public:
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

  bool apply_rebuild(const WrappedTable& uf, const Rebuilder& rebuilder, std::optional<SubsetView> changed,
                     ExecutionState& state) override {
    const std::size_t total = size();
    // A store with no container has nothing to canonicalise; the full
    // forms would still lock and walk each of its shards, after every
    // command of a program.
    if (total == 0) return false;
    if (changed) {
      // A held Value is canonical still unless a union since the last
      // rebuild displaced it, and none did.
      if (changed->empty()) return false;
      const unsigned k = total > 1000 && thread_count() > 1 ? 9 : 3;
      if (total >= 1001 && total >= (changed->size() << k)) return rebuild_incremental(uf, rebuilder, *changed, state);
      // A union displaces the larger root, so the ids a step's unions
      // displace are often newer than every Value a store holds: a
      // detection's large step displaced some ten thousand ids new to it,
      // and a full pass over its ten thousand sets changed nothing.
      const std::optional<Value> least = rebuilder.least_displaced(*changed);
      if (least && holds_only_below(least->raw())) return false;
    }
    if (total > container_values_detail::kParallelRebuildContainers && thread_count() > 1) {
      return rebuild_full_parallel(rebuilder, state);
    }
    return rebuild_full_sequential(rebuilder, state);
  }

  // The number of stored containers.
  std::size_t size() const {
    if (!filled_.load(std::memory_order_acquire)) return 0;
    std::size_t n = 0;
    for (const auto& shard : by_content_) {
      std::shared_lock lock(shard.mutex);
      for (const auto& [hash, bucket] : shard.map) n += bucket.size();
    }
    return n;
  }

  const ContainerMerge& merge() const { return merge_; }
  CounterId id_counter() const { return id_counter_; }

 private:
  // Contents are made writable, shared as const: the rebuild, which has
  // the registry to itself, rewrites those nobody else holds in place.
  struct Entry {
    std::shared_ptr<const C> contents;
    Value value;
  };
  // A rebuilt container on its way to the shard its new contents select.
  struct Moved {
    std::shared_ptr<C> contents;
    Value value;
  };
  struct Location {
    std::uint64_t hash = 0;
    std::size_t shard = 0;
  };
  // The ordered maps keep their entries in vectors: the default store, a
  // deque, allocates even when empty, and a store has 128 of these maps,
  // made and freed with every copy of the database. No reference into
  // them is kept across an insertion.
  template <class K, class V>
  using OrderedMap = tsl::ordered_map<K, V, std::hash<K>, std::equal_to<K>, std::allocator<std::pair<K, V>>,
                                      std::vector<std::pair<K, V>>>;
  // A bucket and a holder list hold one or a few entries almost always
  // (a hash met by two contents, a Value held by five containers, are
  // rare), so they keep them in place: at 10^4 containers a list of their
  // own each had cost an allocation to register, another to copy with
  // the database and a free to drop it.
  using Bucket = absl::InlinedVector<Entry, 1>;
  using Holders = absl::InlinedVector<std::uint32_t, 4>;
  using ContentMap = OrderedMap<std::uint64_t, Bucket>;
  using IdMap = absl::flat_hash_map<std::uint32_t, Location>;  // looked up, never walked
  // Per held Value, its holders in registration order, each once.
  using HolderMap = OrderedMap<std::uint32_t, Holders>;

  static const Value* find(const ContentMap& map, std::uint64_t hash, const C& contents) {
    auto bucket = map.find(hash);
    if (bucket == map.end()) return nullptr;
    for (const Entry& entry : bucket->second) {
      if (*entry.contents == contents) return &entry.value;
    }
    return nullptr;
  }

  static std::shared_ptr<C> writable(const std::shared_ptr<const C>& contents) {
    if (contents.use_count() == 1) return std::const_pointer_cast<C>(contents);
    return std::make_shared<C>(*contents);
  }

  // Calls f on each distinct Value the contents hold, once, ascending: a
  // fresh id is then added to a holder list at most once, and the lists
  // stay sets without a search. Kinds that keep their Values ascending and
  // distinct are walked in place: a sorted copy was an allocation and a
  // free per registered set, a third of a set-of's.
  template <class F>
  static void for_each_held_once(const C& contents, F&& f) {
    if constexpr (requires { contents.for_each_distinct_value(f); }) {
      contents.for_each_distinct_value(f);
    } else {
      std::vector<Value> held;
      contents.values(held);
      std::sort(held.begin(), held.end());
      held.erase(std::unique(held.begin(), held.end()), held.end());
      for (Value e : held) f(e);
    }
  }

  void add_holder(Value e, Value holder) {
    auto& shard = holders_[container_values_detail::shard_of(container_values_detail::value_hash(e))];
    std::unique_lock lock(shard.mutex);
    Holders& list = shard.map[e.raw()];
    if (std::find(list.begin(), list.end(), holder.raw()) == list.end()) list.push_back(holder.raw());
  }

  // Removes `holder` from e's list; the list's last entry takes its place.
  void remove_holder(Value e, Value holder) {
    auto& shard = holders_[container_values_detail::shard_of(container_values_detail::value_hash(e))];
    std::unique_lock lock(shard.mutex);
    auto it = shard.map.find(e.raw());
    if (it == shard.map.end()) return;
    Holders& list = it.value();
    auto pos = std::find(list.begin(), list.end(), holder.raw());
    if (pos == list.end()) return;
    *pos = list.back();
    list.pop_back();
  }

  // Whether every Value of the store, the containers' own and those they
  // hold, lies below `bound`. The held Values are read off the holder
  // lists' keys, which list each of them (and some no longer held), and
  // the containers' Values off their buckets, so that no contents are
  // read: both lie in the shards' entry vectors, in order.
  bool holds_only_below(std::uint32_t bound) const {
    for (const auto& shard : by_content_) {
      std::shared_lock lock(shard.mutex);
      for (const auto& [hash, bucket] : shard.map) {
        for (const Entry& entry : bucket) {
          if (entry.value.raw() >= bound) return false;
        }
      }
    }
    for (const auto& shard : holders_) {
      std::shared_lock lock(shard.mutex);
      for (const auto& [held, list] : shard.map) {
        if (held >= bound) return false;
      }
    }
    return true;
  }

  // The mark step over one shard: every container is canonicalised; one
  // whose contents changed leaves the shard for `out` (by target shard),
  // one whose Value alone changed is relabelled in place.
  bool mark_shard(std::size_t j, const Rebuilder& rebuilder, std::vector<std::vector<Moved>>& out) {
    using container_values_detail::shard_of;
    auto& shard = by_content_[j];
    std::unique_lock lock(shard.mutex);
    bool changed = false;
    std::vector<std::uint64_t> emptied;
    for (auto it = shard.map.begin(); it != shard.map.end(); ++it) {
      Bucket& bucket = it.value();
      std::size_t kept = 0;
      for (Entry& entry : bucket) {
        const Value canonical = rebuilder.canonical(entry.value);
        std::shared_ptr<C> contents = writable(entry.contents);
        if (contents->rebuild_contents(rebuilder)) {
          with_id_shard(entry.value, [&](auto& map) { map.erase(entry.value.raw()); });
          out[shard_of(contents->hash())].push_back(Moved{std::move(contents), canonical});
          changed = true;
          continue;
        }
        if (canonical != entry.value) {
          with_id_shard(entry.value, [&](auto& map) {
            if (map.erase(entry.value.raw()) == 0) throw corvane::InternalError("relabelled container has no id");
          });
          with_id_shard(canonical, [&](auto& map) { map.insert_or_assign(canonical.raw(), Location{it->first, j}); });
          entry.value = canonical;
          changed = true;
        }
        entry.contents = std::move(contents);
        if (&bucket[kept] != &entry) bucket[kept] = std::move(entry);
        ++kept;
      }
      bucket.resize(kept);
      if (kept == 0) emptied.push_back(it->first);
    }
    for (std::uint64_t hash : emptied) shard.map.erase(hash);
    return changed;
  }

  // Stores a rebuilt container under `v`, or, when its contents are stored
  // already, unites the two Values through the merge.
  void reinsert(Moved moved, ExecutionState& state) {
    using container_values_detail::shard_of;
    const std::uint64_t hash = moved.contents->hash();
    const std::size_t s = shard_of(hash);
    auto& shard = by_content_[s];
    std::unique_lock lock(shard.mutex);
    Bucket& bucket = shard.map[hash];
    for (Entry& entry : bucket) {
      if (!(*entry.contents == *moved.contents)) continue;
      const Value e = entry.value;
      const Value w = merge_ ? merge_(state, e, moved.value) : e;
      if (w == e) return;
      with_id_shard(e, [&](auto& map) { map.erase(e.raw()); });
      with_id_shard(w, [&](auto& map) { map.insert_or_assign(w.raw(), Location{hash, s}); });
      entry.value = w;
      for_each_held_once(*entry.contents, [&](Value x) {
        remove_holder(x, e);
        add_holder(x, w);
      });
      return;
    }
    with_id_shard(moved.value, [&](auto& map) { map.insert_or_assign(moved.value.raw(), Location{hash, s}); });
    for_each_held_once(*moved.contents, [&](Value x) { add_holder(x, moved.value); });
    bucket.push_back(Entry{std::move(moved.contents), moved.value});
  }

  bool rebuild_full_sequential(const Rebuilder& rebuilder, ExecutionState& state) {
    constexpr std::size_t n = std::size_t{1} << container_values_detail::kShardBits;
    bool changed = false;
    std::vector<std::vector<Moved>> out(n);
    for (std::size_t j = 0; j < n; ++j) changed |= mark_shard(j, rebuilder, out);
    // Target shard by target shard, each in marking order: the order in
    // which the parallel form's drains meet them.
    for (auto& moved : out) {
      for (Moved& m : moved) reinsert(std::move(m), state);
    }
    return changed;
  }

  // Marks the shards in parallel, each into its own lists, then drains each
  // target shard in parallel, taking the lists in shard order.
  bool rebuild_full_parallel(const Rebuilder& rebuilder, ExecutionState& state) {
    constexpr std::size_t n = std::size_t{1} << container_values_detail::kShardBits;
    std::vector<std::vector<std::vector<Moved>>> out(n, std::vector<std::vector<Moved>>(n));
    std::array<bool, n> changed{};
    parallel_for(n, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) changed[j] = mark_shard(j, rebuilder, out[j]);
    });
    parallel_for(n, [&](std::size_t begin, std::size_t end) {
      ExecutionState task_state = state.clone();
      for (std::size_t i = begin; i < end; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
          for (Moved& m : out[j][i]) reinsert(std::move(m), task_state);
        }
      }
    });
    return std::find(changed.begin(), changed.end(), true) != changed.end();
  }

  // Only the containers that are, or hold, an id displaced in the changed
  // rows; they keep their Values. True when some contents changed.
  bool rebuild_incremental(const WrappedTable& uf, const Rebuilder& rebuilder, SubsetView changed_rows,
                           ExecutionState& state) {
    const std::optional<ColumnId> hint = rebuilder.hint_column();
    if (!hint) throw corvane::InternalError("changed rows need a rebuilder with a hint column");
    IdTaggedRowBuffer ids(1);
    if (uf.scan_project(changed_rows, {&*hint, 1}, 0, std::numeric_limits<std::size_t>::max(), {}, ids)) {
      throw corvane::InternalError("an unbounded scan did not finish in one call");
    }
    tsl::ordered_set<std::uint32_t> candidates;
    ids.for_each([&](std::span<const Value> id, RowId) {
      candidates.insert(id[0].raw());
      for (Value holder : holders_of(id[0])) candidates.insert(holder.raw());
    });
    bool changed = false;
    for (std::uint32_t raw : candidates) {
      std::optional<Moved> moved = take(Value(raw));
      if (!moved) continue;
      changed |= moved->contents->rebuild_contents(rebuilder);
      reinsert(std::move(*moved), state);
    }
    return changed;
  }

  // Removes the container stored under `v` (its by_id entry stays), or
  // nothing when `v` names none.
  std::optional<Moved> take(Value v) {
    Location where;
    {
      const auto& id_shard = by_id_[container_values_detail::shard_of(container_values_detail::value_hash(v))];
      std::shared_lock lock(id_shard.mutex);
      auto it = id_shard.map.find(v.raw());
      if (it == id_shard.map.end()) return std::nullopt;
      where = it->second;
    }
    auto& shard = by_content_.at(where.shard);
    std::unique_lock lock(shard.mutex);
    auto bucket = shard.map.find(where.hash);
    if (bucket == shard.map.end()) return std::nullopt;
    Bucket& entries = bucket.value();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].value != v) continue;
      Moved moved{writable(entries[i].contents), v};
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      if (entries.empty()) shard.map.erase(bucket);
      return moved;
    }
    return std::nullopt;
  }

  template <class F>
  void with_id_shard(Value v, F&& f) {
    auto& shard = by_id_[container_values_detail::shard_of(container_values_detail::value_hash(v))];
    std::unique_lock lock(shard.mutex);
    f(shard.map);
  }

  template <class Map>
  static container_values_detail::Shards<Map> copy_shards(const container_values_detail::Shards<Map>& shards,
                                                          bool filled) {
    if (!filled) return {};
    return shards;
  }

  ContainerMerge merge_;
  CounterId id_counter_;
  // Set before a first container becomes findable, never cleared: false
  // means every shard is empty.
  std::atomic<bool> filled_{false};
  container_values_detail::Shards<ContentMap> by_content_;
  container_values_detail::Shards<IdMap> by_id_;
  container_values_detail::Shards<HolderMap> holders_;
};

class ContainerValues {
 public:
  ContainerValues() = default;
  // A deep copy: containers registered in either later are not seen by the
  // other.
  ContainerValues(const ContainerValues& other)
      : rebuild_versions_(other.rebuild_versions_), type_ids_(other.type_ids_) {
    for (const auto& [id, store] : other.stores_) stores_.insert(id, store->clone_store());
  }
  ContainerValues& operator=(const ContainerValues& other) {
    if (this != &other) {
      ContainerValues copy(other);
      std::swap(rebuild_versions_, copy.rebuild_versions_);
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
    const auto [id, fresh] = type_ids_.try_emplace(typeid(C), stores_.next_id());
    if (fresh) stores_.push(std::make_unique<ContainerStore<C>>(id_counter, std::move(merge)));
    return id;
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
  // As get_val, borrowed: valid until C's store is next written.
  template <class C>
  const C* borrow_val(Value v) const {
    const ContainerStore<C>* store = const_cast<ContainerValues*>(this)->find_store<C>();
    if (store == nullptr) return nullptr;
    return store->borrow_val(v);
  }

  template <class C>
  const ContainerStore<C>* store() const {
    return const_cast<ContainerValues*>(this)->find_store<C>();
  }
  template <class C>
  ContainerStore<C>* store() {
    return find_store<C>();
  }

  // Rewrites the stored containers against the union-find table `uf`
  // (id `uf_id`); the merges stage through `state`. Whether any store
  // changed. Stores rebuild in parallel with two or more of them holding
  // containers, over 1,000 in all, and two threads or more.
  bool rebuild(TableId uf_id, const WrappedTable& uf, ExecutionState& state) {
    std::unique_ptr<Rebuilder> rebuilder = uf->rebuilder({});
    if (!rebuilder) return false;
    std::optional<Subset> changed;
    if (rebuilder->hint_column()) changed = recent_updates(rebuild_versions_, uf_id, uf);
    std::optional<SubsetView> rows;
    if (changed) rows = changed->as_view();
    // Empty stores have nothing to canonicalise.
    std::vector<ContainerStoreBase*> stores;
    std::size_t containers = 0;
    for (auto [id, store] : stores_) {
      const std::size_t n = store->container_count();
      if (n == 0) continue;
      stores.push_back(store.get());
      containers += n;
    }
    if (stores.size() < 2 || containers <= container_values_detail::kParallelRebuildContainers ||
        thread_count() < 2) {
      bool any = false;
      for (ContainerStoreBase* store : stores) any |= store->apply_rebuild(uf, *rebuilder, rows, state);
      return any;
    }
    std::vector<char> results(stores.size(), 0);
    parallel_for(stores.size(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        ExecutionState task_state = state.clone();
        results[i] = stores[i]->apply_rebuild(uf, *rebuilder, rows, task_state);
      }
    });
    return std::find(results.begin(), results.end(), 1) != results.end();
  }

 private:
  template <class C>
  ContainerStore<C>* find_store() {
    // Every primitive call finds its store.
    const ContainerValueId* id = type_ids_.find(typeid(C));
    if (id == nullptr) return nullptr;
    std::unique_ptr<ContainerStoreBase>* slot = stores_.get(*id);
    if (slot == nullptr) return nullptr;
    if ((*slot)->type() != typeid(C)) throw corvane::InternalError("container store of another type");
    return static_cast<ContainerStore<C>*>(slot->get());
  }

  // The union-find table's version at each one's last container rebuild.
  DenseIdMap<TableId, TableVersion> rebuild_versions_;
  DenseIdMap<ContainerValueId, std::unique_ptr<ContainerStoreBase>> stores_;
  TypeRegistryIds<ContainerValueId> type_ids_;
};

}  // namespace sarvik
