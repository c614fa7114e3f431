// Rule sets, cached plans and adding them to rule sets.
#include "sarvik/core-relations/rule_set.h"

#include <absl/hash/hash.h>
#include <fmt/format.h>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/query_builder.h"

namespace sarvik {
std::size_t RuleSetBuilder::PushdownHash::operator()(const PushdownView& key) const {
  std::size_t h = absl::HashOf(key.table.raw());
  for (const ScanConstraint& c : key.constraints) {
    h = absl::HashOf(h, static_cast<std::uint32_t>(c.kind()), c.col().raw(), c.val().raw());
  }
  return h;
}

// A fault is never kept: the next ask faults the same way.
template <class Shown>
InitialSubset RuleSetBuilder::pushdown(TableId table, AtomId atom, std::span<const ScanConstraint> fast,
                                       const Shown& shown) {
  auto found = pushdowns_.find(PushdownView{table, fast});
  if (found == pushdowns_.end()) {
    std::vector<ScanConstraint> key(fast.begin(), fast.end());
    AtomConstraints done = db_->constrained_subset(table, key);
    if (!done.slow.empty()) {
      throw corvane::InternalError(fmt::format(
          "Cached plans only support constraints with a fast pushdown. Got: {} for table {}", shown(), table));
    }
    found = pushdowns_.emplace(PushdownKey{table, std::move(key)}, Pushdown{std::move(done.fast), std::move(done.subset)})
                .first;
  }
  const std::vector<ScanConstraint>& kept = found->second.fast;
  return InitialSubset{FastConstraints(kept.begin(), kept.end()), found->second.subset, atom};
}


bool cannot_match(const Plan& plan) {
  for (const InitialSubset& initial : plan.initial_subsets) {
    if (initial.subset.empty()) return true;
  }
  return false;
}

CachedPlan RuleSet::cached_plan(RuleId rule) const {
  const CompiledRule* compiled = rules.get(rule);
  if (compiled == nullptr) throw corvane::InternalError("rule must exist");
  const ActionProgram* program = actions.get(compiled->action);
  if (program == nullptr) throw corvane::InternalError("action must exist");
  return CachedPlan{compiled->plan, *program, compiled->description, compiled->names};
}

QueryBuilder RuleSetBuilder::new_rule() { return QueryBuilder(*this); }

void RuleSetBuilder::reserve(std::size_t rules) {
  if (rules == 0) return;
  if (rules_.rules.slot_count() == 0) rules_.rules = DenseIdMap<RuleId, CompiledRule>::with_capacity(rules);
  if (rules_.actions.slot_count() == 0) rules_.actions = DenseIdMap<ActionId, ActionProgram>::with_capacity(rules);
}

RuleId RuleSetBuilder::add_cached_rule(const CachedPlan& cached,
                                       std::span<const std::pair<AtomId, ScanConstraint>> extra) {
  const ActionId action = rules_.actions.push(cached.action);
  Plan plan;
  plan.stages = cached.plan.stages;
  plan.atoms = cached.plan.atoms;
  plan.action = action;
  for (const auto& [atom_id, constraint] : extra) {
    const Atom* atom = cached.plan.atoms->get(atom_id);
    if (atom == nullptr) throw corvane::InternalError("atom must exist in plan");
    if (!db_->get_table(atom->table)->may_satisfy(constraint)) {
      // Most copies of most rules in a semi-naive run are of this kind: the
      // atom they want new rows of has none.
      plan.initial_subsets.assign(1, InitialSubset{{}, Subset(RowRange()), atom_id});
      return rules_.rules.push(CompiledRule{std::move(plan), cached.description, cached.names, action});
    }
  }
  plan.initial_subsets.reserve(extra.size() + cached.plan.initial_subsets.size());
  for (const auto& [atom_id, constraint] : extra) {
    const Atom* atom = cached.plan.atoms->get(atom_id);
    plan.initial_subsets.push_back(
        pushdown(atom->table, atom_id, std::span<const ScanConstraint>(&constraint, 1), [&] { return debug(constraint); }));
  }
  // A copy one of whose subsets is empty already matches nothing, so the
  // cached plan's subsets, often an index lookup each, are not made.
  const bool matches_nothing = cannot_match(plan);
  for (const InitialSubset& initial : cached.plan.initial_subsets) {
    const Atom* atom = cached.plan.atoms->get(initial.atom);
    if (atom == nullptr) throw corvane::InternalError("atom must exist in plan");
    if (matches_nothing) continue;
    plan.initial_subsets.push_back(
        pushdown(atom->table, initial.atom, initial.fast, [&] {
          return debug(std::vector<ScanConstraint>(initial.fast.begin(), initial.fast.end()));
        }));
  }
  return rules_.rules.push(CompiledRule{std::move(plan), cached.description, cached.names, action});
}

}  // namespace sarvik
