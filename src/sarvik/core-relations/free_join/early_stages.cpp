// The choice of the stages bound early (see early_stages.h).
#include "sarvik/core-relations/free_join/early_stages.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <variant>

#include "sarvik/core-relations/free_join/join.h"
#include "sarvik/core-relations/sorted_writes_table.h"

namespace sarvik {

namespace {

using AtomList = absl::InlinedVector<AtomId, 8>;
using VarList = absl::InlinedVector<Variable, 16>;

template <class Visit>
void for_each_atom(const JoinStage& stage, Visit&& visit) {
  if (const auto* s = std::get_if<Intersect>(&stage)) {
    for (const SingleScan& scan : s->scans) visit(scan.atom);
    return;
  }
  const FusedIntersect& f = std::get<FusedIntersect>(stage);
  visit(f.cover.atom);
  for (const auto& [spec, key] : f.to_intersect) visit(spec.atom);
}

template <class Visit>
void for_each_var(const JoinStage& stage, Visit&& visit) {
  if (const auto* s = std::get_if<Intersect>(&stage)) {
    visit(s->var);
    return;
  }
  for (const auto& [col, var] : std::get<FusedIntersect>(stage).bind) visit(var);
}

bool holds(const AtomList& atoms, AtomId a) { return std::find(atoms.begin(), atoms.end(), a) != atoms.end(); }

bool shares_atom(const JoinStage& stage, const AtomList& atoms) {
  bool shared = false;
  for_each_atom(stage, [&](AtomId a) { shared = shared || holds(atoms, a); });
  return shared;
}

// The shapes the join binds from a node of one row without a stage run:
// a scan, a pair, and a cover intersecting nothing. Any other stage of
// one candidate would need the general road, which descends rather than
// binds.
bool binds_in_place(const JoinStage& stage) {
  if (const auto* s = std::get_if<Intersect>(&stage)) return s->scans.size() == 1 || s->scans.size() == 2;
  return std::get<FusedIntersect>(stage).to_intersect.empty();
}

// Whether `atom` is a function's, every key column of which holds a
// variable of `bound` that the atom holds in that column alone: the
// stages that bound them narrowed its node to at most the one live row of
// that key. A function of no key is not: no stage narrows its node, which
// may still hold the stale rows of its earlier values.
bool keyed_by(JoinState& join, const Plan& plan, AtomId atom, const VarList& bound) {
  const SortedWritesTable* t = join.sorted_writes_of(plan, atom);
  const Atom* a = plan.atoms->get(atom);
  if (t == nullptr || a == nullptr || t->n_keys() == 0) return false;
  for (std::size_t c = 0; c < t->n_keys(); ++c) {
    const ColumnId col = ColumnId::from_usize(c);
    const Variable* v = a->column_to_var.get(col);
    if (v == nullptr || std::find(bound.begin(), bound.end(), *v) == bound.end()) return false;
    auto it = a->var_to_column.find(*v);
    if (it == a->var_to_column.end() || it->second != col) return false;
    for (const auto& [other_col, other_var] : a->column_to_var) {
      if (other_var == *v && other_col != col) return false;
    }
  }
  return true;
}

// Whether one of the stage's atoms outside `early` is keyed by `bound`.
bool has_keyed_atom(JoinState& join, const Plan& plan, const JoinStage& stage, const AtomList& early,
                    const VarList& bound) {
  bool keyed = false;
  for_each_atom(stage, [&](AtomId a) { keyed = keyed || (!holds(early, a) && keyed_by(join, plan, a, bound)); });
  return keyed;
}

}  // namespace

std::uint64_t early_stages(JoinState& join, const Plan& plan, const StageOrder& order, std::size_t level,
                           const BindingInfo& info) {
  if (info.bound_early != 0 || plan.any_match_order || plan.distinct_rows || level + 1 >= order.size()) return 0;
  const std::vector<JoinStage>& stages = *plan.stages;
  const JoinStage& first = stages[order[level]];
  AtomList first_atoms;
  for_each_atom(first, [&](AtomId a) { first_atoms.push_back(a); });
  std::uint64_t early = 0;
  AtomList early_atoms;
  for (std::size_t q = level + 1; q < order.size(); ++q) {
    const std::uint16_t i = order[q];
    const JoinStage& stage = stages[i];
    if (i >= kEarlyStageLimit || !binds_in_place(stage) || estimate_size(stage, info) > 1) continue;
    if (shares_atom(stage, first_atoms)) continue;
    early |= std::uint64_t{1} << i;
    for_each_atom(stage, [&](AtomId a) {
      if (!holds(early_atoms, a)) early_atoms.push_back(a);
    });
  }
  if (early == 0) return 0;
  VarList bound;
  for (std::size_t q = 0; q <= level; ++q) for_each_var(stages[order[q]], [&](Variable v) { bound.push_back(v); });
  for (std::size_t q = level + 1; q < order.size(); ++q) {
    const std::uint16_t i = order[q];
    if (i < kEarlyStageLimit && ((early >> i) & 1) != 0) continue;
    const JoinStage& stage = stages[i];
    if (shares_atom(stage, early_atoms) && !has_keyed_atom(join, plan, stage, early_atoms, bound)) return 0;
  }
  return early;
}

}  // namespace sarvik
