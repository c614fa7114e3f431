// PersistentHashMap<Key, Value, Hash, Eq>: an immutable map for keys that
// have only a hash and an equality: a persistent treap keyed by the 64-bit
// hash whose nodes hold the (rarely more than one) entries of that hash.
// Copies are O(1), an update copies one path, O(log n) expected, and never
// shows in other copies; nodes free themselves iteratively. The order of
// the entries never shows: the map has no iteration.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "support/persistent_treap.h"

namespace corvane {

template <class Key, class Value, class Hash, class Eq = std::equal_to<Key>>
class PersistentHashMap {
 public:
  const Value* find(const Key& key) const {
    const BucketPtr* bucket = treap_.find(hash_of(key));
    if (bucket == nullptr) return nullptr;
    for (const auto& [k, v] : **bucket) {
      if (Eq()(k, key)) return &v;
    }
    return nullptr;
  }

  // `key` maps to `value` from now on, in this copy only.
  void insert(const Key& key, Value value) {
    std::uint64_t h = hash_of(key);
    auto bucket = std::make_shared<Bucket>();
    if (const BucketPtr* old = treap_.find(h)) {
      for (const auto& entry : **old) {
        if (!Eq()(entry.first, key)) bucket->push_back(entry);
      }
    }
    bucket->emplace_back(key, std::move(value));
    treap_ = treap_.set(h, std::move(bucket));
  }

 private:
  using Bucket = std::vector<std::pair<Key, Value>>;
  using BucketPtr = std::shared_ptr<const Bucket>;
  struct HashOrder {
    static bool less(std::uint64_t a, std::uint64_t b) { return a < b; }
    static std::uint64_t priority(std::uint64_t h) { return treap_priority_mix(h); }
  };
  static std::uint64_t hash_of(const Key& key) { return static_cast<std::uint64_t>(Hash()(key)); }

  PersistentTreap<std::uint64_t, BucketPtr, HashOrder> treap_;
};

}  // namespace corvane
