// Scheduled steps: one iteration of a rule set under a registered
// scheduler. Each rule runs as two bridge rules: a query rule that only
// hands its matches' tuples to the rule's match collector, and an action
// rule that fires the rule's actions on the tuples the scheduler chose,
// which the driver stages in between in the rule's decided table. Those
// two rules can be prepared ahead of any scheduler, for saved states that
// many runs restore.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/sarvik-bridge/base_value_constant.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

constexpr std::size_t kNoLeader = std::numeric_limits<std::size_t>::max();

bool same_sort(const ResolvedVar& a, const ResolvedVar& b) {
  return a.sort == b.sort || (a.sort && b.sort && a.sort->name() == b.sort->name());
}

// Whether the query rules of `a` and `b` find the same tuples in every
// state: their atoms alike pair by pair under one renaming of variables,
// and their tuples the same variables under it, in the same order (or
// both the marker of a rule whose actions read nothing of its query).
// The query rule is made from the atoms and the tuple alone, so two such
// rules have the same atoms in the same order and the same semi-naive
// copies.
bool same_query(const CanonicalCoreRule& a, const std::vector<ResolvedVar>& a_tuple, const CanonicalCoreRule& b,
                const std::vector<ResolvedVar>& b_tuple) {
  if (a.body.atoms.size() != b.body.atoms.size() || a_tuple.size() != b_tuple.size()) return false;
  for (std::size_t i = 0; i < a.body.atoms.size(); ++i) {
    if (a.body.atoms[i].args.size() != b.body.atoms[i].args.size()) return false;
  }
  std::unordered_map<std::string, const std::string*> forward;
  std::unordered_map<std::string, const std::string*> backward;
  auto bind = [&](const ResolvedVar& x, const ResolvedVar& y) {
    if (!same_sort(x, y)) return false;
    const auto f = forward.emplace(x.name, &y.name).first;
    const auto g = backward.emplace(y.name, &x.name).first;
    return *f->second == y.name && *g->second == x.name;
  };
  for (std::size_t i = 0; i < a.body.atoms.size(); ++i) {
    const CanonicalAtom& x = a.body.atoms[i];
    const CanonicalAtom& y = b.body.atoms[i];
    if (!(x.head == y.head)) return false;
    for (std::size_t k = 0; k < x.args.size(); ++k) {
      const AtomTerm& s = x.args[k];
      const AtomTerm& t = y.args[k];
      if (s.kind() != t.kind()) return false;
      if (s.kind() == AtomTerm::Kind::Var) {
        if (!bind(s.variable(), t.variable())) return false;
      } else if (!(s == t)) {
        return false;
      }
    }
  }
  for (std::size_t k = 0; k < a_tuple.size(); ++k) {
    const bool a_queried = forward.contains(a_tuple[k].name);
    const bool b_queried = backward.contains(b_tuple[k].name);
    if (a_queried != b_queried) return false;
    if (a_queried) {
      if (!bind(a_tuple[k], b_tuple[k])) return false;
      continue;
    }
    // Only a marker is no query variable.
    if (a_tuple.size() != 1 || !same_sort(a_tuple[k], b_tuple[k])) return false;
  }
  return true;
}

// The buffer's tuples and their runs still unsorted, leaving it empty.
std::pair<std::vector<Value>, std::vector<std::size_t>> take_values(MatchBuffer& buffer) {
  std::lock_guard lock(buffer.mutex);
  return {std::exchange(buffer.values, {}), std::exchange(buffer.unsorted, {})};
}

}  // namespace

