// Plans: a query turned into an ordered list of free-join stages. Each
// stage binds one variable (Intersect: the values found in the scanned
// column of every scanned atom) or several at once (FusedIntersect: the
// rows of one cover atom, each kept only when every intersected atom has a
// matching row). Planning looks at the atoms' initial subset sizes only,
// never at rows, with one of three strategies:
//   0  every atom is a cover, smallest first;
//   1  a greedy set of covers holding every variable, smallest first;
//   2  one stage per variable, then neighbouring stages on one atom fused.
// An atom's slow constraints ride on its first scan in the plan.
#pragma once

#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/core-relations/offsets.h"
#include "sarvik/core-relations/query_atom.h"

namespace sarvik {

enum class PlanStrategy : std::uint8_t { AllAtomsBySize = 0, GreedyCoverBySize = 1, PerVariable = 2 };

// An atom's fast constraints and the rows they select. A rule set makes
// one per subset of every copy of every rule it runs, nearly always with
// one or two constraints: held inline, they cost no allocation.
using FastConstraints = absl::InlinedVector<ScanConstraint, 2>;
struct InitialSubset {
  FastConstraints fast;
  Subset subset;
  AtomId atom;
};

struct SingleScan {
  AtomId atom;
  ColumnId column;
  std::vector<ScanConstraint> constraints;
};

struct ScanSpec {
  AtomId atom;
  ColumnList columns;
  std::vector<ScanConstraint> constraints;
};

struct Intersect {
  Variable var;
  // The first is the stage's cover atom.
  absl::InlinedVector<SingleScan, 3> scans;
};

struct FusedIntersect {
  ScanSpec cover;
  // Which cover column gives which variable, in the stage's variable order.
  absl::InlinedVector<std::pair<ColumnId, Variable>, 2> bind;
  // Each scan with its key: entry i is the position in `bind` of the
  // variable that column i of the scan must equal.
  std::vector<std::pair<ScanSpec, ColumnList>> to_intersect;
};

using JoinStage = std::variant<Intersect, FusedIntersect>;

// A rule copy has one or two initial subsets (most copies of a
// semi-naive run have one, the empty subset of an atom with no new rows):
// held inline, making a copy allocates none.
using InitialSubsets = absl::InlinedVector<InitialSubset, 2>;

struct Plan {
  // One per atom with fast constraints, in atom order (a cached plan added
  // to a rule set gets fresh ones).
  InitialSubsets initial_subsets;
  std::shared_ptr<const std::vector<JoinStage>> stages;
  ActionId action;
  std::shared_ptr<const AtomMap> atoms;
  // Set when nothing the rule does depends on the order its matches are
  // found in, so that the join may take its stages in whatever order costs
  // least on the rows it meets (see sort_plan_by_size).
  bool any_match_order = false;
  // The two atoms whose matches on one same row the program rejects at
  // once (see distinct_rows.h), if the query is of that kind.
  std::optional<std::pair<AtomId, AtomId>> distinct_rows;
};

// Plans the query; its atoms move into the plan. Faults with "unknown
// planning strategy 3" for a strategy byte beyond 2.
Plan build_plan(const VarMap& vars, AtomMap atoms, ActionId action, std::uint8_t strategy);

}  // namespace sarvik
