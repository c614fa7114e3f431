// One run of a rule set. Below the parallel threshold (or on one thread)
// every rule is joined on the calling thread, in rule order, through one
// shared batch buffer whose leftovers run after the last rule. Above it
// each rule's search is a task, logging its matches, and the actions then
// run over the logs in the serial order: the ids programs draw, the order
// of their writes, the counts and the reports are those of the serial run.
#include <algorithm>
#include <chrono>
#include <limits>
#include <exception>
#include <memory>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/action_batches.h"
#include "sarvik/core-relations/free_join/join.h"
#include "sarvik/core-relations/free_join/match_log.h"
#include "sarvik/core-relations/free_join/ordered_actions.h"
#include "sarvik/core-relations/free_join/plan_report.h"
#include "sarvik/core-relations/free_join/scoped_action_buffer.h"
#include "sarvik/core-relations/rule_set.h"
#include "sarvik/sarvik-reports/rule_set_report.h"

namespace sarvik {

namespace run_rule_set_detail {

using Clock = std::chrono::steady_clock;

// The rules in rule-set order.
std::vector<const CompiledRule*> rules_in_order(const RuleSet& rules) {
  std::vector<const CompiledRule*> out;
  out.reserve(rules.rules.slot_count());
  for (const auto& [id, rule] : rules.rules) out.push_back(&rule);
  return out;
}

report::RuleReport start_report(const CompiledRule& rule, std::uint8_t report_level) {
  report::RuleReport r;
  // An idle copy added without its plan (see idle_copies_keep_plans) has
  // none to show.
  if (report_level != 0 && rule.plan.stages != nullptr && rule.names != nullptr) {
    r.plan = to_report(rule.plan, *rule.names);
  }
  return r;
}

// Below this many candidate rows in all, a run's search tasks and action
// tasks cost more in hand-offs than they save: a semi-naive iteration that
// derives a few hundred rows runs serially even in a large database.
constexpr std::size_t kParallelRuleSetWork = 2048;

// Per atom of a rule, whether it shares two or more variables with the
// rule's other atoms. An atom sharing one (a nullary constructor, a
// constant's node) only hands its row or two to a larger atom, whose rows
// under them the join then walks.
std::vector<bool> joining_atoms(const AtomMap& atoms) {
  // A rule has a handful of atoms and variables: a list beats a map.
  std::vector<std::pair<Variable, std::size_t>> uses;
  auto uses_of = [&](Variable v) -> std::size_t& {
    for (auto& [w, n] : uses) {
      if (w == v) return n;
    }
    return uses.emplace_back(v, 0).second;
  };
  for (const auto& [id, atom] : atoms) {
    for (const auto& [v, col] : atom.var_to_column) ++uses_of(v);
  }
  std::vector<bool> joining(atoms.slot_count(), false);
  for (const auto& [id, atom] : atoms) {
    std::size_t shared = 0;
    for (const auto& [v, col] : atom.var_to_column) shared += uses_of(v) >= 2 ? 1 : 0;
    joining[id.index()] = shared >= 2;
  }
  return joining;
}

// The run's candidate rows: per rule, the fewest rows any of its atoms
// starts from (its initial subsets, else its table), summed; for a rule
// with an atom that joins two variables or more, the fewest of such an
// atom. The copies of a sum rule over ten thousand new sums had counted
// the one row of the addition's operator node, and the iteration ran on
// one thread at half the speed. A query whose matches a scheduler gathers
// is counted so too: the rewrite step of a model's algebra, whose operator
// nodes are a row each, had run on one thread, though its search is a few
// rules over thousands of terms each, which the parallel search cuts into
// chunks over the workers.
std::size_t candidate_rows(const Database& db, const std::vector<const CompiledRule*>& rules) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t total = 0;
  for (const CompiledRule* rule : rules) {
    // An empty subset leaves the rule no rows (most copies of a run).
    if (cannot_match(rule->plan)) continue;
    const std::vector<bool> joining = joining_atoms(*rule->plan.atoms);
    std::size_t least = kNone;
    std::size_t least_joining = kNone;
    for (const auto& [id, atom] : *rule->plan.atoms) {
      std::size_t rows = db.get_table(atom.table)->len();
      for (const InitialSubset& initial : rule->plan.initial_subsets) {
        if (initial.atom == id) rows = std::min(rows, initial.subset.size());
      }
      least = std::min(least, rows);
      if (joining[id.index()]) least_joining = std::min(least_joining, rows);
    }
    if (least_joining != kNone) least = least_joining;
    // A rule without atoms fires once.
    total += least == kNone ? 1 : least;
  }
  return total;
}

// One report per rule, in rule order.
std::vector<report::RuleReport> run_serially(Database& db, const std::vector<const CompiledRule*>& rules,
                                             const RuleSet& set, std::uint8_t report_level, MatchCounter& counter,
                                             const ExecutionState& root) {
  std::vector<report::RuleReport> reports;
  reports.reserve(rules.size());
  // Before the buffer: a plan deferred to it holds the caches' address.
  SharedNodeCaches shared;
  ExecutionState state = root.clone();
  InPlaceActionBuffer buffer(set, counter);
  for (const CompiledRule* rule : rules) {
    report::RuleReport r = start_report(*rule, report_level);
    if (cannot_match(rule->plan)) {
      reports.push_back(std::move(r));
      continue;
    }
    BindingInfo info = initial_binding_info(db, rule->plan);
    const Clock::time_point rule_start = Clock::now();
    JoinState(db, state).run_header_and_plan(rule->plan, info, buffer, &shared);
    r.search_and_apply_time = report::Duration::since(rule_start);
    // A deep plan ran on a thread of its own; its batches' writes flush
    // here, in batch order, under this thread's keys.
    buffer.drop_deferred();
    reports.push_back(std::move(r));
  }
  ExecutionState last = root.clone();
  buffer.flush(last);
  return reports;
}

// Every rule's search as a task with its own log and report slot; then
// the logs, rule after rule, feed the actions.
std::vector<report::RuleReport> run_in_parallel(Database& db, const std::vector<const CompiledRule*>& rules,
                                                const RuleSet& set, std::uint8_t report_level, MatchCounter& counter,
                                                const ExecutionState& root) {
  std::vector<report::RuleReport> reports;
  reports.reserve(rules.size());
  // A rule that cannot match logs nothing, so it gets no log (and an idle
  // copy has no program to size one by).
  std::vector<std::unique_ptr<MatchLog>> logs(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const CompiledRule& rule = *rules[i];
    reports.push_back(start_report(rule, report_level));
    if (cannot_match(rule.plan)) continue;
    const ActionProgram* program = set.actions.get(rule.action);
    if (program == nullptr) throw corvane::InternalError("action must exist");
    logs[i] = std::make_unique<MatchLog>(program->used.size());
  }
  SharedNodeCaches shared;
  {
    TaskScope scope;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const CompiledRule& rule = *rules[i];
      if (logs[i] == nullptr) continue;
      MatchLog& log = *logs[i];
      report::RuleReport& slot = reports[i];
      scope.spawn([&db, &rule, &log, &slot, &scope, &set, &root, &shared] {
        try {
          ExecutionState state = root.clone();
          BindingInfo info = initial_binding_info(db, rule.plan);
          ScopedActionBuffer buffer(scope, set, log);
          const Clock::time_point rule_start = Clock::now();
          JoinState(db, state).run_header_and_plan(rule.plan, info, buffer, &shared);
          slot.search_and_apply_time = report::Duration::since(rule_start);
        } catch (...) {
          log.fail(std::current_exception());
        }
      });
    }
    scope.wait();
  }
  OrderedActionRunner runner(set, counter, root);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (logs[i] == nullptr) continue;
    bool fed = true;
    // Every stage binds a variable, and a plan without stages binds none.
    const bool binds_variables = !rules[i]->plan.stages->empty();
    std::exception_ptr error = logs[i]->read_runs([&](std::span<const Value> values, std::size_t count) {
      fed = runner.feed_rows(rules[i]->action, values, count, binds_variables);
      return fed;
    });
    if (error) runner.fail(error);
    if (error || !fed) break;
  }
  // The batch tasks read their matches in the logs, which go only after
  // them (the runner goes first, also on the way out of a failure).
  runner.finish();
  return reports;
}

}  // namespace run_rule_set_detail

