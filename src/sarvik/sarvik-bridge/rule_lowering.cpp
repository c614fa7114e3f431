// Rules from start to compiled plan: new_rule on the
// e-graph, the builder's build (which stores the rule and logs it), the
// one compilation of a stored rule into a core plan, and the semi-naive
// copies of that plan that each run adds.
#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/plan_cache.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-bridge/rule_syntax.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik_bridge {

RuleBuilder BackendEGraph::new_rule(std::string_view name, bool seminaive) {
  RuleId id;
  if (!free_rule_ids_.empty()) {
    id = free_rule_ids_.back();
    free_rule_ids_.pop_back();
  } else {
    id = rules_.next_id();
    rules_.resize(rules_.slot_count() + 1);
  }
  Query query;
  query.uf_table = uf_table_;
  query.id_counter = id_counter_;
  query.ts_counter = ts_counter_;
  query.rule_id = id;
  query.tracing = tracing_;
  query.seminaive = seminaive;
  return RuleBuilder(*this, std::move(query), std::make_shared<const std::string>(name));
}


RuleId RuleBuilder::build() && {
  if (query_.tracing) throw corvane::InternalError("proofs are enabled: use `build_with_syntax` instead");
  return std::move(*this).build_with_syntax(std::nullopt);
}

RuleId RuleBuilder::build_with_syntax(std::optional<RuleSyntax> syntax) && {
  if (query_.atoms.size() == 1) query_.plan_strategy = 1;
  // Reasons are built from the syntax only when proofs are traced.
  if (syntax && query_.tracing) {
    auto reasons = std::make_shared<const ReasonBuilder>(
        ReasonBuilder::make(query_.atom_proofs, *syntax, query_.rule_id, *egraph_));
    query_.build_reason = [reasons](LoweringState& state, sarvik::RuleBuilder& rb) { return reasons->run(state, rb); };
  }
  const RuleId id = query_.rule_id;
  if (corvane::log_enabled()) {
    corvane::log(corvane::LogLevel::Debug, "sarvik_bridge::rule", fmt::format("created rule {} / {}", id, *name_));
  }
  auto info = std::make_shared<RuleInfo>();
  if (plan_ignores_contents(query_, egraph_->proof_uf_table())) {
    info->shared_plan = std::make_shared<SharedPlan>();
  } else {
    info->plan_cache = std::make_shared<PlanCache>();
  }
  info->query = std::make_shared<const Query>(std::move(query_));
  info->desc = std::move(name_);
  info->last_run_at = Timestamp(0);
  egraph_->rules().insert(id, std::move(info));
  return id;
}

bool plan_ignores_contents(const Query& query, TableId proof_uf_table) {
  auto over_union_find = [&](const QueryAtom& atom) {
    return atom.table == query.uf_table || atom.table == proof_uf_table;
  };
  if (std::any_of(query.atoms.begin(), query.atoms.end(), over_union_find)) return false;
  return query.atoms.size() <= 1 || query.any_match_order;
}

corvane::Result<CachedPlanInfo, BridgeError> Query::build_cached_plan(BackendEGraph& egraph,
                                                                      const std::string& desc) const {
  sarvik::RuleSetBuilder scratch(egraph.database());
  sarvik::QueryBuilder core_query = scratch.new_rule();
  core_query.set_strategy(plan_strategy);

  LoweringState state;
  state.uf_table = uf_table;
  for (const auto& [id, info] : vars) {
    const sarvik::Variable v = info.name ? core_query.new_named_var(*info.name) : core_query.new_var();
    state.mapping.insert(id, sarvik::QueryEntry::var(v));
  }

  CachedPlanInfo out;
  out.atom_mapping.reserve(atoms.size());
  for (const QueryAtom& atom : atoms) {
    for (const QueryEntry& e : atom.entries) {
      if (e.is_var()) state.grounded.insert(e.variable.id);
    }
    const CoreEntries entries = state.convert_entries(atom.entries);
    auto core_atom = core_query.add_atom(atom.table, entries, {});
    if (!core_atom) return corvane::err(BridgeError(std::move(core_atom).error()));
    out.atom_mapping.push_back(core_atom.value());
  }

  sarvik::RuleBuilder rb = std::move(core_query).build();
  // The first instruction reads the clock, so every row the rule writes in
  // a run carries that run's timestamp.
  state.next_ts = sarvik::QueryEntry::var(rb.read_counter(ts_counter));
  if (build_reason) CORVANE_TRY((*build_reason)(state, rb));
  for (const LoweringStep& step : actions) CORVANE_TRY(step(state, rb));

  const sarvik::RuleId core_rule = std::move(rb).build_with_description(desc);
  sarvik::CachedPlan cached = std::move(scratch).build().cached_plan(core_rule);
  cached.plan.any_match_order = any_match_order;
  out.plan = std::make_shared<const sarvik::CachedPlan>(std::move(cached));
  return out;
}