SchedulerRuleInfo EGraph::build_scheduler_rule_info(const std::string& name, const CanonicalCoreRule& rule) {
  const SortPtr unit = type_info_.get_sort_by_name("Unit");
  if (!unit) throw corvane::InternalError("the built-in sort Unit is not registered");
  const sarvik_bridge::ColumnTy unit_ty = column_ty_of(*unit, backend_);

  SchedulerRuleInfo info;
  info.free_vars = scheduled_tuple_vars(rule.head, unit, parser_.symbol_gen());
  // The marker of a rule whose actions read nothing of its query: it is
  // no query variable, so the query passes the unit value in its place.
  const bool marker = info.free_vars.size() == 1 && info.free_vars.front().sort == unit &&
                      std::none_of(rule.body.atoms.begin(), rule.body.atoms.end(), [&](const CanonicalAtom& atom) {
                        return std::any_of(atom.args.begin(), atom.args.end(), [&](const AtomTerm& t) {
                          return t.kind() == AtomTerm::Kind::Var && t.variable() == info.free_vars.front();
                        });
                      });
  info.buffer = std::make_shared<MatchBuffer>();
  info.collector = backend_.register_external_func(std::make_unique<MatchCollector>(info.buffer));

  sarvik_bridge::FunctionConfig config;
  for (const ResolvedVar& v : info.free_vars) config.schema.push_back(column_ty_of(*v.sort, backend_));
  config.schema.push_back(unit_ty);
  config.name = "backend";
  config.default_val = sarvik_bridge::FunctionDefault::fail();
  config.merge = sarvik_bridge::MergeFn::old();
  // The tuples a scheduler keeps from one step to a later one may name
  // terms united with others since they were found.
  config.rows_from_kept_values = true;
  info.decided_table = backend_.add_table(std::move(config));
  const sarvik_bridge::QueryEntry unit_value = sarvik_bridge::base_value_constant(backend_, std::monostate{});

  {
    sarvik_bridge::RuleBuilder builder = backend_.new_rule(name, true);
    builder.query().any_match_order = true;
    RuleTranslator translator(builder, backend_, functions_, type_info_);
    // The rule's query translated when the rule was added, so a failure
    // here is a fault of this code, not of the program.
    auto queried = translator.add_query(rule.body.atoms, true);
    if (!queried.ok()) {
      throw corvane::InternalError("the query of scheduled rule " + name +
                                   " failed to translate: " + queried.error().to_string());
    }
    std::vector<sarvik_bridge::QueryEntry> args;
    for (const ResolvedVar& v : info.free_vars) {
      args.push_back(marker ? unit_value : translator.entry(AtomTerm::var(rule.span, v)));
    }
    builder.call_external_func(info.collector, args, unit_ty,
                               [] { return std::string("the match collector returned no value"); });
    info.query_rule = std::move(builder).build();
  }
  {
    sarvik_bridge::RuleBuilder builder = backend_.new_rule(name, false);
    RuleTranslator translator(builder, backend_, functions_, type_info_);
    std::vector<sarvik_bridge::QueryEntry> keys;
    for (const ResolvedVar& v : info.free_vars) keys.push_back(translator.entry(AtomTerm::var(rule.span, v)));
    std::vector<sarvik_bridge::QueryEntry> row = keys;
    row.push_back(unit_value);
    if (!builder.query_table(info.decided_table, row, std::nullopt).ok()) {
      throw corvane::InternalError("the decided table of scheduled rule " + name + " refused its tuple");
    }
    auto translated = translator.add_actions(rule.head);
    if (!translated.ok()) {
      throw corvane::InternalError("the actions of scheduled rule " + name +
                                   " failed to translate: " + translated.error().to_string());
    }
    builder.remove(info.decided_table, keys);
    info.action_rule = std::move(builder).build();
  }
  return info;
}

EngineResult<corvane::Unit> EGraph::prepare_scheduled_rules(const std::string& ruleset) {
  std::vector<CollectedRule> collected;
  CORVANE_TRY(collect_rules(ruleset, rulesets_, collected, Span::code()));
  for (const CollectedRule& rule : collected) {
    if (prepared_scheduled_.contains(rule.rule->id.index())) continue;
    prepared_scheduled_.emplace(rule.rule->id.index(),
                                PreparedScheduledRule{rule.name, build_scheduler_rule_info(rule.name, rule.rule->rule), false});
  }
  return corvane::Unit{};
}

std::optional<SchedulerRuleInfo> EGraph::take_prepared_scheduled_rule(const CollectedRule& rule) {
  const auto found = prepared_scheduled_.find(rule.rule->id.index());
  if (found == prepared_scheduled_.end() || found->second.taken || found->second.name != rule.name) return std::nullopt;
  found->second.taken = true;
  return found->second.info;
}

