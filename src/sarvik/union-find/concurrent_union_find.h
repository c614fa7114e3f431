// ConcurrentUnionFind: classes of ids that any number of threads unite at
// once, for work that only needs to know which ids end up together (not in
// what order they met): the classes after a set of unions, and so each
// class's representative, its smallest id, do not depend on the order the
// threads made them in.
//
// It holds one link per id below its size, left unwritten until `reset`
// makes the id its own root. Use comes in phases: reset every id the
// unions will name, then unite, then find; an id that was not reset must
// not be named. A root is only ever linked under a smaller id, so links
// never form a cycle, and `find` halves paths as it walks, in loops (a
// chain of 10^6 links costs no stack).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace sarvik {

class ConcurrentUnionFind {
 public:
  using Id = std::uint32_t;

  // Room for ids below `size`; no page is written until an id on it is
  // reset, so a structure spanning every id costs the pages of those used.
  explicit ConcurrentUnionFind(std::size_t size) : links_(std::make_unique_for_overwrite<Id[]>(size)) {}

  void reset(Id id) { link(id).store(id, std::memory_order_relaxed); }

  Id find(Id id) {
    for (;;) {
      Id parent = link(id).load(std::memory_order_acquire);
      if (parent == id) return id;
      Id grandparent = link(parent).load(std::memory_order_acquire);
      if (grandparent == parent) return parent;
      // The grandparent is an ancestor whatever else has changed since, so
      // a lost race only leaves the longer path.
      link(id).compare_exchange_weak(parent, grandparent, std::memory_order_acq_rel, std::memory_order_acquire);
      id = grandparent;
    }
  }

  void unite(Id a, Id b) {
    for (;;) {
      a = find(a);
      b = find(b);
      if (a == b) return;
      if (b < a) std::swap(a, b);
      // Links b under a only while b is still a root; otherwise another
      // thread linked it first, and the walk starts again from its root.
      Id expected = b;
      if (link(b).compare_exchange_strong(expected, a, std::memory_order_acq_rel, std::memory_order_acquire)) return;
    }
  }

 private:
  std::atomic_ref<Id> link(Id id) { return std::atomic_ref<Id>(links_[id]); }

  std::unique_ptr<Id[]> links_;
};

}  // namespace sarvik