void Query::for_each_seminaive_copy(
    Timestamp last_run_at, std::span<const sarvik::AtomId> atom_mapping,
    absl::FunctionRef<void(std::span<const std::pair<sarvik::AtomId, sarvik::ScanConstraint>>)> visit) const {
  const Value l(last_run_at.raw());
  auto ts_col = [&](std::size_t i) { return ColumnId::from_usize(atoms[i].schema_math.func_cols); };
  if (!seminaive || (last_run_at.raw() == 0 && atoms.empty())) {
    visit({});
    return;
  }
  if (sole_focus) {
    const std::size_t k = *sole_focus;
    if (k >= atoms.size()) {
      throw corvane::InternalError(fmt::format("index out of bounds: the len is {} but the index is {}", atoms.size(), k));
    }
    const std::pair<sarvik::AtomId, sarvik::ScanConstraint> only(atom_mapping[k],
                                                                 sarvik::ScanConstraint::ge_const(ts_col(k), l));
    visit(std::span(&only, 1));
    return;
  }
  // Copy n sees matches whose atom n is new and whose earlier atoms are
  // old, so each match with a new row is found once. Nothing is older
  // than the first run, so then only copy 0 is made. The constraints are
  // held inline for rules of up to 16 atoms: the detection rules run with
  // more than four atoms each iteration, and a heap buffer per rule per
  // run was one of the commonest allocations of a small run.
  absl::InlinedVector<std::pair<sarvik::AtomId, sarvik::ScanConstraint>, 16> copy;
  const std::size_t copies = seminaive_copy_count(last_run_at);
  // Each copy is the one before with its new atom turned old and the next
  // atom's new rows asked for, rather than all its constraints made anew.
  for (std::size_t n = 0; n < copies; ++n) {
    if (n > 0) copy.back().second = sarvik::ScanConstraint::lt_const(ts_col(n - 1), l);
    copy.emplace_back(atom_mapping[n], sarvik::ScanConstraint::ge_const(ts_col(n), l));
    visit(copy);
  }
}

std::size_t Query::seminaive_copy_count(Timestamp last_run_at) const {
  if (!seminaive || (last_run_at.raw() == 0 && atoms.empty()) || sole_focus) return 1;
  return last_run_at.raw() == 0 ? std::min<std::size_t>(atoms.size(), 1) : atoms.size();
}

std::vector<SeminaiveConstraints> Query::seminaive_copies(Timestamp last_run_at,
                                                          std::span<const sarvik::AtomId> atom_mapping) const {
  std::vector<SeminaiveConstraints> copies;
  for_each_seminaive_copy(last_run_at, atom_mapping, [&](auto copy) { copies.emplace_back(copy.begin(), copy.end()); });
  return copies;
}

void Query::add_to_rule_set(sarvik::RuleSetBuilder& rules, Timestamp last_run_at, const CachedPlanInfo& plan) const {
  for_each_seminaive_copy(last_run_at, plan.atom_mapping, [&](auto copy) { rules.add_cached_rule(*plan.plan, copy); });
}

}  // namespace sarvik_bridge
