// UnionFind: e-class representatives over dense 32-bit ids. Every id is its
// own class until united; the smaller of two roots stays the root, so a
// class's representative is its smallest id.
//
// `find` only reads (no path compression), so any number of threads may
// call it while nobody unites; `find_mut` and `union_` halve paths as they
// walk; `compress_shared` is the one write several threads may make at
// once. Walks are loops: a chain of 10^6 unions costs no stack.
//
// `reserve_ids` gives new ids their entries as `find_mut` would, with the
// fill cut into pieces that the caller may run at once (on its pool): a
// merge that names millions of new ids otherwise filled every entry on one
// thread. The entries grow by moving their mapping, not by a copy.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik/union-find/remapped_array.h"

namespace sarvik {

class UnionFind {
 public:
  using Id = std::uint32_t;

  // Ids at or beyond the size are their own roots, without an entry.
  std::size_t size() const { return parents_.size(); }

  Id find(Id id) const {
    if (id >= parents_.size()) return id;
    while (parents_[id] != id) id = parents_[id];
    return id;
  }

  Id find_mut(Id id) {
    reserve_id(id);
    while (parents_[id] != id) {
      Id grandparent = parents_[parents_[id]];
      parents_[id] = grandparent;
      id = grandparent;
    }
    return id;
  }

  // Points every id on the path from `id` at its root, so that later
  // `find`s, which do not shorten paths, take one step.
  void compress(Id id) {
    const Id root = find(id);
    while (id < parents_.size() && parents_[id] != root) {
      const Id next = parents_[id];
      parents_[id] = root;
      id = next;
    }
  }

  // `compress`, called by several threads at once while nobody unites or
  // finds: every entry it writes becomes the root of its id, which no
  // compression moves, and every entry on the path from an id it is
  // called with ends as that root, so the entries end as the serial calls
  // leave them in whatever order the calls run. Meanwhile each entry is
  // read and written through an atomic reference.
  void compress_shared(Id id) {
    if (id >= parents_.size()) return;
    auto parent = [this](Id i) { return std::atomic_ref<Id>(parents_[i]); };
    Id root = id;
    for (Id next = parent(root).load(std::memory_order_relaxed); next != root;
         next = parent(root).load(std::memory_order_relaxed)) {
      root = next;
    }
    for (Id next = parent(id).load(std::memory_order_relaxed); next != root;
         next = parent(id).load(std::memory_order_relaxed)) {
      parent(id).store(root, std::memory_order_relaxed);
      id = next;
    }
  }

  // Unites the classes of a and b: (new root, displaced root), the smaller
  // root staying. When they are one class already both are that root.
  std::pair<Id, Id> union_(Id a, Id b) {
    Id ra = find_mut(a);
    Id rb = find_mut(b);
    if (ra == rb) return {ra, rb};
    if (rb < ra) std::swap(ra, rb);
    parents_[rb] = ra;
    return {ra, rb};
  }

  void clear() { parents_.clear(); }

  // Where `id`'s parent is kept, for a caller that loads it ahead of a
  // find; null for an id without an entry, which is its own root.
  const Id* parent_address(Id id) const { return id < parents_.size() ? parents_.data() + id : nullptr; }

  // Gives every id up to `id` an entry (its own root), as `find_mut(id)`
  // would before its walk, leaving the same entries and the same size.
  // The work comes in pieces: `for_pieces(n, piece)` must call
  // `piece(begin, end)` for ranges covering [0, n) once each, in any order
  // or at once; pieces write disjoint entries. Nobody else may use the
  // union-find meanwhile.
  template <class ForPieces>
  void reserve_ids(Id id, ForPieces&& for_pieces) {
    const std::size_t old = parents_.size();
    if (id < old) return;
    const std::size_t n = std::size_t{id} + 1;
    // Grown at least twofold, as resize would grow it, into storage given
    // huge pages before its first touch: finds read it at random.
    parents_.resize(n);
    Id* entries = parents_.data();
    for_pieces(n - old, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = old + begin; i < old + end; ++i) entries[i] = static_cast<Id>(i);
    });
  }

 private:
  // Unfilled on growth: every new entry is written before it is read.
  using Parents = RemappedArray<Id>;

  // Inline up to the growth, which every find_mut checks for.
  void reserve_id(Id id) {
    if (id < parents_.size()) return;
    reserve_ids(id, [](std::size_t n, auto&& piece) { piece(std::size_t{0}, n); });
  }

  Parents parents_;
};

}  // namespace sarvik
