// OrderedActionRunner: the action half of a parallel rule-set run. The
// search tasks have logged every match; the runner is fed them on the
// calling thread in the serial run's order (rule after rule, each rule's
// log depth first) and fills the same per-program batches of 128. A full
// batch of a program that only looks up, checks, stages or reads a counter
// nothing moves during the run (the timestamp) runs as a task, spawned in
// batch order, so its writes are keyed in that order. A full batch of a
// program that calls an external function other than a comparison of two
// values or a pure function of values no draw reaches, or reads a counter
// that moves, runs at once on the calling thread, so it sees the serial
// order's values. A full batch of a
// program whose only tie to that order is the fresh ids it draws is set
// aside with the key of its place; a group of
// them is counted in parallel (each batch's draws, without drawing: a
// task per batch, handed to the pool eight at a time as they are set
// aside, so the counting overlaps the feed, and a full group is run only
// once the next one is full, so the feed does not wait for the group's
// last count), a prefix sum in batch order gives each its range of ids,
// and each then runs as a task under its key, the group's tasks handed to
// the pool as one loop. A count stages the batch's
// writes and notes which staged values are the ids it drew, so the task
// only puts the batch's ids in and hands the writes on; a batch whose
// count could not follow its draws (a program that calls out) runs again,
// reading the table lookups its count kept rather than probing again; an order-free batch fed while
// some are set aside waits with them, so none runs past a failing one.
// Either way the ids, the writes and their order are those of a serial
// run. Matches fed in runs of a log stay in the log: a batch is the list
// of its stretches of the log, and its task lays them out in columns, so
// the feed copies no values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/lookup_memo.h"
#include "sarvik/core-relations/free_join/action_batches.h"
#include "sarvik/core-relations/free_join/match_counter.h"
#include "sarvik/core-relations/rule_set.h"

namespace sarvik {

// How a program's batches depend on the order they run in: not at all;
// through the fresh values their lookups-or-inserts draw alone; or as
// well by calling an external function or reading a counter that moves
// during the run.
enum class BatchOrder : std::uint8_t { kAny, kFreshValues, kSerial };

class Database;

// What moves during a run of a rule set: the counters its programs draw
// fresh values from, and, when some program calls an external function,
// any counter but a steady one (see Counters::add_steady). A counter
// nothing moves (the timestamp) reads the same in every batch: a
// detection pass's programs that stamp their rows had run serially
// whenever the rule set also called a primitive or a match collector.
struct OrderTies {
  std::vector<CounterId> drawn;
  // The steady counters the programs read.
  std::vector<CounterId> steady;
  // The external functions the programs call that are comparisons of two
  // values (see ExternalFunction::comparison), which tie a batch to no
  // order: those that may answer nothing, and those answering every call,
  // which alone may come with a fallback (never called then).
  std::vector<ExternalFunctionId> comparisons;
  std::vector<ExternalFunctionId> answering;
  // The other pure functions they call (ExternalFunction::pure), which tie
  // a batch to no order when no argument may hold a draw.
  std::vector<ExternalFunctionId> pure;
  bool calls_out = false;
};
OrderTies order_ties(const RuleSet& rules, Database& db);
BatchOrder batch_order(const ActionProgram& program, const OrderTies& ties);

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
  // `count` matches of `action` at once, their values one after the other
  // (`values` holds count times the program's used variables). The values
  // are read by the batch tasks: they must stay put until finish returns.
  // Same result as feeding them one by one.
  bool feed_rows(ActionId action, std::span<const Value> values, std::size_t count, bool binds_variables);
  // Ends the feed with a failure of the search, at the current point.
  void fail(std::exception_ptr error);
  // Runs the leftover batches with one clone in ActionId order (unless a
  // failure came first), waits for the batch tasks, and raises the first
  // failure in batch order.
  void finish();

