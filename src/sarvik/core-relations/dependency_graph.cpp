// Levels of the table dependency graph.
#include "sarvik/core-relations/dependency_graph.h"

#include <fmt/format.h>

#include <algorithm>

#include "support/internal_error.h"

namespace sarvik {

void DependencyGraph::add_table(TableId table, std::span<const TableId> dependencies,
                                std::span<const TableId> write_targets) {
  TableSet& writes = write_sets_.get_or_insert_with(table, [] { return TableSet(); });
  for (TableId target : write_targets) writes.insert(target);
  if (level_of_.contains(table)) throw corvane::InternalError(fmt::format("table {} already added to graph", table));
  std::size_t level = 0;
  for (TableId dep : dependencies) {
    const LevelId* dep_level = level_of_.get(dep);
    if (dep_level == nullptr) {
      throw corvane::InternalError(fmt::format("table {} depends on {}, which is not in the graph", table, dep));
    }
    level = std::max(level, dep_level->index() + 1);
  }
  LevelId id = LevelId::from_usize(level);
  level_of_.insert(table, id);
  levels_.get_or_insert_with(id, [] { return TableSet(); }).insert(table);
}

const TableSet& DependencyGraph::write_set(TableId table) const {
  const TableSet* set = write_sets_.get(table);
  if (set == nullptr) throw corvane::InternalError(fmt::format("table {} is not in the graph", table));
  return *set;
}

}  // namespace sarvik