report::RuleSetReport Database::run_rule_set(const RuleSet& rules, std::uint8_t report_level) {
  using namespace run_rule_set_detail;
  report::RuleSetReport out;
  if (rules.empty()) return out;

  MatchCounter counter(rules.actions.slot_count());
  const Clock::time_point start = Clock::now();
  // The run's own stop flag, shared by every clone below.
  const ExecutionState root(*this);
  const std::vector<const CompiledRule*> order = rules_in_order(rules);
  const bool parallel = parallel_mode() && candidate_rows(*this, order) > kParallelRuleSetWork;
  std::vector<report::RuleReport> reports = parallel
                                                ? run_in_parallel(*this, order, rules, report_level, counter, root)
                                                : run_serially(*this, order, rules, report_level, counter, root);
  // Each rule's report holds its own count; rules sharing a name share an
  // entry, in rule order.
  // The copies of one rule come one after another and share its name, so
  // the entry is looked up once per rule rather than per copy.
  // Room for every name at once: the map rehashes its names, whole rule
  // texts, each time it grows. Rules of one name nearly always come
  // together, so the runs of names bound how many there are.
  std::size_t names = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || order[i]->description.get() != order[i - 1]->description.get()) ++names;
  }
  out.rule_reports.reserve(names);
  std::vector<report::RuleReport>* entry = nullptr;
  const std::string* entry_name = nullptr;
  for (std::size_t i = 0; i < order.size(); ++i) {
    reports[i].num_matches = order[i]->action == kNoAction ? 0 : counter.read(order[i]->action);
    if (entry == nullptr || order[i]->description.get() != entry_name) {
      entry_name = order[i]->description.get();
      entry = &out.rule_reports[*entry_name];
      // Room for this run of copies at once, rather than regrowing the
      // entry copy by copy; growth stays geometric when rules of one name
      // come apart.
      std::size_t copies = 1;
      while (i + copies < order.size() && order[i + copies]->description.get() == entry_name) ++copies;
      if (entry->capacity() < entry->size() + copies) {
        entry->reserve(std::max(entry->size() + copies, 2 * entry->capacity()));
      }
    }
    entry->push_back(std::move(reports[i]));
  }
  out.search_and_apply_time = report::Duration::since(start);

  const Clock::time_point merge_start = Clock::now();
  out.changed = merge_all();
  out.merge_time = report::Duration::since(merge_start);
  return out;
}

}  // namespace sarvik
