// DependencyGraph: which tables a table's merge reads (its dependencies)
// and may stage writes into (its write set), and the levels that order the
// merges: a table's level is one more than the highest level among its
// dependencies, so merging level by level merges every table after the
// tables its merge function reads. A table can only depend on tables added
// before it, so the graph has no cycles.
#pragma once

#include <tsl/ordered_set.h>

#include <functional>
#include <span>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

// Tables in insertion order; `clear` keeps the capacity.
using TableSet = tsl::ordered_set<TableId, std::hash<TableId>, std::equal_to<TableId>, std::allocator<TableId>,
                                  std::vector<TableId>>;

class DependencyGraph {
 public:
  // Registers a new table. Faults with "table TableId(0) already added to
  // graph" for a table added before (its write set still gains the
  // targets), and on a dependency that was never added.
  void add_table(TableId table, std::span<const TableId> dependencies, std::span<const TableId> write_targets);

  // The levels in increasing LevelId order, each its tables in the order
  // they were added.
  const DenseIdMap<LevelId, TableSet>& levels() const { return levels_; }
  const TableSet& write_set(TableId table) const;
  const LevelId* level_of(TableId table) const { return level_of_.get(table); }

 private:
  DenseIdMap<LevelId, TableSet> levels_;
  DenseIdMap<TableId, LevelId> level_of_;
  DenseIdMap<TableId, TableSet> write_sets_;
};

}  // namespace sarvik
