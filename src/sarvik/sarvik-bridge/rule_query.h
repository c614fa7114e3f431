// The stored body of one bridge rule (Query): its typed variables, its
// table atoms with their hidden columns, and the lowering steps of its
// query primitives and actions, replayed in order when the rule is
// compiled into a core rule. Nothing here refers to the core until then:
// a step owns copies of everything it needs and only meets the core
// through the LoweringState and the core rule builder it is handed.
#pragma once

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/rule_builder.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/core-relations/scan_constraint.h"
#include "sarvik/numeric-id/dense_id_map.h"
#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/query_entry.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "support/result.h"

namespace sarvik_bridge {

class BackendEGraph;
class PlanCache;

// "[Var(...), Const { ... }]".
std::string debug(std::span<const QueryEntry> entries);
// "[Id, Base(BaseValueId(3))]".
std::string debug(std::span<const ColumnTy> schema);

struct VarInfo {
  ColumnTy ty;
  std::optional<std::string> name;
  // The variable that stands for this one in proofs; itself until proofs
  // replace it.
  Variable term_var;
};

struct QueryAtom {
  // One entry per table column: keys, value, timestamp, the proof column
  // when proofs are traced, the subsumed flag when the table has one.
  std::vector<QueryEntry> entries;
  TableId table;
  SchemaMath schema_math;
};

// Core operands with room for four before they need the heap.
using CoreEntries = absl::InlinedVector<sarvik::QueryEntry, 4>;

// What the steps of one lowering share; made afresh each time a rule is
// lowered.
struct LoweringState {
  // The core operand of every bridge variable; steps that bind a result
  // replace its slot.
  sarvik::DenseIdMap<VariableId, sarvik::QueryEntry> mapping;
  // The current timestamp, set once the atoms are added.
  std::optional<sarvik::QueryEntry> next_ts;
  // The match's reason, set only by the proof step.
  std::optional<sarvik::QueryEntry> lhs_reason;
  // The variables whose value is known when query primitives run.
  absl::flat_hash_set<VariableId> grounded;
  TableId uf_table;

  // Faults on a variable with no mapping: every variable is mapped before
  // any step runs.
  sarvik::QueryEntry convert(const QueryEntry& entry) const;
  CoreEntries convert_entries(std::span<const QueryEntry> entries) const;
  // Faults with "ts_var should only be used in RHS of the rule" while the
  // atoms are being added.
  sarvik::QueryEntry ts() const;
};

// One query primitive or action, lowered into the core rule: emits its
// instructions and binds its result variables, or returns the core's error
// with the action's context. Copyable, so a rule's steps copy with it.
using LoweringStep = std::function<corvane::Result<corvane::Unit, BridgeError>(LoweringState&, sarvik::RuleBuilder&)>;

// A compiled rule: the core atom of each bridge atom, in atom order, and
// the plan shared by every copy of the rule in every later run.
struct CachedPlanInfo {
  std::vector<sarvik::AtomId> atom_mapping;
  std::shared_ptr<const sarvik::CachedPlan> plan;
};

// The extra scan constraints of one copy of a rule in one run.
using SeminaiveConstraints = std::vector<std::pair<sarvik::AtomId, sarvik::ScanConstraint>>;

struct Query {
  // Compiles the rule once: its atoms and steps replayed into a scratch
  // core rule. The first error of the core or of a step is returned, with
  // the step's context.
  corvane::Result<CachedPlanInfo, BridgeError> build_cached_plan(BackendEGraph& egraph,
                                                                 const std::string& desc) const;
  // The constraint lists of this run's copies of the rule, one list per
  // copy, for a rule last run at `last_run_at` (0 for never).
  std::vector<SeminaiveConstraints> seminaive_copies(Timestamp last_run_at,
                                                     std::span<const sarvik::AtomId> atom_mapping) const;
  // Hands each of those lists to `visit` in turn, without keeping them.
  void for_each_seminaive_copy(
      Timestamp last_run_at, std::span<const sarvik::AtomId> atom_mapping,
      absl::FunctionRef<void(std::span<const std::pair<sarvik::AtomId, sarvik::ScanConstraint>>)> visit) const;
  // How many lists for_each_seminaive_copy hands on.
  std::size_t seminaive_copy_count(Timestamp last_run_at) const;
  // Adds those copies of the cached plan to the run's rule set.
  void add_to_rule_set(sarvik::RuleSetBuilder& rules, Timestamp last_run_at, const CachedPlanInfo& plan) const;

  // When set, semi-naive runs constrain only this atom.
  std::optional<std::size_t> sole_focus;
  sarvik::DenseIdMap<VariableId, VarInfo> vars;
  std::vector<Variable> atom_proofs;
  std::vector<QueryAtom> atoms;
  std::vector<LoweringStep> actions;
  std::optional<LoweringStep> build_reason;
  TableId uf_table;
  CounterId id_counter;
  CounterId ts_counter;
  RuleId rule_id;
  bool tracing = false;
  bool seminaive = true;
  // Set when nothing the rule does depends on the order its matches are
  // found in: a scheduled rule's query only collects its tuples, which
  // are put in order before anything reads them.
  bool any_match_order = false;
  std::uint8_t plan_strategy = 2;
};

// The plan of a rule that no table's contents can change, built once for
// every copy of the e-graph that holds the rule: a state saved by push and
// restored by pop takes the plan a run after the push built, the one it
// would build again. It is used by one copy at a time, as are the tables
// that copies share until one of them writes.
using SharedPlan = std::optional<CachedPlanInfo>;

// Whether any plan built for the rule, whatever its tables hold, serves
// it as well as the one a later run would build. A plan orders its atoms
// by the rows each holds when it is built, so that holds for a rule of at
// most one atom, or one whose match order does not matter; and a
// union-find table answers a constant timestamp from an index only when a
// row carries it, so not for an atom over one.
bool plan_ignores_contents(const Query& query, TableId proof_uf_table);

// A rule stored in the e-graph.
struct RuleInfo {
  // Never changed once the rule is built, so copies of the e-graph share it.
  std::shared_ptr<const Query> query;
  // Empty until the rule first runs; a failed compilation leaves it empty,
  // so the next run tries again.
  std::optional<CachedPlanInfo> cached_plan;
  // Set when plan_ignores_contents: shared with every copy of this rule.
  std::shared_ptr<SharedPlan> shared_plan;
  // Set otherwise: the plans built by every copy of this rule, by their
  // inputs.
  std::shared_ptr<PlanCache> plan_cache;
  std::shared_ptr<const std::string> desc;
  // 0 before the first run.
  Timestamp last_run_at;
};

}  // namespace sarvik_bridge
