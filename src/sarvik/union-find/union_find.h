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
//
// The entries are an array by id (dense) or, after `to_sparse`, a hash of
// the non-root ids' parents alone: a term-encoded run unites one id in a
// hundred, and its array had been some 20 MB of a proof run's peak. The
// owner picks the form; both give the same finds, sizes and entries. A
// sparse union-find gives new ids no storage, so `reserve_ids` does no
// work there, but it may not unite from several threads at once (no
// caller does: see `dense`).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sarvik/union-find/remapped_array.h"
#include "sarvik/union-find/sparse_parents.h"

namespace sarvik {

class UnionFind {
 public:
  using Id = std::uint32_t;

  // Ids at or beyond the size are their own roots, without an entry.
  std::size_t size() const { return sparse_form_ ? size_ : parents_.size(); }

  // Whether the entries are an array by id, which unions of disjoint
  // classes may write from several threads at once.
  bool dense() const { return !sparse_form_; }

  // Sparse, the array is empty: the dense walk stays as it was, the form
  // read only for an id beyond the array.
  Id find(Id id) const {
    if (id < parents_.size()) {
      while (parents_[id] != id) id = parents_[id];
      return id;
    }
    if (!sparse_form_) return id;
    return find_sparse(id);
  }

  Id find_mut(Id id) {
    if (sparse_form_) return find_mut_sparse(id);
    reserve_id(id);
    while (parents_[id] != id) {
      Id grandparent = parents_[parents_[id]];
      parents_[id] = grandparent;
      id = grandparent;
    }
    return id;
  }

  // `find_mut`, but an id beyond a dense array is its own root and gets no
  // entry: a caller that may turn the entries sparse before uniting it
  // need not grow the array to it first.
  Id find_mut_within(Id id) {
    if (!sparse_form_ && id >= parents_.size()) return id;
    return find_mut(id);
  }

  // Points every id on the path from `id` at its root, so that later
  // `find`s, which do not shorten paths, take one step.
  void compress(Id id) {
    const Id root = find(id);
    if (sparse_form_) {
      for (Id* up = sparse_.parent(id); up != nullptr && *up != root; up = sparse_.parent(id)) {
        id = std::exchange(*up, root);
      }
      return;
    }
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
  // Sparse, the slots' ids are only read: the parents are the entries.
  void compress_shared(Id id) {
    if (sparse_form_) {
      compress_shared_sparse(id);
      return;
    }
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
    if (sparse_form_) {
      sparse_.add(rb, ra);
    } else {
      parents_[rb] = ra;
    }
    return {ra, rb};
  }

  // Empty and dense.
  void clear() {
    parents_.clear();
    sparse_.clear();
    sparse_form_ = false;
    size_ = 0;
  }

  // `id`'s entry: its parent, itself for a root.
  Id parent(Id id) const {
    if (id < parents_.size()) return parents_[id];
    if (!sparse_form_) return id;
    return parent_sparse(id);
  }

  // Where a find of `id` reads first, for a caller that loads it ahead;
  // null when it reads nothing.
  const void* entry_address(Id id) const {
    if (id < parents_.size()) return parents_.data() + id;
    return sparse_form_ ? sparse_.home_slot(id) : nullptr;
  }

  // Turns to the hash of non-root entries, dropping the array, or back.
  // Nobody else may use the union-find meanwhile.
  void to_sparse() {
    if (sparse_form_) return;
    for (std::size_t id = 0; id < parents_.size(); ++id) {
      if (parents_[id] != id) sparse_.add(static_cast<Id>(id), parents_[id]);
    }
    size_ = parents_.size();
    Parents().swap(parents_);
    sparse_form_ = true;
  }
  void to_dense() {
    if (!sparse_form_) return;
    sparse_form_ = false;
    if (size_ != 0) {
      reserve_ids(static_cast<Id>(size_ - 1), [](std::size_t n, auto&& piece) { piece(std::size_t{0}, n); });
    }
    sparse_.for_each([this](Id id, Id up) { parents_[id] = up; });
    sparse_.clear();
    size_ = 0;
  }

  // Gives every id up to `id` an entry (its own root), as `find_mut(id)`
  // would before its walk, leaving the same entries and the same size.
  // The work comes in pieces: `for_pieces(n, piece)` must call
  // `piece(begin, end)` for ranges covering [0, n) once each, in any order
  // or at once; pieces write disjoint entries. Nobody else may use the
  // union-find meanwhile.
  template <class ForPieces>
  void reserve_ids(Id id, ForPieces&& for_pieces) {
    if (sparse_form_) {
      size_ = std::max(size_, std::size_t{id} + 1);
      return;
    }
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

  // Out of line: the dense walks are inlined into every rebuild loop.
  [[gnu::noinline]] Id find_sparse(Id id) const {
    for (const Id* up = sparse_.parent(id); up != nullptr; up = sparse_.parent(id)) id = *up;
    return id;
  }
  [[gnu::noinline]] Id parent_sparse(Id id) const {
    const Id* up = sparse_.parent(id);
    return up == nullptr ? id : *up;
  }
  // Halving as the dense walk does: a root's parent is itself.
  [[gnu::noinline]] Id find_mut_sparse(Id id) {
    size_ = std::max(size_, std::size_t{id} + 1);
    for (Id* up = sparse_.parent(id); up != nullptr; up = sparse_.parent(id)) {
      const Id* above = sparse_.parent(*up);
      if (above == nullptr) return *up;
      *up = *above;
      id = *above;
    }
    return id;
  }

  [[gnu::noinline]] void compress_shared_sparse(Id id) {
    auto load = [](Id* up) { return std::atomic_ref<Id>(*up).load(std::memory_order_relaxed); };
    Id root = id;
    for (Id* up = sparse_.parent(root); up != nullptr; up = sparse_.parent(root)) root = load(up);
    for (Id* up = sparse_.parent(id); up != nullptr; up = sparse_.parent(id)) {
      const Id next = load(up);
      if (next == root) return;
      std::atomic_ref<Id>(*up).store(root, std::memory_order_relaxed);
      id = next;
    }
  }

  Parents parents_;
  SparseParents sparse_;
  bool sparse_form_ = false;
  // Sparse, one more than the largest id given an entry (as the array's
  // size would be).
  std::size_t size_ = 0;
};

}  // namespace sarvik
