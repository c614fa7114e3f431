// The free join: every match of one rule's plan. Stages run depth first,
// but each collects up to a morsel of partial matches (frames) before it
// descends, and the order of the remaining stages is revised by the
// current subset sizes as the join goes deeper (every third level, for a
// stage with more than 32 candidates; every level, fewest candidates
// first, for a plan whose match order nothing reads). Atoms are probed
// through the table's cached index when their candidate rows are a dense
// run of more than half the table, otherwise through an index over just
// those rows.
#pragma once

#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "sarvik/core-relations/free_join/action_buffer.h"
#include "sarvik/core-relations/free_join/plan.h"
#include "sarvik/core-relations/free_join/shared_node_caches.h"

namespace sarvik {

class Database;
class SortedWritesTable;
class ValueIndex;
struct TableInfo;
template <class Index>
class CachedIndex;
namespace join_detail {
class NarrowedNodes;
}  // namespace join_detail

// Above this a plan's stage order cannot be held: "too many instructions".
inline constexpr std::size_t kMaxStages = 65536;

// 0, 1, ..., n - 1.
StageOrder make_stage_order(std::size_t n);

// The candidate count of a stage: the smallest subset among an Intersect's
// atoms, the cover's subset for a fused stage.
std::size_t estimate_size(const JoinStage& stage, const BindingInfo& info);

// How sort_plan_by_size ranks the stages still to run.
enum class StageRanking : std::uint8_t {
  // Stages whose atoms earlier stages narrowed first, then those
  // intersecting more atoms, then the smaller: the order every rule whose
  // match order makes ids has always had.
  Narrowed,
  // The fewest candidates first, then as Narrowed: for a plan whose match
  // order nothing reads.
  Smallest,
};

// Reorders order[start..] greedily by `ranking`.
void sort_plan_by_size(StageOrder& order, std::size_t start, const std::vector<JoinStage>& stages,
                       const BindingInfo& info, StageRanking ranking = StageRanking::Narrowed);

// A BindingInfo whose node for every atom of the plan is its table's full
// row subset.
BindingInfo initial_binding_info(Database& db, const Plan& plan);

class JoinState {
 public:
  JoinState(Database& db, ExecutionState& state) : db_(&db), state_(&state) {}

  Database& db() { return *db_; }
  ExecutionState& state() { return *state_; }

  // Narrows the atoms by the plan's initial subsets and runs every stage;
  // nothing when an atom has no candidate row left. With `shared`, a large
  // narrowed node takes its column cache from there.
  void run_header_and_plan(const Plan& plan, BindingInfo& info, ActionBuffer& buffer,
                           SharedNodeCaches* shared = nullptr);
  void run_stages(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info, ActionBuffer& buffer);

  // The table of the plan's atom when it is a function's or relation's
  // sorted-writes table, else null. Found once per join and atom: a deep
  // join descends one row at a time, and had looked the table up at each.
  const SortedWritesTable* sorted_writes_of(const Plan& plan, AtomId atom) {
    if (tables_plan_ == &plan && atom.index() < atom_tables_.size() && atom_tables_[atom.index()].first) [[likely]] {
      return atom_tables_[atom.index()].second;
    }
    return find_sorted_writes(plan, atom);
  }

 private:
  // The stage at `level` by the general road: a stage run, with the order
  // revised first where run_stages's rule asks for it. Kept apart from
  // run_stages, whose one-row levels then run in a small frame.
  [[gnu::noinline]] void run_stage(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                                   ActionBuffer& buffer);
  // run_stages from a pair stage met with a buffer that recurs in place
  // on: its loop also binds pair stages with a one-row side, narrowing
  // their nodes until it returns. Kept apart, so that the levels of a
  // join meeting no such stage keep run_stages's small frame, with no
  // narrowed nodes to set up and give back at each match.
  [[gnu::noinline]] void run_stages_narrowing(const Plan& plan, StageOrder& order, std::size_t level,
                                              BindingInfo& info, ActionBuffer& buffer);
  // The loop of both: one-row levels (a scan of one row, or a fused stage
  // over one row that intersects nothing) bound one after another and,
  // with kPairs, pair stages with a one-row side too, their nodes narrowed
  // in `narrowed`.
  template <bool kPairs>
  void bind_levels(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info, ActionBuffer& buffer,
                   join_detail::NarrowedNodes* narrowed);
  // The stage at `level` run, after binding early the stages that
  // early_stages allows. Part of run_stage.
  void run_first_stage(const Plan& plan, StageOrder& order, std::size_t level, BindingInfo& info,
                       ActionBuffer& buffer, std::size_t estimate);
  // sorted_writes_of's first look-up of the atom's table.
  const SortedWritesTable* find_sorted_writes(const Plan& plan, AtomId atom);

 public:
  // The table's shared index over `col`, brought up to date, asked of the
  // table once per join and column and held until the join ends: a pair
  // stage deep in a join makes its probers at every match above it, and
  // asking the table each time (a lock, a count and a read notice) had
  // been a third of their making.
  const ValueIndex& shared_value_index(TableInfo& table, ColumnId col);
  // The distinct values of a shared index shared_value_index gave, counted
  // over its shards once per join.
  std::size_t shared_key_count(const ValueIndex& index);

 private:
  struct SharedValueIndex {
    const TableInfo* table;
    ColumnId col;
    std::shared_ptr<CachedIndex<ValueIndex>> cached;
    const ValueIndex* index;
    std::optional<std::size_t> keys;
  };

  Database* db_;
  ExecutionState* state_;
  // Per atom index, whether its table was looked up and the table found;
  // held inline, since a parallel run makes a join state per task.
  const Plan* tables_plan_ = nullptr;
  absl::InlinedVector<std::pair<bool, const SortedWritesTable*>, 8> atom_tables_;
  absl::InlinedVector<SharedValueIndex, 2> shared_values_;
  // Whether a descent below the first level was checked for matches
  // (finds_nothing_below), or need not be: only the join that ran a
  // rule's header checks one. The chunks of a parallel stage and the
  // frames handed on as tasks run on join states of their own, and each
  // had checked its first descent, several thousand checks a rule at 15
  // threads.
  bool descent_checked_ = true;
};

}  // namespace sarvik
