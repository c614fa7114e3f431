// Levels of the table dependency graph.
#include "sarvik/core-relations/dependency_graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "support/internal_error.h"

namespace sarvik {

DependencyGraph::State& DependencyGraph::own() {
  if (state_.use_count() != 1) {
    state_ = std::make_shared<State>(*state_);
  } else {
    // A count of one may have been read just after another thread dropped
    // the last other copy: the fence orders that thread's reads of the
    // state before the writes that follow here. ThreadSanitizer does not
    // model fences, which GCC warns of in its build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
    std::atomic_thread_fence(std::memory_order_acquire);
#pragma GCC diagnostic pop
  }
  return *state_;
}

void DependencyGraph::add_table(TableId table, std::span<const TableId> dependencies,
                                std::span<const TableId> write_targets) {
  State& state = own();
  std::shared_ptr<const TableSet>& writes =
      state.write_sets.get_or_insert_with(table, [] { return std::shared_ptr<const TableSet>(); });
  if (!write_targets.empty()) {
    // A new set, since the old one may be a copy's too.
    auto grown = writes ? std::make_shared<TableSet>(*writes) : std::make_shared<TableSet>();
    for (TableId target : write_targets) grown->insert(target);
    writes = std::move(grown);
  }
  if (state.level_of.contains(table)) throw corvane::InternalError(fmt::format("table {} already added to graph", table));
  std::size_t level = 0;
  for (TableId dep : dependencies) {
    const LevelId* dep_level = state.level_of.get(dep);
    if (dep_level == nullptr) {
      throw corvane::InternalError(fmt::format("table {} depends on {}, which is not in the graph", table, dep));
    }
    level = std::max(level, dep_level->index() + 1);
  }
  LevelId id = LevelId::from_usize(level);
  state.level_of.insert(table, id);
  state.levels.get_or_insert_with(id, [] { return TableSet(); }).insert(table);
}

const TableSet& DependencyGraph::write_set(TableId table) const {
  const std::shared_ptr<const TableSet>* set = state_->write_sets.get(table);
  if (set == nullptr) throw corvane::InternalError(fmt::format("table {} is not in the graph", table));
  static const TableSet kNone;
  return *set ? **set : kNone;
}

}  // namespace sarvik
