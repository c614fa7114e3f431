// Action batches: a rule's matches wait, per action program, until 128 of
// them can run through the program at once. `InPlaceActionBuffer` is the
// serial run's buffer: it runs full batches and continues handed-on frames
// on the calling thread, and counts each program's surviving matches.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/free_join/action_buffer.h"
#include "sarvik/core-relations/free_join/match_counter.h"
#include "sarvik/core-relations/rule_set.h"

namespace sarvik {

// The pending batch of one action program.
struct ActionState {
  Bindings bindings = Bindings(Bindings::kMaxBatchSize);
  // Every match counted in the batch, the dropped ones among them.
  std::size_t len = 0;
  std::size_t dropped = 0;
};

using ActionStates = DenseIdMap<ActionId, ActionState>;

// Runs every non-empty batch with `state`, in ActionId order, adds the
// survivors to the counter and empties the batch for reuse. A batch of
// dropped matches only is emptied without a run: its program would have
// rejected them all before it did anything.
void flush_action_states(ExecutionState& state, ActionStates& batches, const RuleSet& rules, MatchCounter& counter);

class InPlaceActionBuffer final : public ActionBuffer {
 public:
  InPlaceActionBuffer(const RuleSet& rules, MatchCounter& counter)
      : rules_(&rules), counter_(&counter), owner_(std::this_thread::get_id()) {}
  // A copy's last batch would be the original's.
  InPlaceActionBuffer(const InPlaceActionBuffer&) = delete;
  InPlaceActionBuffer& operator=(const InPlaceActionBuffer&) = delete;

  void push_bindings(ActionId action, const DenseIdMap<Variable, Value>& bindings, ExecutionState& state) override;
  bool takes_dropped_matches() const override { return true; }
  void push_dropped(ActionId action, ExecutionState& state) override;
  void recur(Continuation& cont) override { cont.drain_in_place(*this); }
  bool recurs_in_place() const override { return true; }
  std::size_t morsel_size(std::size_t, std::size_t) const override { return 256; }
  // The leftover batches, run with `state`.
  void flush(ExecutionState& state) { flush_action_states(state, batches_, *rules_, *counter_); }
  // Drops, in the order they ran, the batch clones kept because their
  // batches ran off the buffer's thread (a deep plan's join runs on a
  // thread of its own). Their writes then flush under keys of the
  // buffer's thread, in batch order among its other writes, rather than
  // under the other thread's keys, which restart at zero.
  void drop_deferred();

 private:
  // The batch of `action`, made the last one.
  ActionState& batch_of(ActionId action);
  // Runs a batch that has just filled, on a clone of `state`.
  void run_full(ActionId action, ActionState& batch, ExecutionState& state);

  const RuleSet* rules_;
  MatchCounter* counter_;
  ActionStates batches_;
  // The program and batch of the last match's action: a plan's matches
  // come one action after another, and finding both again per match had
  // cost a third of a push. Only batch_of adds to batches_, and only
  // when it looks up another action, so the batch does not move while it
  // is the last.
  ActionId last_action_{0};
  const ActionProgram* last_program_ = nullptr;
  ActionState* last_batch_ = nullptr;
  std::thread::id owner_;
  std::vector<ExecutionState> deferred_;
};

}  // namespace sarvik
