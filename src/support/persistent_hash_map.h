// PersistentHashMap<Key, Value, Hash, Eq>: an immutable map for keys that
// have only a hash and an equality: a hash trie of 32-way nodes, each level
// indexed by five bits of the 64-bit hash, with a bucket for the (rarely
// more than one) entries of a full hash. Copies are O(1), an update copies
// one path of at most 13 nodes, and never shows in other copies; nodes free
// themselves iteratively. A million keys sit about four levels deep, so a
// lookup touches a handful of nodes where a binary tree touched dozens.
// The order of the entries never shows: the map has no iteration.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "support/rc.h"

namespace corvane {

template <class Key, class Value, class Hash, class Eq = std::equal_to<Key>>
class PersistentHashMap {
 public:
  const Value* find(const Key& key) const {
    const std::uint64_t h = hash_of(key);
    const Node* n = root_.get();
    for (unsigned shift = 0; n != nullptr; shift += kBits) {
      const std::uint32_t bit = bit_of(h, shift);
      if ((n->bitmap & bit) == 0) return nullptr;
      const Slot& slot = n->slots[index_of(n->bitmap, bit)];
      if (slot.child) {
        n = slot.child.get();
        continue;
      }
      if (slot.hash != h) return nullptr;
      for (const auto& [k, v] : *slot.bucket) {
        if (Eq()(k, key)) return &v;
      }
      return nullptr;
    }
    return nullptr;
  }

  // `key` maps to `value` from now on, in this copy only.
  void insert(const Key& key, Value value) { root_ = insert_at(root_.get(), 0, hash_of(key), key, std::move(value)); }

 private:
  static constexpr unsigned kBits = 5;
  using Bucket = std::vector<std::pair<Key, Value>>;
  using BucketPtr = std::shared_ptr<const Bucket>;
  struct Node;
  // An inner slot holds a child; a leaf slot the bucket of one full hash.
  struct Slot {
    std::uint64_t hash = 0;
    Rc<const Node> child;
    BucketPtr bucket;
  };
  // One slot per set bit of `bitmap`, in bit order.
  struct Node final : RcObject {
    std::uint32_t bitmap = 0;
    std::vector<Slot> slots;
  };

  static std::uint64_t hash_of(const Key& key) { return static_cast<std::uint64_t>(Hash()(key)); }
  static std::uint32_t bit_of(std::uint64_t h, unsigned shift) { return std::uint32_t{1} << ((h >> shift) & 31u); }
  static std::size_t index_of(std::uint32_t bitmap, std::uint32_t bit) {
    return static_cast<std::size_t>(std::popcount(bitmap & (bit - 1)));
  }
  static Slot leaf(std::uint64_t h, const Key& key, Value value) {
    auto bucket = std::make_shared<Bucket>();
    bucket->emplace_back(key, std::move(value));
    return Slot{h, nullptr, std::move(bucket)};
  }

  // A node holding two leaves of different hashes, nested while the hashes
  // agree at the level; they differ within the 64 bits, so by shift 60.
  static Rc<const Node> join(unsigned shift, Slot a, Slot b) {
    auto* node = new Node;
    Rc<const Node> out(node);
    const std::uint32_t bit_a = bit_of(a.hash, shift);
    const std::uint32_t bit_b = bit_of(b.hash, shift);
    if (bit_a == bit_b) {
      node->bitmap = bit_a;
      node->slots.push_back(Slot{0, join(shift + kBits, std::move(a), std::move(b)), nullptr});
      return out;
    }
    node->bitmap = bit_a | bit_b;
    if (bit_a > bit_b) std::swap(a, b);
    node->slots.push_back(std::move(a));
    node->slots.push_back(std::move(b));
    return out;
  }

  static Rc<const Node> insert_at(const Node* n, unsigned shift, std::uint64_t h, const Key& key, Value value) {
    auto* node = new Node;
    Rc<const Node> out(node);
    const std::uint32_t bit = bit_of(h, shift);
    if (n == nullptr) {
      node->bitmap = bit;
      node->slots.push_back(leaf(h, key, std::move(value)));
      return out;
    }
    node->bitmap = n->bitmap;
    node->slots = n->slots;
    const std::size_t pos = index_of(n->bitmap, bit);
    if ((n->bitmap & bit) == 0) {
      node->bitmap |= bit;
      node->slots.insert(node->slots.begin() + static_cast<std::ptrdiff_t>(pos), leaf(h, key, std::move(value)));
      return out;
    }
    Slot& slot = node->slots[pos];
    if (slot.child) {
      slot.child = insert_at(slot.child.get(), shift + kBits, h, key, std::move(value));
    } else if (slot.hash == h) {
      auto bucket = std::make_shared<Bucket>();
      for (const auto& entry : *slot.bucket) {
        if (!Eq()(entry.first, key)) bucket->push_back(entry);
      }
      bucket->emplace_back(key, std::move(value));
      slot.bucket = std::move(bucket);
    } else {
      Slot old = std::move(slot);
      slot = Slot{0, join(shift + kBits, std::move(old), leaf(h, key, std::move(value))), nullptr};
    }
    return out;
  }

  Rc<const Node> root_;
};

}  // namespace corvane
