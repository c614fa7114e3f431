// The query planner.
#include "sarvik/core-relations/free_join/plan.h"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "support/internal_error.h"

namespace sarvik {
namespace plan_detail {

// One stage before it is built: the cover atom with the columns that bind
// its new variables, the variables in binding order, and the intersected
// atoms with their columns and keys.
struct StageSpec {
  AtomId cover;
  ColumnList cover_columns;
  std::vector<Variable> vars;
  std::vector<std::pair<AtomId, ColumnList>> others;
  std::vector<ColumnList> keys;
};

// Serves one strategy run per object: building a stage uses up the slow constraints of the atoms
// it scans, so a second run on the same planner would build stages without them. It only refers to
// the two maps, which must outlive it.
class Planner {
 public:
  Planner(const VarMap& vars, const AtomMap& atoms) : vars_(vars), atoms_(atoms) {
    scanned_.assign(atoms.slot_count(), false);
    for (const auto& [id, atom] : atoms) {
      if (sizes_.size() <= id.index()) sizes_.resize(id.index() + 1, 0);
      sizes_[id.index()] = atom.constraints.subset.size();
    }
  }

  std::vector<JoinStage> per_variable();
  std::vector<JoinStage> by_covers(std::vector<AtomId> covers);
  std::vector<AtomId> all_atoms() const;
  std::vector<AtomId> greedy_covers() const;

 private:
  std::size_t size_of(AtomId a) const { return sizes_.at(a.index()); }
  const Atom& atom(AtomId a) const {
    const Atom* found = atoms_.get(a);
    if (found == nullptr) throw corvane::InternalError(fmt::format("{} is not an atom of the query", a));
    return *found;
  }
  // The atom's slow constraints at its first scan, nothing after.
  std::vector<ScanConstraint> take_constraints(AtomId a) {
    // The flag follows the order of build_stage calls, so stages must be built in plan order for
    // the constraints to land on the earliest scan.
    if (scanned_.at(a.index())) return {};
    scanned_[a.index()] = true;
    return atom(a).constraints.slow;
  }
  JoinStage build_stage(const StageSpec& spec);
  void sort_by_size(std::vector<AtomId>& covers) const {
    std::stable_sort(covers.begin(), covers.end(), [&](AtomId a, AtomId b) { return size_of(a) < size_of(b); });
  }

  const VarMap& vars_;
  const AtomMap& atoms_;
  std::vector<std::size_t> sizes_;
  std::vector<bool> scanned_;
};

JoinStage Planner::build_stage(const StageSpec& spec) {
  // One variable gives an Intersect that scans only the first column listed for each atom and
  // ignores the keys; two or more give a FusedIntersect.
  if (spec.vars.size() == 1) {
    Intersect out{spec.vars[0], {}};
    auto add_scan = [&](AtomId a, const ColumnList& cols) {
      if (cols.empty()) throw corvane::InternalError(fmt::format("{} occurs in {} without a column", spec.vars[0], a));
      out.scans.push_back(SingleScan{a, cols[0], take_constraints(a)});
    };
    add_scan(spec.cover, spec.cover_columns);
    for (const auto& [a, cols] : spec.others) add_scan(a, cols);
    return out;
  }
  FusedIntersect out;
  out.cover = ScanSpec{spec.cover, spec.cover_columns, take_constraints(spec.cover)};
  const Atom& cover = atom(spec.cover);
  // bind must follow the order of spec.vars, since the keys are positions in that order.
  for (Variable v : spec.vars) {
    auto it = cover.var_to_column.find(v);
    if (it == cover.var_to_column.end()) throw corvane::InternalError(fmt::format("{} is not in its cover atom", v));
    out.bind.emplace_back(it->second, v);
  }
  for (std::size_t i = 0; i < spec.others.size(); ++i) {
    const auto& [a, cols] = spec.others[i];
    out.to_intersect.emplace_back(ScanSpec{a, cols, take_constraints(a)}, spec.keys[i]);
  }
  return out;
}

// Ranks the variables, builds a one-variable stage for each, then folds a stage into the one
// before it when both scan just the same single atom. build_stage sees one variable at a time
// here, so fused stages arise only from that folding.
std::vector<JoinStage> Planner::per_variable() {
  struct Record {
    std::size_t key;
    Variable var;
    std::size_t occurrences;
  };
  std::vector<Record> records;
  std::vector<bool> touched(atoms_.slot_count(), false);
  for (const auto& [v, info] : vars_) {
    const std::size_t n = info.occurrences.size();
    if (n >= 2 || (n == 1 && info.used)) {
      // A variable ranks by the smallest of its atoms: occurring in atoms of 500 and 20 rows, it
      // gets key 20.
      std::size_t key = SIZE_MAX;
      for (const AtomColumns& occ : info.occurrences) {
        key = std::min(key, size_of(occ.atom));
        touched.at(occ.atom.index()) = true;
      }
      records.push_back({key, v, n});
    }
  }
  // A variable nothing reads, alone in an atom no other variable reaches,
  // still needs a stage so that the atom's rows are checked.
  for (const auto& [v, info] : vars_) {
    if (info.occurrences.size() == 1 && !info.used && !touched.at(info.occurrences[0].atom.index())) {
      records.push_back({size_of(info.occurrences[0].atom), v, 1});
    }
  }
  // Keys and occurrences of (20, 1), (5, 1) and (20, 3) sort to (5, 1), (20, 3), (20, 1); full
  // ties keep the order of the variable map.
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.occurrences > b.occurrences;
  });

