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
    AtomConstraints done = db_->constrained_subset(table, std::vector<ScanConstraint>(fast.begin(), fast.end()));
    if (!done.slow.empty()) {
      throw corvane::InternalError(fmt::format(
          "Cached plans only support constraints with a fast pushdown. Got: {} for table {}", shown(), table));
    }
    found = pushdowns_
                .emplace(PushdownKey{table, FastConstraints(fast.begin(), fast.end())},
                         Pushdown{FastConstraints(done.fast.begin(), done.fast.end()), std::move(done.subset)})
                .first;
  }
  return InitialSubset{found->second.fast, found->second.subset, atom};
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
  // The copy is filled in its slot, where it stays, rather than built
  // aside and moved in; a fault takes the slot away again.
  const RuleId id = rules_.rules.push(CompiledRule{{}, cached.description, nullptr, kNoAction});
  try {
    fill_cached_rule(*rules_.rules.get(id), cached, extra);
  } catch (...) {
    rules_.rules.resize(id.index());
    throw;
  }
  return id;
}

void RuleSetBuilder::fill_cached_rule(CompiledRule& rule, const CachedPlan& cached,
                                      std::span<const std::pair<AtomId, ScanConstraint>> extra) {
  Plan& plan = rule.plan;
  plan.any_match_order = cached.plan.any_match_order;
  plan.distinct_rows = cached.plan.distinct_rows;
  plan.action = kNoAction;
  // What only a copy that runs, or a report of its plan, reads. Most
  // copies of a run are idle, and each of these is a shared count to
  // take and give back again.
  auto share_plan = [&] {
    plan.stages = cached.plan.stages;
    plan.atoms = cached.plan.atoms;
    rule.names = cached.names;
  };
  const AtomMap& atoms = *cached.plan.atoms;
  for (const auto& [atom_id, constraint] : extra) {
    if (atoms.get(atom_id) == nullptr) throw corvane::InternalError("atom must exist in plan");
  }
  // A semi-naive copy's last constraint asks for its delta atom's new
  // rows, the one a table can rule out at once; those before it ask for
  // old rows, which it never can. So the constraints are tried from the
  // back.
  for (auto it = extra.rbegin(); it != extra.rend(); ++it) {
    const auto& [atom_id, constraint] = *it;
    if (!db_->get_table(atoms.get(atom_id)->table)->may_satisfy(constraint)) {
      // Most copies of most rules in a semi-naive run are of this kind: the
      // atom they want new rows of has none. Such a copy runs no program,
      // so it takes no action slot, and no match counter, of the set.
      plan.initial_subsets.emplace_back(InitialSubset{{}, Subset(RowRange()), atom_id});
      if (idle_plans_) share_plan();
      return;
    }
  }
  // The extras' subsets are made aside first: every one is asked for, so
  // that a constraint no index answers faults whatever comes before it,
  // but most copies that get this far still find one of them empty, and
  // such a copy keeps only that one, without a plan-sized buffer.
  absl::InlinedVector<InitialSubset, 8> extras;
  for (const auto& [atom_id, constraint] : extra) {
    extras.push_back(pushdown(atoms.get(atom_id)->table, atom_id, std::span<const ScanConstraint>(&constraint, 1),
                              [&] { return debug(constraint); }));
  }
  for (const InitialSubset& initial : cached.plan.initial_subsets) {
    if (atoms.get(initial.atom) == nullptr) throw corvane::InternalError("atom must exist in plan");
  }
  // A copy one of whose subsets is empty already matches nothing, so the
  // cached plan's subsets, often an index lookup each, are not made, and
  // the copy is idle as above.
  for (InitialSubset& initial : extras) {
    if (initial.subset.empty()) {
      plan.initial_subsets.assign(1, std::move(initial));
      if (idle_plans_) share_plan();
      return;
    }
  }
  share_plan();
  plan.initial_subsets.reserve(extras.size() + cached.plan.initial_subsets.size());
  for (InitialSubset& initial : extras) plan.initial_subsets.push_back(std::move(initial));
  for (const InitialSubset& initial : cached.plan.initial_subsets) {
    plan.initial_subsets.push_back(
        pushdown(atoms.get(initial.atom)->table, initial.atom, initial.fast, [&] {
          return debug(std::vector<ScanConstraint>(initial.fast.begin(), initial.fast.end()));
        }));
  }
  plan.action = rules_.actions.push(cached.action);
  rule.action = plan.action;
}

}  // namespace sarvik
