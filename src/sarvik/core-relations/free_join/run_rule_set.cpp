// One run of a rule set: every rule is joined on the calling thread, in
// rule order, through one shared batch buffer whose leftovers run after the
// last rule, so the order in which programs run, and so the order of the
// ids they draw, is fixed by the rule set and the data alone.
#include <chrono>
#include <limits>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/action_batches.h"
#include "sarvik/core-relations/free_join/join.h"
#include "sarvik/core-relations/free_join/plan_report.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/sarvik-reports/rule_set_report.h"

namespace sarvik {

namespace run_rule_set_detail {

// A report's match count before the counts are filled in.
inline constexpr std::uint64_t kUncounted = std::numeric_limits<std::uint64_t>::max();

using Clock = std::chrono::steady_clock;

}  // namespace run_rule_set_detail

report::RuleSetReport Database::run_rule_set(const RuleSet& rules, std::uint8_t report_level) {
  using namespace run_rule_set_detail;
  report::RuleSetReport out;
  if (rules.empty()) return out;

  MatchCounter counter(rules.actions.slot_count());
  const Clock::time_point start = Clock::now();
  // The run's own stop flag, shared by every clone below.
  ExecutionState root(*this);
  {
    ExecutionState state = root.clone();
    InPlaceActionBuffer buffer(rules, counter);
    for (const auto& [id, rule] : rules.rules) {
      report::RuleReport r;
      if (report_level != 0) r.plan = to_report(rule.plan, rule.names);
      BindingInfo info = initial_binding_info(*this, rule.plan);
      const Clock::time_point rule_start = Clock::now();
      JoinState(*this, state).run_header_and_plan(rule.plan, info, buffer);
      r.search_and_apply_time = report::Duration::since(rule_start);
      r.num_matches = kUncounted;
      out.rule_reports[*rule.description].push_back(std::move(r));
    }
    ExecutionState last = root.clone();
    buffer.flush(last);
  }

  // Rules sharing a name take their counts in rule order.
  for (const auto& [id, rule] : rules.rules) {
    for (report::RuleReport& r : out.rule_reports.find(*rule.description).value()) {
      if (r.num_matches != kUncounted) continue;
      r.num_matches = counter.read(rule.action);
      break;
    }
  }
  out.search_and_apply_time = report::Duration::since(start);

  const Clock::time_point merge_start = Clock::now();
  out.changed = merge_all();
  out.merge_time = report::Duration::since(merge_start);
  return out;
}

}  // namespace sarvik
