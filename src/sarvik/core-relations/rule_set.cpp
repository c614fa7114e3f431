// Rule sets, cached plans and adding them to rule sets.
#include "sarvik/core-relations/rule_set.h"

#include <fmt/format.h>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/query_builder.h"

namespace sarvik {
namespace rule_set_detail {

// The initial subset of `fast` on `table`, which must leave nothing to test
// row by row; the fault shows `shown()`, formatted only then: this runs for
// every copy of every rule in every run.
template <typename Shown>
InitialSubset pushdown(Database& db, TableId table, AtomId atom, std::vector<ScanConstraint> fast,
                       const Shown& shown) {
  AtomConstraints done = db.constrained_subset(table, std::move(fast));
  if (!done.slow.empty()) {
    throw corvane::InternalError(fmt::format(
        "Cached plans only support constraints with a fast pushdown. Got: {} for table {}", shown(), table));
  }
  return InitialSubset{std::move(done.fast), std::move(done.subset), atom};
}

}  // namespace rule_set_detail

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
  for (const auto& [atom_id, constraint] : extra) {
    const Atom* atom = cached.plan.atoms->get(atom_id);
    plan.initial_subsets.push_back(rule_set_detail::pushdown(*db_, atom->table, atom_id, {constraint},
                                                                 [&] { return debug(constraint); }));
  }
  for (const InitialSubset& initial : cached.plan.initial_subsets) {
    const Atom* atom = cached.plan.atoms->get(initial.atom);
    if (atom == nullptr) throw corvane::InternalError("atom must exist in plan");
    plan.initial_subsets.push_back(rule_set_detail::pushdown(*db_, atom->table, initial.atom, initial.fast,
                                                                 [&] { return debug(initial.fast); }));
  }
  return rules_.rules.push(CompiledRule{std::move(plan), cached.description, cached.names, action});
}

}  // namespace sarvik