 private:
  // A full batch: matches fed one by one in `bindings`, or matches fed in
  // runs as the stretches of the logs that hold them, laid out in columns
  // only by whoever runs the batch.
  // A batch of 128 rarely spans more than two stretches: held inline, so
  // that feeding one takes no heap block on the calling thread.
  using Stretches = absl::InlinedVector<std::span<const Value>, 2>;
  struct Batch {
    Bindings bindings;
    Stretches rows;
    Bindings take(const ActionProgram& program);
    // The same matches, leaving the batch as it was (a count's copy).
    Bindings laid_out(const ActionProgram& program) const;
  };
  // A program's batch of matches fed in runs, while it fills.
  struct PendingRows {
    Stretches rows;
    std::size_t len = 0;
  };
  // What counting a set-aside batch found: its draws, once `counted`. A
  // count that held its run keeps its state, which staged the run's writes
  // with stand-ins for the ids, and the matches that survived: the batch
  // does not run again. Any other count keeps its table lookups, which the
  // batch's run reads back.
  struct Count {
    std::vector<FreshDraw> draws;
    LookupMemo lookups;
    std::optional<ExecutionState> run;
    std::size_t survivors = 0;
    bool counted = false;
  };
  // A batch set aside until its fresh values are known. Its counting task
  // and its run's task are handed its address alone: a task whose captures
  // fit a function's inline storage takes no heap block to spawn, and the
  // blocks made on the calling thread and freed on workers were most of
  // the feed's serial time at 15 threads.
  struct SetAside {
    TaskKey key;
    // The state the batch runs in, made only when a batch runs again or in
    // turn: a count that holds its run needs none, and every clone made on
    // the calling thread was serial work of the feed. Clones of the run's
    // state are alike whenever they are made.
    std::optional<ExecutionState> state;
    Batch batch;
    const ActionProgram* program;
    ActionId action;
    std::exception_ptr* slot;
    // kFreshValues, or kAny for an order-free batch fed after one.
    BatchOrder order;
    MatchCounter* counter;
    const ExecutionState* root;
    Count count;
    // Frees what the batch holds once its run has ended.
    void release();
    // The state, made now if it was not.
    ExecutionState& run_state();
  };
  // A group whose batches run as tasks, and how many have not ended.
  struct RanGroup {
    explicit RanGroup(std::vector<SetAside> b) : batches(std::move(b)), left(batches.size()) {}
    std::vector<SetAside> batches;
    std::atomic<std::size_t> left;
  };

  // Batches set aside together, and the tasks counting them. The batches
  // are reserved to a full group up front, so they keep their addresses
  // while counted and while run, also when the group moves; a group is
  // dropped only once its counting has ended.
  struct Group {
    std::vector<SetAside> batches;
    std::unique_ptr<TaskScope> counting;
    // Batches whose counts are not handed to the pool yet, and the keys
    // drawn for those counts.
    std::vector<SetAside*> to_count;
    std::vector<TaskKey> count_keys;
  };

  bool accepting() const { return !failed_ && !root_->should_stop(); }
  void run_full(ActionId action, Batch full);
  // Starts counting the draws of the batch just set aside, with a few
  // others at once.
  void start_count(SetAside& aside);
  // Hands the group's waiting counts to the pool.
  static void spawn_counts(Group& group);
  static void count_batch(SetAside& aside);
  // Runs the batches set aside so far (see the file comment), the older
  // group first; none of a group behind one that failed.
  void run_set_aside();
  // The filling group is full: runs the one counted behind it, and moves
  // the full one there.
  void rotate_groups();
  void run_group(Group& group);
  // A group's batch, run in its task: a count that held its run puts its
  // ids in and hands its writes on; any other batch runs with the ids
  // reserved for it.
  static void keep_count(SetAside& job);
  static void run_reserved(SetAside& job);
  // Waits for the group's counting, then forgets its batches.
  static void drop_group(Group& group);
  // Frees the oldest groups whose tasks have all ended.
  void drop_ran_groups();
  // Runs them one after the other, each under its key: when a count
  // failed (its batch fails where the serial run did) or the ids would
  // overflow.
  void run_set_aside_in_turn(std::vector<SetAside>& group);
  // The next batch's failure slot.
  std::exception_ptr* next_slot();

  const RuleSet* rules_;
  MatchCounter* counter_;
  const ExecutionState* root_;
  ActionStates batches_;
  DenseIdMap<ActionId, PendingRows> pending_rows_;
  DenseIdMap<ActionId, BatchOrder> order_;
  // The group being set aside, and the full one behind it still counting.
  Group filling_;
  Group counted_;
  DenseIdMap<Variable, Value> match_;
  // The variables `match_` holds.
  std::vector<Variable> match_vars_;
  // One slot per batch run, in batch order; a deque, so slots stay put.
  std::deque<std::exception_ptr> failures_;
  // The groups whose batches run as tasks: each task reads its batch in
  // place, so a group stays until its tasks have ended.
  std::deque<RanGroup> ran_groups_;
  bool failed_ = false;
  // Declared last, so that it waits for the tasks before the members they
  // read go.
  TaskScope scope_;
};

}  // namespace sarvik
