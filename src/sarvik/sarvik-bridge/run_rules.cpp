// The run loop: one semi-naive rule-set run at the current timestamp, the
// failure message it may have recorded, and the rebuilds that make every
// stored id canonical again afterwards.
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/rule_set.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/plan_cache.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

namespace {

using sarvik::report::RuleReport;
using RuleReports = sarvik::report::NamedMap<std::vector<RuleReport>>;

// One rule of a run: the name its reports go under and, per semi-naive
// copy, whether the copy went into the rule set.
struct RuleCopies {
  const std::string* name;
  std::size_t first;
  std::size_t count;
  // The rule's last run before this one, which made its copies.
  Timestamp since;
};

// The reports as the run would have made them with every copy in it: the
// copies left out are those whose table rules out each row at once, which
// a run reports with no plan, no time and no match, so each gets that
// report back in its place, in copy order under its rule's name.
RuleReports with_idle_copies(RuleReports ran, const std::vector<RuleCopies>& rules, const std::vector<bool>& kept) {
  RuleReports out;
  out.reserve(ran.size());
  // Rules of one name draw that name's reports in rule order.
  std::vector<std::size_t> drawn(ran.size(), 0);
  for (const RuleCopies& rule : rules) {
    std::vector<RuleReport>& into = out[*rule.name];
    auto found = ran.find(*rule.name);
    const std::size_t at = found == ran.end() ? 0 : static_cast<std::size_t>(found - ran.begin());
    for (std::size_t k = rule.first; k < rule.first + rule.count; ++k) {
      if (!kept[k]) {
        into.emplace_back();
        continue;
      }
      if (found == ran.end() || drawn[at] >= found.value().size()) {
        throw corvane::InternalError(fmt::format("the run reported fewer copies of rule {} than it ran", *rule.name));
      }
      into.push_back(std::move(found.value()[drawn[at]++]));
    }
  }
  return out;
}

}  // namespace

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
  std::size_t copies = 0;
  for (const RuleInfo* info : infos) copies += info->query->seminaive_copy_count(info->last_run_at);
  builder.reserve(copies);
  // Most copies of a semi-naive run want new rows of a table that has none.
  // Such a copy matches nothing and writes nothing, and its report is the
  // same empty one every time, so it is left out of the rule set and its
  // report put back afterwards: setting it up, running past it and
  // dropping it again was most of what a run of many rules on a small
  // instance cost. Printed plans are not made up afterwards, so a run that
  // reports plans keeps every copy.
  const bool leave_idle_out = report_level == 0;
  std::vector<RuleCopies> ran_copies;
  std::vector<bool> kept;
  if (leave_idle_out) {
    ran_copies.reserve(infos.size());
    kept.reserve(copies);
  }
  std::size_t added = 0;
  for (RuleInfo* info : infos) {
    const CachedPlanInfo& plan = *info->cached_plan;
    if (!leave_idle_out) {
      info->query->add_to_rule_set(builder, info->last_run_at, plan);
      info->last_run_at = ts;
      continue;
    }
    const std::size_t first = kept.size();
    info->query->for_each_seminaive_copy(info->last_run_at, plan.atom_mapping, [&](auto copy) {
      const bool idle = builder.rules_out(*plan.plan, copy);
      kept.push_back(!idle);
      if (idle) return;
      builder.add_cached_rule(*plan.plan, copy);
      ++added;
    });
    ran_copies.push_back(RuleCopies{plan.plan->description.get(), first, kept.size() - first, info->last_run_at});
    // At once, as add_to_rule_set's caller does: a rule listed twice gets
    // the second listing's copies from this run's timestamp.
    info->last_run_at = ts;
  }
  // A run of no rules at all merges nothing, unlike a run of idle ones: the
  // first copy goes in then, idle as it is. (A rule without atoms has no
  // copy after its first run.)
  if (leave_idle_out && added == 0 && !kept.empty()) {
    std::size_t owner = 0;
    while (ran_copies[owner].count == 0) ++owner;
    const RuleInfo& info = *infos[owner];
    bool first = true;
    info.query->for_each_seminaive_copy(ran_copies[owner].since, info.cached_plan->atom_mapping, [&](auto copy) {
      if (!first) return;
      first = false;
      builder.add_cached_rule(*info.cached_plan->plan, copy);
    });
    kept[0] = true;
    added = 1;
  }
  const sarvik::RuleSet rule_set = std::move(builder).build();
  sarvik::report::RuleSetReport report = db_->run_rule_set(rule_set, report_level);
  if (leave_idle_out && added < kept.size()) {
    report.rule_reports = with_idle_copies(std::move(report.rule_reports), ran_copies, kept);
  }
  return report;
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
