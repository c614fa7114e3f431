// The run loop: one semi-naive rule-set run at the current timestamp, the
// failure message it may have recorded, and the rebuilds that make every
// stored id canonical again afterwards.
#include <fmt/format.h>

#include <chrono>
#include <utility>
#include <vector>

#include "sarvik/core-relations/rule_set.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/plan_cache.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

corvane::Result<IterationReport, BridgeError> BackendEGraph::run_rules(std::span<const RuleId> rules) {
  const Timestamp ts = current_timestamp();
  IterationReport report;
  report.rule_set_report = CORVANE_TRY(run_rules_impl(rules, ts, report_level_));
  if (std::optional<std::string> message = take_panic_message()) {
    return corvane::err(BridgeError(PanicError{std::move(*message)}));
  }
  if (!report.rule_set_report.changed) return report;
  const auto start = std::chrono::steady_clock::now();
  rebuild();
  report.rebuild_time = sarvik::report::Duration::since(start);
  // A merge run by the rebuild may have failed too.
  if (std::optional<std::string> message = take_panic_message()) {
    return corvane::err(BridgeError(PanicError{std::move(*message)}));
  }
  return report;
}

corvane::Result<sarvik::report::RuleSetReport, BridgeError> BackendEGraph::run_rules_impl(
    std::span<const RuleId> rules, Timestamp ts, std::uint8_t report_level) {
  std::vector<RuleInfo*> infos;
  infos.reserve(rules.size());
  for (RuleId id : rules) {
    std::shared_ptr<RuleInfo>* slot = rules_.get(id);
    if (slot == nullptr || *slot == nullptr) throw corvane::InternalError(fmt::format("{} must exist", id));
    RuleInfo& info = **slot;
    // A failed compilation keeps no plan, so the next run tries again.
    if (!info.cached_plan && info.shared_plan) info.cached_plan = *info.shared_plan;
    // Another copy of this rule may have planned it from the same inputs.
    std::optional<PlanInputs> inputs;
    if (!info.cached_plan && info.plan_cache) {
      inputs = plan_inputs(*info.query, *db_);
      if (inputs) info.cached_plan = info.plan_cache->find(*inputs);
    }
    if (!info.cached_plan) {
      info.cached_plan = CORVANE_TRY(info.query->build_cached_plan(*this, *info.desc));
      if (info.shared_plan) *info.shared_plan = info.cached_plan;
      if (inputs) {
        info.cached_plan = without_planned_rows(*info.cached_plan);
        info.plan_cache->keep(std::move(*inputs), *info.cached_plan);
      }
    }
    infos.push_back(&info);
  }
  sarvik::RuleSetBuilder builder(*db_);
  // Only a report of plans reads an idle copy's.
  builder.idle_copies_keep_plans(report_level != 0);
  std::size_t copies = 0;
  for (const RuleInfo* info : infos) copies += info->query->seminaive_copy_count(info->last_run_at);
  builder.reserve(copies);
  for (RuleInfo* info : infos) {
    info->query->add_to_rule_set(builder, info->last_run_at, *info->cached_plan);
    info->last_run_at = ts;
  }
  const sarvik::RuleSet rule_set = std::move(builder).build();
  return db_->run_rule_set(rule_set, report_level);
}

void BackendEGraph::rebuild() {
  for (;;) {
    const bool containers = db_->rebuild_containers(uf_table_);
    const Timestamp ts = current_timestamp();
    const bool rows = db_->apply_rebuild(uf_table_, function_tables_, Value(ts.raw()));
    tick();
    if (!containers && !rows) return;
  }
}

bool BackendEGraph::flush_updates() {
  const bool changed = db_->merge_all();
  tick();
  rebuild();
  return changed;
}

}  // namespace sarvik_bridge