  std::vector<JoinStage> stages;
  for (const Record& r : records) {
    const VariableInfo& info = *vars_.get(r.var);
    StageSpec spec{info.occurrences[0].atom, info.occurrences[0].columns, {r.var}, {}, {}};
    for (std::size_t i = 1; i < info.occurrences.size(); ++i) {
      spec.others.emplace_back(info.occurrences[i].atom, info.occurrences[i].columns);
      spec.keys.emplace_back(info.occurrences[i].columns.size(), ColumnId(0));
    }
    JoinStage stage = build_stage(spec);
    if (!stages.empty() && std::holds_alternative<Intersect>(stage)) {
      const Intersect& next = std::get<Intersect>(stage);
      // Folding carries over only the column and the variable, so a scan that has constraints must
      // keep its own stage or they would be lost.
      const bool lone = next.scans.size() == 1 && next.scans[0].constraints.empty();
      if (auto* fused = std::get_if<FusedIntersect>(&stages.back());
          fused != nullptr && lone && fused->to_intersect.empty() && fused->cover.atom == next.scans[0].atom) {
        // Third and later variables of a run land here: with x, y, z alone in one atom's columns
        // 0, 1, 2, the stages of x and y merge below into columns {0, 1}, then z extends them to
        // {0, 1, 2}.
        fused->cover.columns.push_back(next.scans[0].column);
        fused->bind.emplace_back(next.scans[0].column, next.var);
        continue;
      }
      if (auto* prev = std::get_if<Intersect>(&stages.back());
          prev != nullptr && lone && prev->scans.size() == 1 && prev->scans[0].atom == next.scans[0].atom) {
        const SingleScan& first = prev->scans[0];
        FusedIntersect merged;
        merged.cover = ScanSpec{first.atom, {first.column, next.scans[0].column}, first.constraints};
        merged.bind.emplace_back(first.column, prev->var);
        merged.bind.emplace_back(next.scans[0].column, next.var);
        // first and prev point into the stage being replaced, so this assignment has to come after
        // their last use.
        stages.back() = std::move(merged);
        continue;
      }
    }
    stages.push_back(std::move(stage));
  }
  return stages;
}

std::vector<AtomId> Planner::all_atoms() const {
  std::vector<AtomId> covers;
  for (const auto& [id, atom] : atoms_) covers.push_back(id);
  sort_by_size(covers);
  return covers;
}

// Repeatedly picks an atom with the most uncovered variables, then strikes those variables from
// the atoms they occur in. An atom whose set runs empty that way before it is picked does not
// become a cover.
std::vector<AtomId> Planner::greedy_covers() const {
  // Each atom's open set: its distinct variables not yet covered.
  std::vector<std::vector<Variable>> open(atoms_.slot_count());
  std::map<std::size_t, std::vector<AtomId>> buckets;
  for (const auto& [id, atom] : atoms_) {
    std::vector<Variable>& set = open[id.index()];
    for (const auto& [col, v] : atom.column_to_var) {
      if (std::find(set.begin(), set.end(), v) == set.end()) set.push_back(v);
    }
    buckets[set.size()].push_back(id);
  }
  // Removes `a` from the bucket of `count`; the bucket's last atom takes
  // its place, and an emptied bucket leaves the map.
  auto remove = [&](std::size_t count, AtomId a) {
    auto it = buckets.find(count);
    if (it == buckets.end()) return;
    std::vector<AtomId>& set = it->second;
    auto pos = std::find(set.begin(), set.end(), a);
    if (pos == set.end()) return;
    *pos = set.back();
    set.pop_back();
    if (set.empty()) buckets.erase(it);
  };

  std::vector<bool> is_cover(atoms_.slot_count(), false);
  while (!buckets.empty()) {
    auto largest = std::prev(buckets.end());
    const AtomId cover = largest->second.back();
    largest->second.pop_back();
    if (largest->second.empty()) buckets.erase(largest);
    // A copy, because the loop below erases from open[cover] itself while still walking these
    // variables.
    const std::vector<Variable> z = open[cover.index()];
    for (Variable v : z) {
      for (const AtomColumns& occ : vars_.get(v)->occurrences) {
        std::vector<Variable>& set = open[occ.atom.index()];
        const std::size_t before = set.size();
        // All of z goes at the first shared variable, so an atom changes bucket at most once per
        // cover: with {x, y, w} open and z = {x, y} it moves from bucket 3 to 1 at x, and at y its
        // size no longer changes.
        std::erase_if(set, [&](Variable w) { return std::find(z.begin(), z.end(), w) != z.end(); });
        if (set.size() == before) continue;
        remove(before, occ.atom);
        // The cover is not filed again, so each round takes at least one atom out for good and the
        // loop ends.
        if (!set.empty() && occ.atom != cover) buckets[set.size()].push_back(occ.atom);
      }
    }
    is_cover[cover.index()] = true;
  }
  std::vector<AtomId> covers;
  for (const auto& [id, atom] : atoms_) {
    if (is_cover[id.index()]) covers.push_back(id);
  }
  // The order of picking is dropped here. If A(x, y, z) of 100 rows is picked before B(z, w) of 5,
  // B still comes first in the plan: it binds z and w, and A is left with x and y.
  sort_by_size(covers);
  return covers;
}

