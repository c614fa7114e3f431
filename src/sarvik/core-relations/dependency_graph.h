// DependencyGraph: which tables a table's merge reads (its dependencies)
// and may stage writes into (its write set), and the levels that order the
// merges: a table's level is one more than the highest level among its
// dependencies, so merging level by level merges every table after the
// tables its merge function reads. A table can only depend on tables added
// before it, so the graph has no cycles.
#pragma once

#include <tsl/ordered_set.h>

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

// Tables in insertion order; `clear` keeps the capacity.
using TableSet = tsl::ordered_set<TableId, std::hash<TableId>, std::equal_to<TableId>, std::allocator<TableId>,
                                  std::vector<TableId>>;

// Copies share one graph until either adds a table, which then takes a
// copy of its own, and that copy shares every write set but the added
// table's: a database is copied at every saved state, and a program of
// many functions had copied a write set and its buckets per table each
// time. A graph is used by one thread at a time, as the database that
// holds it.
class DependencyGraph {
 public:
  DependencyGraph() : state_(std::make_shared<State>()) {}
  DependencyGraph(const DependencyGraph&) = default;
  DependencyGraph& operator=(const DependencyGraph&) = default;
  // A moved-from graph still shares the one it held rather than holding
  // none, so every reader stays valid on it.
  DependencyGraph(DependencyGraph&& other) noexcept : state_(other.state_) {}
  DependencyGraph& operator=(DependencyGraph&& other) noexcept {
    state_ = other.state_;
    return *this;
  }

  // Registers a new table. Faults with "table TableId(0) already added to
  // graph" for a table added before (its write set still gains the
  // targets), and on a dependency that was never added.
  void add_table(TableId table, std::span<const TableId> dependencies, std::span<const TableId> write_targets);

  // The levels in increasing LevelId order, each its tables in the order
  // they were added.
  const DenseIdMap<LevelId, TableSet>& levels() const { return state_->levels; }
  const TableSet& write_set(TableId table) const;
  const LevelId* level_of(TableId table) const { return state_->level_of.get(table); }

 private:
  struct State {
    DenseIdMap<LevelId, TableSet> levels;
    DenseIdMap<TableId, LevelId> level_of;
    // Null for a table that writes nowhere, as most do.
    DenseIdMap<TableId, std::shared_ptr<const TableSet>> write_sets;
  };
  // The state this graph alone holds, copied first when shared. A count
  // read while another thread drops its copy can only be high, which
  // costs a copy and changes nothing.
  State& own();

  std::shared_ptr<State> state_;
};

}  // namespace sarvik
