// The plans of one rule kept by what they were planned from, shared by
// every copy of the e-graph that holds the rule. A plan is a function of
// the rule and, per atom, of the constraints its table answers from an
// index, those left to test row by row and the rows the first select; a
// state saved by push and run, then dropped by pop, would otherwise plan
// every rule afresh on the next run from the same inputs.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/sarvik-bridge/rule_query.h"

namespace sarvik_bridge {

// What planning reads of one atom.
struct PlanAtomInputs {
  std::vector<sarvik::ScanConstraint> fast;
  std::vector<sarvik::ScanConstraint> slow;
  std::size_t rows = 0;

  friend bool operator==(const PlanAtomInputs&, const PlanAtomInputs&) = default;
};

// One entry per atom of the rule, in atom order.
using PlanInputs = std::vector<PlanAtomInputs>;

// The inputs of the rule's plan on the database as it is, split the way
// compiling the rule splits them; nothing when an atom's entries do not
// fit its table, which compiling reports as an error.
std::optional<PlanInputs> plan_inputs(const Query& query, sarvik::Database& db);

// The plan without the rows its atoms selected when it was planned, which
// no run reads (a run selects its own) and which would keep a dropped
// copy's indexes alive in the cache.
CachedPlanInfo without_planned_rows(const CachedPlanInfo& plan);

// Copies of the e-graph on different threads may look up and keep plans
// at once, so every call takes the cache's lock. Only a few inputs are
// kept, the oldest giving way: a detection pass meets the same few again
// and again, and any plan it finds is the one it would build.
class PlanCache {
 public:
  static constexpr std::size_t kKept = 4;

  std::optional<CachedPlanInfo> find(const PlanInputs& inputs) const;
  void keep(PlanInputs inputs, CachedPlanInfo plan);

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<PlanInputs, CachedPlanInfo>> entries_;
  // Where the next kept plan goes once the cache is full.
  std::size_t next_ = 0;
};

}  // namespace sarvik_bridge