EngineResult<report::RunReport> EGraph::step_rules_with_scheduler(SchedulerId scheduler, const std::string& ruleset,
                                                                  const Span& span) {
  if (scheduler.index() >= schedulers_.size() || !schedulers_[scheduler.index()]) {
    throw corvane::InternalError("no scheduler with id " + std::to_string(scheduler.index()));
  }
  std::vector<CollectedRule> collected;
  CORVANE_TRY(collect_rules(ruleset, rulesets_, collected, span));

  SchedulerRecord& record = *schedulers_[scheduler.index()];
  // Each rule's key, which is its name (a whole rule text, not copied for
  // every step) unless another rule set's rule holds that name already;
  // the renamed keys stay where they are while more are added.
  std::vector<const std::string*> keys;
  keys.reserve(collected.size());
  std::list<std::string> renamed;
  // Each rule's entry, found as its key is: rule names are whole rule
  // texts, and a step of a hundred rules hashed each three times. Entries
  // added by this step are reached by their place in the record's order
  // (the record only grows), so the search for rules with the same query
  // hashes no name, where finding each earlier rule by its key cost a
  // first step of a hundred rules five thousand lookups.
  std::vector<SchedulerRuleInfo*> infos(collected.size(), nullptr);
  std::vector<std::size_t> place(collected.size(), 0);
  bool inserted = false;
  // The rules this step adds to the record, for the search of rules with
  // the same query.
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < collected.size(); ++i) {
    const CollectedRule& rule = collected[i];
    // The key is the rule's name, unless a rule of that name in another
    // rule set holds it already.
    auto found = record.rules().find(rule.name);
    if (found != record.rules().end() && found->second.source != rule.rule->id) {
      renamed.push_back(rule.name + "@" + std::to_string(rule.rule->id.index()));
      keys.push_back(&renamed.back());
      found = record.rules().find(renamed.back());
    } else {
      keys.push_back(&rule.name);
    }
    if (found != record.rules().end()) {
      infos[i] = &found.value();
      place[i] = static_cast<std::size_t>(found - record.rules().begin());
      continue;
    }
    std::optional<SchedulerRuleInfo> prepared = take_prepared_scheduled_rule(rule);
    SchedulerRuleInfo info = prepared ? std::move(*prepared) : build_scheduler_rule_info(rule.name, rule.rule->rule);
    info.source = rule.rule->id;
    for (const std::size_t j : added) {
      const SchedulerRuleInfo& earlier = record.rules().nth(place[j])->second;
      if (earlier.same_query_as || earlier.query_rule == info.query_rule) continue;
      if (same_query(collected[j].rule->rule, earlier.free_vars, rule.rule->rule, info.free_vars)) {
        info.same_query_as = *keys[j];
        break;
      }
    }
    added.push_back(i);
    place[i] = record.rules().size();
    record.rules().insert({*keys.back(), std::move(info)});
    inserted = true;
  }
  // An insert may move the entries found before it; nothing is added to
  // the record below, so entries found after the last insert stay put.
  if (inserted) {
    for (std::size_t i = 0; i < collected.size(); ++i) infos[i] = &record.rules().nth(place[i]).value();
  }
  auto info_of = [&](std::size_t i) -> SchedulerRuleInfo& { return *infos[i]; };
  auto bridge_rule = [&](RuleId id) -> sarvik_bridge::RuleInfo& {
    std::shared_ptr<sarvik_bridge::RuleInfo>* slot = backend_.rules().get(id);
    if (slot == nullptr || *slot == nullptr) throw corvane::InternalError("a scheduled rule's query rule is missing");
    return **slot;
  };

  // What each seeking rule's buffer held before its query ran: the
  // retained tuples stay first, in their order.
  std::vector<std::size_t> retained(collected.size(), 0);
  std::vector<std::size_t> seeking;
  for (std::size_t i = 0; i < collected.size(); ++i) {
    SchedulerRuleInfo& info = info_of(i);
    if (!info.should_seek) continue;
    std::lock_guard lock(info.buffer->mutex);
    retained[i] = info.buffer->values.size() / info.free_vars.size();
    seeking.push_back(i);
  }
  // A seeking rule whose query is an earlier seeking rule's, last run at
  // the same timestamp, takes that rule's new tuples instead of running
  // the same join again (a rewrite and its reverse in a rule set of both
  // directions are two such rules). Each keeps its own report entries,
  // copied from its leader's, so a rule's name must be its own in the
  // step. Printed plans would show the leader's variable names, so reports
  // with plans run every query.
  std::vector<std::size_t> leader_of(collected.size(), kNoLeader);
  bool shared = false;
  if (backend_.report_level() == 0) {
    auto named_once = [&](std::size_t i) {
      return std::count_if(seeking.begin(), seeking.end(),
                           [&](std::size_t j) { return collected[j].name == collected[i].name; }) == 1;
    };
    for (std::size_t n = 0; n < seeking.size(); ++n) {
      const std::size_t i = seeking[n];
      const SchedulerRuleInfo& info = info_of(i);
      if (!info.same_query_as) continue;
      for (std::size_t m = 0; m < n; ++m) {
        const std::size_t l = seeking[m];
        if (*keys[l] != *info.same_query_as) continue;
        const SchedulerRuleInfo& leader = info_of(l);
        if (leader_of[l] == kNoLeader && leader.query_rule != info.query_rule &&
            bridge_rule(leader.query_rule).last_run_at == bridge_rule(info.query_rule).last_run_at &&
            named_once(i) && named_once(l)) {
          leader_of[i] = l;
          shared = true;
        }
        break;
      }
    }
  }
  std::vector<RuleId> queries;
  queries.reserve(seeking.size());
  for (const std::size_t i : seeking) {
    if (leader_of[i] == kNoLeader) queries.push_back(info_of(i).query_rule);
  }
  const sarvik_bridge::Timestamp query_ts = backend_.current_timestamp();
  auto queried = backend_.run_rules(queries);
  if (!queried.ok()) return corvane::err(Error(Error::BackendError{queried.error().display()}));
  if (shared) {
    report::RuleSetReport& ran = queried.value().rule_set_report;
    report::NamedMap<std::vector<report::RuleReport>> entries;
    for (const std::size_t i : seeking) {
      const std::string& name = collected[i].name;
      if (entries.contains(name)) continue;
      const std::size_t l = leader_of[i];
      if (l == kNoLeader) {
        auto found = ran.rule_reports.find(name);
        if (found == ran.rule_reports.end()) throw corvane::InternalError("scheduled rule " + name + " has no report");
        entries.insert({name, std::move(found.value())});
        continue;
      }
      std::vector<report::RuleReport> copied = entries.at(collected[l].name);
      entries.insert({name, std::move(copied)});
      // The leader's tuples from this step, as this rule's query would
      // have collected them; the run is put in order before it is read.
      const SchedulerRuleInfo& leader = info_of(l);
      SchedulerRuleInfo& info = info_of(i);
      std::vector<Value> found;
      {
        std::lock_guard lock(leader.buffer->mutex);
        const auto from = leader.buffer->values.begin() +
                          static_cast<std::ptrdiff_t>(retained[l] * leader.free_vars.size());
        found.assign(from, leader.buffer->values.end());
      }
      {
        std::lock_guard lock(info.buffer->mutex);
        info.buffer->values.insert(info.buffer->values.end(), found.begin(), found.end());
      }
      bridge_rule(info.query_rule).last_run_at = query_ts;
    }
    ran.rule_reports = std::move(entries);
  }

  {
    ExecutionState state(backend_.database());
    std::vector<bool> sorted(collected.size(), false);
    for (std::size_t i = 0; i < collected.size(); ++i) {
      SchedulerRuleInfo& info = info_of(i);
      auto [values, unsorted] = take_values(*info.buffer);
      // The tuples this step's query added are one run to put in order (the
      // retained ones stay first, in their order); a rule listed twice
      // gets its run once, before its first filtering.
      if (info.should_seek && !sorted[i]) {
        if (values.size() / info.free_vars.size() > retained[i] + 1) unsorted.push_back(retained[i]);
        for (std::size_t j = i; j < collected.size(); ++j) {
          if (*keys[j] == *keys[i]) sorted[j] = true;
        }
      }
      Matches matches(std::move(values), info.free_vars, std::move(unsorted));
      info.should_seek = record.scheduler().filter_matches(collected[i].name, ruleset, matches);
      Matches::Split split = std::move(matches).split();
      sarvik_bridge::TableAction decided(backend_, info.decided_table);
      const std::size_t len = info.free_vars.size();
      const Value unit_value = sarvik_bridge::base_value_constant(backend_, std::monostate{}).val;
      std::vector<Value> row(len + 1, unit_value);
      for (std::size_t at = 0; at < split.chosen.size(); at += len) {
        std::copy_n(split.chosen.begin() + static_cast<std::ptrdiff_t>(at), len, row.begin());
        decided.insert(state, row);
      }
      std::lock_guard lock(info.buffer->mutex);
      info.buffer->values = std::move(split.remaining);
      info.buffer->unsorted = std::move(split.unsorted);
    }
  }
  backend_.flush_updates();

  std::vector<RuleId> actions;
  actions.reserve(collected.size());
  for (std::size_t i = 0; i < collected.size(); ++i) actions.push_back(info_of(i).action_rule);
  auto acted = backend_.run_rules(actions);
  if (!acted.ok()) return corvane::err(Error(Error::BackendError{acted.error().display()}));

  report::RunReport query_report = report::RunReport::singleton(ruleset, std::move(queried).value());
  query_report.num_matches_per_rule.clear();
  query_report.updated = false;
  report::RunReport action_report = report::RunReport::singleton(ruleset, std::move(acted).value());
  if (!action_report.updated) {
    std::vector<std::string> names;
    names.reserve(collected.size());
    for (const CollectedRule& rule : collected) names.push_back(rule.name);
    action_report.updated = !record.scheduler().can_stop(names, ruleset);
  }
  query_report.union_with(std::move(action_report));
  return query_report;
}

}  // namespace sarvik
