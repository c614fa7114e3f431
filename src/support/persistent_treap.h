// PersistentTreap<Key, Value, Traits>: an immutable map, a treap ordered by
// Traits::less and heap-ordered by Traits::priority (a fixed hash of the
// key), so its shape depends only on the set of keys. Nodes are never
// changed: an update copies the path to its key, O(log n) expected, and
// shares the rest, so a copy is O(1) and versions never affect one
// another. Nodes are Rc objects and free themselves iteratively
// (support/rc.h). Lookups and updates recurse only as deep as the treap.
//
// Users: the printer's name-use counts, the conversion environment's
// suffix counters and nonce table, and the engine's sort assignments.
#pragma once

#include <cstdint>
#include <utility>

#include "support/rc.h"

namespace corvane {

// A bijective 64-bit mix (SplitMix64's finaliser): priorities of distinct
// keys never collide, whatever order the keys come in.
inline std::uint64_t treap_priority_mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

template <class Key, class Value, class Traits>
class PersistentTreap {
 public:
  struct Node final : RcObject {
    Key key;
    Value value;
    Rc<const Node> left;
    Rc<const Node> right;
    Node(Key k, Value v, Rc<const Node> l, Rc<const Node> r)
        : key(std::move(k)), value(std::move(v)), left(std::move(l)), right(std::move(r)) {}
  };

  PersistentTreap() = default;

  const Value* find(const Key& key) const {
    const Node* n = root_.get();
    while (n != nullptr) {
      if (Traits::less(key, n->key)) {
        n = n->left.get();
      } else if (Traits::less(n->key, key)) {
        n = n->right.get();
      } else {
        return &n->value;
      }
    }
    return nullptr;
  }

  // A copy in which `key` maps to `value`.
  PersistentTreap set(const Key& key, Value value) const {
    PersistentTreap out;
    out.root_ = insert(root_, key, std::move(value));
    return out;
  }

 private:
  static Rc<const Node> make(Key k, Value v, Rc<const Node> l, Rc<const Node> r) {
    return Rc<const Node>(new Node(std::move(k), std::move(v), std::move(l), std::move(r)));
  }

  static bool same(const Key& a, const Key& b) { return !Traits::less(a, b) && !Traits::less(b, a); }

  // The keys of `n` below `key` and above it (`key` is not in `n`),
  // copying the split path.
  static std::pair<Rc<const Node>, Rc<const Node>> split(const Rc<const Node>& n, const Key& key) {
    if (!n) return {};
    if (Traits::less(n->key, key)) {
      auto [lo, hi] = split(n->right, key);
      return {make(n->key, n->value, n->left, std::move(lo)), std::move(hi)};
    }
    auto [lo, hi] = split(n->left, key);
    return {std::move(lo), make(n->key, n->value, std::move(hi), n->right)};
  }

  static Rc<const Node> insert(const Rc<const Node>& n, const Key& key, Value value) {
    if (!n) return make(key, std::move(value), nullptr, nullptr);
    if (same(n->key, key)) return make(key, std::move(value), n->left, n->right);
    // Every key below `n` has a lower priority than n's own: a key that
    // outranks `n` is not in this subtree and becomes its new root.
    if (Traits::priority(key) > Traits::priority(n->key)) {
      auto [lo, hi] = split(n, key);
      return make(key, std::move(value), std::move(lo), std::move(hi));
    }
    if (Traits::less(key, n->key)) return make(n->key, n->value, insert(n->left, key, std::move(value)), n->right);
    return make(n->key, n->value, n->left, insert(n->right, key, std::move(value)));
  }

  Rc<const Node> root_;
};

}  // namespace corvane
