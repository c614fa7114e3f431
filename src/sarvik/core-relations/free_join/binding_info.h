// The state of one partial match of the free join: the values bound so far
// and, per atom, the rows still compatible with them. A node's column cache
// (a value index per column over exactly the node's rows, each built on
// first use) is shared by copies of the node, so continuation tasks reuse
// what the stage before them built; the indexes of a large node are shared
// with other rules' nodes of the same rows (shared_node_caches.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sarvik/concurrency/once_cell.h"
#include "sarvik/core-relations/hash_index.h"
#include "sarvik/core-relations/offsets.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

// The slot vectors of column caches; a returned vector first drops every
// index its slots hold.
template <>
struct PoolKind<kHandleVecs> : VectorPoolKind<OnceCell<ValueIndex>, 4 * kMiB, 0> {};

class ColumnCache {
 public:
  explicit ColumnCache(std::size_t columns) { slots_->resize(columns); }
  // A cache whose indexes and live-row count are those of `shared`, over
  // the same rows, while its reads are counted apart: a node of one rule
  // finds the index another rule's node built over the same rows, and
  // still defers its first read as it would alone.
  explicit ColumnCache(std::shared_ptr<ColumnCache> shared) : shared_(std::move(shared)) {}
  std::size_t size() const { return shared_ ? shared_->size() : slots_->size(); }
  // The slot of `col`, which must be below the cache's column count.
  OnceCell<ValueIndex>& slot(ColumnId col);
  // True on the node's first read without an index only: a node read again
  // is worth indexing, and which reader of several threads is first
  // changes only who builds the index.
  bool first_unindexed_read() { return unindexed_reads_.fetch_add(1, std::memory_order_relaxed) == 0; }
  // The node's live rows once a reader counted them. Readers on several
  // threads count the same rows, so whichever stores first stores the
  // same number.
  std::optional<std::size_t> live_rows() const {
    if (shared_) return shared_->live_rows();
    const std::uint64_t n = live_rows_.load(std::memory_order_relaxed);
    if (n == kUncounted) return std::nullopt;
    return static_cast<std::size_t>(n);
  }
  void set_live_rows(std::size_t n) {
    if (shared_) return shared_->set_live_rows(n);
    live_rows_.store(n, std::memory_order_relaxed);
  }

 private:
  static constexpr std::uint64_t kUncounted = std::numeric_limits<std::uint64_t>::max();

  Pooled<kHandleVecs> slots_;
  std::shared_ptr<ColumnCache> shared_;
  std::atomic<std::uint32_t> unindexed_reads_{0};
  std::atomic<std::uint64_t> live_rows_{kUncounted};
};

struct SubsetNode {
  SubsetNode() = default;
  explicit SubsetNode(Subset s) : subset(std::move(s)) {}

  Subset subset;
  std::shared_ptr<ColumnCache> cache;
};

class SharedNodeCaches;

struct BindingInfo {
  DenseIdMap<Variable, Value> bindings;
  DenseIdMap<AtomId, SubsetNode> subsets;
  // Where a rule-set run shares the column caches of large nodes among its
  // rules; copies of the info (tasks, chunks) share it too.
  SharedNodeCaches* shared_caches = nullptr;
  // The stages (bit i for stage i) a level above bound ahead of its own
  // stage, which their levels skip (see early_stages.h); copies of the
  // info (tasks, chunks) skip them too.
  std::uint64_t bound_early = 0;

  // Makes `rows` the atom's subset, without a column cache as a fresh node
  // has none. The rows move into the atom's node in place: a node built
  // and then moved into the map, once per match, had cost more than the
  // match's probe.
  void set_subset(AtomId atom, Subset&& rows) {
    SubsetNode& node = subsets.get_or_insert_with(atom, [] { return SubsetNode(); });
    node.subset = std::move(rows);
    node.cache.reset();
  }
};

}  // namespace sarvik
