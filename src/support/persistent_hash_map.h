// PersistentHashMap<Key, Value, Hash, Eq>: an immutable map for keys that
// have only a hash and an equality: a hash trie of 32-way nodes, each level
// indexed by five bits of the 64-bit hash, with a leaf for the (rarely
// more than one) entries of a full hash. Copies are O(1), an update copies
// one path of at most 13 nodes, and never shows in other copies; nodes free
// themselves iteratively. A million keys sit about four levels deep, so a
// lookup touches a handful of nodes where a binary tree touched dozens.
// The order of the entries never shows: the map has no iteration.
//
// Speed on deep inputs (the type check of a million-level expression
// inserts and looks up millions of keys):
// - a node's slots sit in the node's own allocation, beside the bitmap, so
//   a level costs one dependent load rather than two, and a leaf holds its
//   first entry inline, so the key is one load from its slot;
// - an update changes in place every node of its path that no other copy
//   reaches (a count of one, under a parent the update already owns), so
//   a map that is not shared copies nothing. A shared node is copied as
//   before; the copy holds its children a second time, so they count as
//   shared below it and the other copies never see the change.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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
      const Slot& slot = n->slots()[index_of(n->bitmap, bit)];
      if (slot.child) {
        n = slot.child.get();
        continue;
      }
      if (slot.hash != h) return nullptr;
      const Leaf& leaf = *slot.leaf;
      if (Eq()(leaf.entry.first, key)) return &leaf.entry.second;
      for (const auto& [k, v] : leaf.more) {
        if (Eq()(k, key)) return &v;
      }
      return nullptr;
    }
    return nullptr;
  }

  // `key` maps to `value` from now on, in this copy only.
  void insert(const Key& key, Value value) { insert_into(root_, 0, hash_of(key), key, std::move(value)); }

 private:
  static constexpr unsigned kBits = 5;
  static constexpr unsigned kWidth = 32;
  using Entry = std::pair<Key, Value>;
  struct Node;
  // The entries of one full hash: almost always one, held inline, so a
  // lookup reaches its key with one load from the slot.
  struct Leaf final : RcObject {
    explicit Leaf(Entry first) : entry(std::move(first)) {}
    Entry entry;
    std::vector<Entry> more;
  };
  // An inner slot holds a child; a leaf slot the entries of one full hash.
  struct Slot {
    std::uint64_t hash = 0;
    Rc<const Node> child;
    Rc<const Leaf> leaf;
  };
  // One slot per set bit of `bitmap`, in bit order, stored right after the
  // node in the same allocation, with room for `capacity`.
  struct Node final : RcObject {
    std::uint32_t bitmap = 0;
    std::uint8_t size = 0;
    std::uint8_t capacity = 0;

    Slot* slots() { return std::launder(reinterpret_cast<Slot*>(reinterpret_cast<char*>(this) + kSlotsOffset)); }
    const Slot* slots() const {
      return std::launder(reinterpret_cast<const Slot*>(reinterpret_cast<const char*>(this) + kSlotsOffset));
    }

    // An empty node with room for `room` slots (rounded up to a power of
    // two, so a node that grows in place reallocates rarely).
    static Node* make(unsigned room) {
      const unsigned capacity = std::bit_ceil(room < 2 ? 2u : room);
      void* memory = ::operator new(kSlotsOffset + capacity * sizeof(Slot));
      Node* node = ::new (memory) Node();
      node->capacity = static_cast<std::uint8_t>(capacity);
      return node;
    }
    static void operator delete(void* p) { ::operator delete(p); }

    // Appends a slot; the caller keeps size below capacity.
    void push(Slot slot) {
      ::new (static_cast<void*>(slots() + size)) Slot(std::move(slot));
      ++size;
    }
    ~Node() override {
      for (std::uint8_t i = 0; i < size; ++i) slots()[i].~Slot();
    }
  };
  static constexpr std::size_t kSlotsOffset = (sizeof(Node) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);

  static std::uint64_t hash_of(const Key& key) { return static_cast<std::uint64_t>(Hash()(key)); }
  static std::uint32_t bit_of(std::uint64_t h, unsigned shift) { return std::uint32_t{1} << ((h >> shift) & 31u); }
  static std::size_t index_of(std::uint32_t bitmap, std::uint32_t bit) {
    return static_cast<std::size_t>(std::popcount(bitmap & (bit - 1)));
  }
  static Slot leaf(std::uint64_t h, const Key& key, Value value) {
    return Slot{h, nullptr, Rc<const Leaf>(new Leaf(Entry(key, std::move(value))))};
  }

  // The leaf with `key` mapped to `value`: changed in place when the update
  // owns it, else a copy with the change.
  static void set_in_leaf(Rc<const Leaf>& where, const Key& key, Value value) {
    Leaf* own = where->ref_count_acquire() == 1 ? const_cast<Leaf*>(where.get()) : nullptr;
    if (own == nullptr) {
      own = new Leaf(where->entry);
      Rc<const Leaf> copy(own);
      own->more = where->more;
      where = std::move(copy);
    }
    if (Eq()(own->entry.first, key)) {
      own->entry.second = std::move(value);
      return;
    }
    for (auto& entry : own->more) {
      if (!Eq()(entry.first, key)) continue;
      entry.second = std::move(value);
      return;
    }
    own->more.emplace_back(key, std::move(value));
  }

  // The node `where` holds, when the update may change it in place: no
  // other copy reaches it. Counts are read with acquire ordering, so a copy
  // another thread has just dropped is done with the node.
  static Node* owned(const Rc<const Node>& where) {
    if (where->ref_count_acquire() != 1) return nullptr;
    return const_cast<Node*>(where.get());
  }

  // A node holding two leaves of different hashes, nested while the hashes
  // agree at the level; they differ within the 64 bits, so by shift 60.
  static Rc<const Node> join(unsigned shift, Slot a, Slot b) {
    Node* node = Node::make(2);
    Rc<const Node> out(node);
    const std::uint32_t bit_a = bit_of(a.hash, shift);
    const std::uint32_t bit_b = bit_of(b.hash, shift);
    if (bit_a == bit_b) {
      node->bitmap = bit_a;
      node->push(Slot{0, join(shift + kBits, std::move(a), std::move(b)), {}});
      return out;
    }
    node->bitmap = bit_a | bit_b;
    if (bit_a > bit_b) std::swap(a, b);
    node->push(std::move(a));
    node->push(std::move(b));
    return out;
  }

  // `n`'s slots in a new node, with the leaf `added` at `pos` when given;
  // moved out of `n` when the update owns it, else shared with it.
  static Rc<const Node> rebuilt(const Node* n, Node* own, std::uint32_t bitmap, std::size_t pos, Slot* added) {
    Node* node = Node::make(n->size + (added != nullptr ? 1u : 0u));
    Rc<const Node> out(node);
    node->bitmap = bitmap;
    for (std::size_t i = 0; i < n->size; ++i) {
      if (added != nullptr && i == pos) node->push(std::move(*added));
      node->push(own != nullptr ? std::move(own->slots()[i]) : n->slots()[i]);
    }
    if (added != nullptr && pos == n->size) node->push(std::move(*added));
    return out;
  }

  static void insert_into(Rc<const Node>& where, unsigned shift, std::uint64_t h, const Key& key, Value value) {
    // Iterative: each level either finishes or moves `at` to a child slot
    // of a node this update owns.
    Rc<const Node>* at = &where;
    for (;; shift += kBits) {
      const std::uint32_t bit = bit_of(h, shift);
      if (!*at) {
        Node* node = Node::make(1);
        *at = Rc<const Node>(node);
        node->bitmap = bit;
        node->push(leaf(h, key, std::move(value)));
        return;
      }
      const Node* n = at->get();
      Node* own = owned(*at);
      const std::size_t pos = index_of(n->bitmap, bit);
      if ((n->bitmap & bit) == 0) {
        Slot added = leaf(h, key, std::move(value));
        if (own != nullptr && own->size < own->capacity) {
          // Open a gap at pos by moving the slots after it up by one.
          Slot* slots = own->slots();
          if (pos == own->size) {
            own->push(std::move(added));
          } else {
            own->push(std::move(slots[own->size - 1]));
            for (std::size_t i = own->size - 2; i > pos; --i) slots[i] = std::move(slots[i - 1]);
            slots[pos] = std::move(added);
          }
          own->bitmap |= bit;
          return;
        }
        *at = rebuilt(n, own, n->bitmap | bit, pos, &added);
        return;
      }
      if (own == nullptr) {
        *at = rebuilt(n, nullptr, n->bitmap, 0, nullptr);
        own = const_cast<Node*>(at->get());
      }
      Slot& slot = own->slots()[pos];
      if (slot.child) {
        at = &slot.child;
        continue;
      }
      if (slot.hash == h) {
        set_in_leaf(slot.leaf, key, std::move(value));
        return;
      }
      Slot old = std::move(slot);
      slot = Slot{0, join(shift + kBits, std::move(old), leaf(h, key, std::move(value))), {}};
      return;
    }
  }

  Rc<const Node> root_;
};

}  // namespace corvane
