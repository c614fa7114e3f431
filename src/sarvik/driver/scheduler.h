// Schedulers: pluggable policies that decide, rule by rule and step by
// step, which collected matches a scheduled run applies now and which
// wait. The e-graph owns one SchedulerRecord per registered scheduler;
// each rule run under it gets its match buffer (filled by the rule's
// match collector from worker threads), its decided table and its two
// bridge rules the first time it runs.
#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/front_end/core.h"
#include "sarvik/numeric-id/numeric_id.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-reports/rule_set_report.h"

namespace sarvik {

// Dense from 0 in registration order, never reused.
SARVIK_ID_TYPE(SchedulerId);

// The matches of one rule offered to a scheduler: tuples of `vars.size()`
// values one after another. The scheduler marks what to apply now.
//
// The collector appends in whatever order the workers run, so each step's
// new tuples are put in order (by their values, column after column)
// before a scheduler reads one, which fixes what it sees for any thread
// count. That order is made on first need: the back-off scheduler reads
// only the count, and the tuples of a banned rule, often most of a step's,
// wait in the buffer unread and are dropped unread when the run ends.
// `unsorted` lists the first tuple of each run of tuples still to be put
// in order, ascending; each run ends where the next begins.
class Matches {
 public:
  // Faults when the values are not whole tuples or there are no variables.
  Matches(std::vector<Value> matches, std::vector<ResolvedVar> vars, std::vector<std::size_t> unsorted = {});

  std::size_t tuple_len() const { return vars_.size(); }
  // The number of tuples.
  std::size_t match_size() const { return matches_.size() / vars_.size(); }
  // Puts the runs still unsorted in order first.
  std::span<const Value> tuple(std::size_t index) const;
  const std::vector<ResolvedVar>& vars() const { return vars_; }
  const std::vector<std::size_t>& chosen() const { return chosen_; }
  bool all_chosen() const { return all_chosen_; }

  void choose_all() { all_chosen_ = true; }
  // Faults (InternalError) on an index not below match_size().
  void choose(std::size_t index);

  struct Split {
    // The tuples to apply, in the order chosen (repeats kept).
    std::vector<Value> chosen;
    // What stays buffered: with choose_all nothing; otherwise each chosen
    // tuple, highest index first, replaced by the current last tuple.
    std::vector<Value> remaining;
    // The runs of `remaining` still unsorted: only when nothing was chosen.
    std::vector<std::size_t> unsorted;
  };
  Split split() &&;

 private:
  // Sorts each run still unsorted on its own.
  void put_in_order() const;

  mutable std::vector<Value> matches_;
  std::vector<ResolvedVar> vars_;
  mutable std::vector<std::size_t> unsorted_;
  std::vector<std::size_t> chosen_;
  bool all_chosen_ = false;
};

// Sorts the whole tuples of `len` values of `values` from tuple `from` to
// tuple `to` by their values in column order. Equal tuples are the same
// values, so the sort need not be stable.
void sort_tuples(std::vector<Value>& values, std::size_t len, std::size_t from, std::size_t to);

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual std::unique_ptr<Scheduler> clone() const = 0;
  // Whether the run may count as finished when no rule changed anything.
  virtual bool can_stop(const std::vector<std::string>& rules, const std::string& ruleset) = 0;
  // Marks what to apply now; returns whether the rule's query should run
  // again in the next step to collect new matches.
  virtual bool filter_matches(const std::string& rule, const std::string& ruleset, Matches& matches) = 0;
};

// A rule's collected values, shared between its match collector (which
// appends from worker threads) and the driver (which empties and refills
// it between runs, when no rule runs).
struct MatchBuffer {
  std::mutex mutex;
  std::vector<Value> values;
  // The runs of `values` not yet put in order, as Matches keeps them.
  std::vector<std::size_t> unsorted;
};

// The external function a scheduled rule's query calls with each match's
// tuple: it appends the tuple whole and returns the unit value. A copy
// (as the database's snapshot makes) gets its own buffer with the same
// values.
class MatchCollector final : public ExternalFunction {
 public:
  explicit MatchCollector(std::shared_ptr<MatchBuffer> buffer) : buffer_(std::move(buffer)) {}
  std::unique_ptr<ExternalFunction> clone() const override;
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) override;
  // A batch's tuples appended under one lock, as invoke would append them
  // one by one.
  std::optional<Value> invoke_rows(ExecutionState& state, std::span<const Value> rows, std::size_t arity) override;
  bool takes_rows() const override { return true; }
  const std::shared_ptr<MatchBuffer>& buffer() const { return buffer_; }

 private:
  std::shared_ptr<MatchBuffer> buffer_;
};

struct SchedulerRuleInfo {
  // The tuple's variables, in tuple order.
  std::vector<ResolvedVar> free_vars;
  std::shared_ptr<MatchBuffer> buffer;
  ExternalFunctionId collector;
  sarvik_bridge::FunctionId decided_table;
  RuleId query_rule;
  RuleId action_rule;
  bool should_seek = true;
  // The rule-set rule this was built for. Rules of one name in two rule
  // sets get one record each (the second under a key naming its id).
  RuleId source;
  // The record key of an earlier rule of the same step whose query is this
  // one's with its variables renamed and whose tuple is this one's in the
  // same order: a step where both seek from the same timestamp runs that
  // query once and hands its new tuples to both.
  std::optional<std::string> same_query_as;
};

// A scheduler's rules by record key, in the order they first ran. Keys are
// whole rule texts, hashed as report names are.
using SchedulerRuleMap = tsl::ordered_map<std::string, SchedulerRuleInfo, report::NameHash>;

// The buffer of the rule's collector in `db`: in a copy of a database,
// the copy's own. Faults when `db` has no collector under the rule's id.
std::shared_ptr<MatchBuffer> collector_buffer(Database& db, const SchedulerRuleInfo& info, const std::string& name);

class SchedulerRecord {
 public:
  explicit SchedulerRecord(std::unique_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

  // The copy for a saved state: the scheduler cloned, each rule's buffer
  // taken from its collector in `db`, the database copy the saved state
  // owns, so the two states never share a buffer.
  SchedulerRecord copy_for(Database& db) const;

  Scheduler& scheduler() { return *scheduler_; }
  SchedulerRuleMap& rules() { return rules_; }
  const SchedulerRuleMap& rules() const { return rules_; }

 private:
  std::unique_ptr<Scheduler> scheduler_;
  // Filled at each rule's first step under this scheduler.
  SchedulerRuleMap rules_;
};

// The variables a scheduled rule's actions read of its query, in the order
// the backward walk over the actions first meets them: a let adds its
// call's variable arguments (or its term) and then drops the variable it
// binds; a set, a change and a union add their variable arguments.
// Literals and globals do not count. Actions that read no query variable
// get one marker variable of `unit` (named from `names`), which the query
// binds to the unit value, so every match still fills a tuple of one.
std::vector<ResolvedVar> scheduled_tuple_vars(const std::vector<CoreAction>& actions, const SortPtr& unit,
                                              SymbolGen& names);

}  // namespace sarvik
