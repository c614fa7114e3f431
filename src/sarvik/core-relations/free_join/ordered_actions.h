// OrderedActionRunner: the action half of a parallel rule-set run. The
// search tasks have logged every match; the runner is fed them on the
// calling thread in the serial run's order (rule after rule, each rule's
// log depth first) and fills the same per-program batches of 128. A full
// batch of a program that draws ids or calls an external function runs at
// once on the calling thread, so ids are drawn in the serial order; a full
// batch of a program that only looks up, reads counters, checks and stages
// runs as a task, spawned in batch order, so its writes are keyed in that
// order, with the counters it reads pinned at the values they hold when it
// is spawned. Either way the tables end up as after a serial run.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/free_join/action_batches.h"
#include "sarvik/core-relations/free_join/match_counter.h"
#include "sarvik/core-relations/rule_set.h"

namespace sarvik {

// Whether the program's results depend on the order batches run in: it
// draws fresh values or calls an external function (which may draw them).
// Reading a counter alone does not: the batch's counters are pinned.
bool runs_in_batch_order(const ActionProgram& program);

class OrderedActionRunner {
 public:
  // `root` is the run's state: its clones share its stop flag.
  OrderedActionRunner(const RuleSet& rules, MatchCounter& counter, const ExecutionState& root);
  OrderedActionRunner(const OrderedActionRunner&) = delete;
  OrderedActionRunner& operator=(const OrderedActionRunner&) = delete;

  // One match of the program `action`: the values of its used variables;
  // `binds_variables` tells whether the match bound any variable at all (a
  // rule without variables fires once per batch). False once the stop flag is set or a batch failed: nothing further is
  // fed, as a serial join stops producing matches then.
  bool feed(ActionId action, std::span<const Value> values, bool binds_variables);
  // Ends the feed with a failure of the search, at the current point.
  void fail(std::exception_ptr error);
  // Runs the leftover batches with one clone in ActionId order (unless a
  // failure came first), waits for the batch tasks, and raises the first
  // failure in batch order.
  void finish();

 private:
  bool accepting() const { return !failed_ && !root_->should_stop(); }
  void run_full(ActionId action, ActionState& batch);
  // The next batch's failure slot.
  std::shared_ptr<std::exception_ptr> next_slot();

  const RuleSet* rules_;
  MatchCounter* counter_;
  const ExecutionState* root_;
  ActionStates batches_;
  DenseIdMap<ActionId, bool> in_order_;
  // The counters each program reads, each once.
  DenseIdMap<ActionId, std::vector<CounterId>> reads_;
  DenseIdMap<Variable, Value> match_;
  // One slot per batch run, in batch order.
  std::vector<std::shared_ptr<std::exception_ptr>> failures_;
  bool failed_ = false;
  TaskScope scope_;
};

}  // namespace sarvik