std::vector<JoinStage> Planner::by_covers(std::vector<AtomId> covers) {
  std::vector<bool> bound(vars_.slot_count(), false);
  std::vector<JoinStage> stages;
  for (AtomId c : covers) {
    StageSpec spec{c, {}, {}, {}, {}};
    // The intersected atoms in order of first sight.
    absl::flat_hash_map<AtomId, std::size_t> position;
    for (const auto& [col, v] : atom(c).column_to_var) {
      // Also skips a second column of the same cover that holds a variable just bound, so vars has
      // no duplicates and cover_columns stays parallel to it.
      if (bound.at(v.index())) continue;
      bound[v.index()] = true;
      spec.vars.push_back(v);
      spec.cover_columns.push_back(col);
      for (const AtomColumns& occ : vars_.get(v)->occurrences) {
        if (occ.atom == c) continue;
        auto [it, fresh] = position.try_emplace(occ.atom, spec.others.size());
        if (fresh) spec.others.emplace_back(occ.atom, ColumnList{});
        ColumnList& cols = spec.others[it->second].second;
        cols.insert(cols.end(), occ.columns.begin(), occ.columns.end());
      }
    }
    if (spec.vars.empty()) continue;
    for (const auto& [a, cols] : spec.others) {
      ColumnList key;
      const Atom& other = atom(a);
      for (ColumnId col : cols) {
        const Variable* v = other.column_to_var.get(col);
        auto pos = v == nullptr ? spec.vars.end() : std::find(spec.vars.begin(), spec.vars.end(), *v);
        if (pos == spec.vars.end()) throw corvane::InternalError(fmt::format("{} of {} binds no stage variable", col, a));
        // If vars is {x, y} and the other atom holds y in column 0 and x in columns 1 and 2, cols
        // is {1, 2, 0} and the key becomes {0, 0, 1}.
        key.push_back(ColumnId::from_usize(static_cast<std::size_t>(pos - spec.vars.begin())));
      }
      spec.keys.push_back(std::move(key));
    }
    stages.push_back(build_stage(spec));
  }
  return stages;
}

}  // namespace plan_detail

Plan build_plan(const VarMap& vars, AtomMap atoms, ActionId action, std::uint8_t strategy) {
  Plan plan;
  for (const auto& [id, atom] : atoms) {
    if (!atom.constraints.fast.empty()) {
      const std::vector<ScanConstraint>& fast = atom.constraints.fast;
      plan.initial_subsets.push_back({FastConstraints(fast.begin(), fast.end()), atom.constraints.subset, id});
    }
  }
  plan_detail::Planner planner(vars, atoms);
  std::vector<JoinStage> stages;
  switch (strategy) {
    case static_cast<std::uint8_t>(PlanStrategy::AllAtomsBySize): stages = planner.by_covers(planner.all_atoms()); break;
    case static_cast<std::uint8_t>(PlanStrategy::GreedyCoverBySize):
      stages = planner.by_covers(planner.greedy_covers());
      break;
    case static_cast<std::uint8_t>(PlanStrategy::PerVariable): stages = planner.per_variable(); break;
    default: throw corvane::InternalError(fmt::format("unknown planning strategy {}", strategy));
  }
  plan.stages = std::make_shared<const std::vector<JoinStage>>(std::move(stages));
  plan.action = action;
  // The planner refers to atoms, so the move has to wait until the stages are built.
  plan.atoms = std::make_shared<const AtomMap>(std::move(atoms));
  return plan;
}

}  // namespace sarvik
