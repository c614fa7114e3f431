// The plans of one rule kept by their inputs.
#include "sarvik/sarvik-bridge/plan_cache.h"

#include <algorithm>
#include <memory>

namespace sarvik_bridge {

// Keeps a rule's plans keyed by what planning read, so equal inputs can reuse one. The key is
// built here per atom from its constraints and selected row count, lookups compare whole keys, and
// plans can be stripped of their row subsets. An atom with entries (x, 5, y) gives one constraint,
// column 1 equal to 5.
std::optional<PlanInputs> plan_inputs(const Query& query, sarvik::Database& db) {
  PlanInputs out;
  out.reserve(query.atoms.size());
  for (const QueryAtom& atom : query.atoms) {
    if (atom.entries.size() != db.get_table_info(atom.table).spec.arity()) return std::nullopt;
    // The constraints compiling adds for the atom: one EqConst per
    // constant entry, in column order.
    std::vector<sarvik::ScanConstraint> constraints;
    for (std::size_t i = 0; i < atom.entries.size(); ++i) {
      const QueryEntry& e = atom.entries[i];
      if (!e.is_var()) constraints.push_back(sarvik::ScanConstraint::eq_const(sarvik::ColumnId::from_usize(i), e.val));
    }
    sarvik::AtomConstraints split = db.constrained_subset(atom.table, std::move(constraints));
    out.push_back(PlanAtomInputs{std::move(split.fast), std::move(split.slow), split.subset.size()});
  }
  return out;
}

CachedPlanInfo without_planned_rows(const CachedPlanInfo& plan) {
  // The plan and its atom map are shared and const, so both are copied before their subsets are
  // emptied; other holders keep theirs.
  sarvik::CachedPlan bare = *plan.plan;
  for (sarvik::InitialSubset& initial : bare.plan.initial_subsets) initial.subset = sarvik::Subset();
  sarvik::AtomMap atoms = *bare.plan.atoms;
  for (auto [id, atom] : atoms) atom.constraints.subset = sarvik::Subset();
  bare.plan.atoms = std::make_shared<const sarvik::AtomMap>(std::move(atoms));
  return CachedPlanInfo{plan.atom_mapping, std::make_shared<const sarvik::CachedPlan>(std::move(bare))};
}

std::optional<CachedPlanInfo> PlanCache::find(const PlanInputs& inputs) const {
  const std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == inputs; });
  if (it == entries_.end()) return std::nullopt;
  // Returned by value, so the result outlives the lock and a later overwrite of the entry.
  return it->second;
}

void PlanCache::keep(PlanInputs inputs, CachedPlanInfo plan) {
  const std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == inputs; });
  // Two threads can both miss and then keep the same inputs; the first entry stays.
  if (it != entries_.end()) return;
  if (entries_.size() < kKept) {
    entries_.emplace_back(std::move(inputs), std::move(plan));
    return;
  }
  // Slots are reused in insertion order: the fifth plan replaces slot 0, the sixth slot 1, and
  // after slot 3 it wraps.
  entries_[next_] = {std::move(inputs), std::move(plan)};
  next_ = (next_ + 1) % kKept;
}

}  // namespace sarvik_bridge
