/*
 * Gathers matches into one batch per action and runs a batch through its program once it is full
 * or flushed. A push finds the batch, counts the match and, at Bindings::kMaxBatchSize, hands it
 * to run_full, which works on a clone of the caller's state; a flush runs the leftovers on the
 * given state itself. Both end in run_batch, which adds the survivors to the counter.
 */
#include "sarvik/core-relations/free_join/action_batches.h"

#include "sarvik/core-relations/action/execution_state.h"
#include "support/internal_error.h"

namespace sarvik {

namespace action_batches_detail {

const ActionProgram& program_of(const RuleSet& rules, ActionId action) {
  const ActionProgram* program = rules.actions.get(action);
  if (program == nullptr) throw corvane::InternalError("action must exist");
  return *program;
}

// Runs the batch through its program and empties it, keeping its vector.
// Dropped matches only make no run: the program's first check would have
// rejected each.
void run_batch(ExecutionState& state, ActionState& batch, const ActionProgram& program, ActionId action,
               MatchCounter& counter) {
  // Read before the counts are reset: with len 128 and dropped 28 the 100 stored matches run, with
  // both at 128 none do.
  const bool runs = batch.len > batch.dropped;
  batch.len = 0;
  batch.dropped = 0;
  const std::size_t survivors = runs ? state.run_instrs(*program.instrs, batch.bindings) : 0;
  batch.bindings.clear();
  counter.add(action, survivors);
}

}  // namespace action_batches_detail

void flush_action_states(ExecutionState& state, ActionStates& batches, const RuleSet& rules, MatchCounter& counter) {
  for (auto&& [action, batch] : batches) {
    if (batch.len == 0) continue;
    action_batches_detail::run_batch(state, batch, action_batches_detail::program_of(rules, action), action, counter);
  }
}

ActionState& InPlaceActionBuffer::batch_of(ActionId action) {
  // The null test covers the first push, as last_action_ starts at id 0, which may be a real
  // action.
  if (last_batch_ == nullptr || action != last_action_) {
    last_program_ = &action_batches_detail::program_of(*rules_, action);
    last_batch_ = &batches_.get_or_insert_with(action, [] { return ActionState{}; });
    last_action_ = action;
  }
  return *last_batch_;
}

void InPlaceActionBuffer::push_bindings(ActionId action, const DenseIdMap<Variable, Value>& bindings,
                                        ExecutionState& state) {
  ActionState& batch = batch_of(action);
  batch.bindings.push(bindings, last_program_->used);
  if (++batch.len < Bindings::kMaxBatchSize) return;
  run_full(action, batch, state);
}

void InPlaceActionBuffer::push_dropped(ActionId action, ExecutionState& state) {
  ActionState& batch = batch_of(action);
  ++batch.dropped;
  if (++batch.len < Bindings::kMaxBatchSize) return;
  run_full(action, batch, state);
}

void InPlaceActionBuffer::run_full(ActionId action, ActionState& batch, ExecutionState& state) {
  // Nothing will run, so no clone is made.
  if (batch.len == batch.dropped) {
    action_batches_detail::run_batch(state, batch, *last_program_, action, *counter_);
    return;
  }
  // The clone's buffers hand their writes to the tables when it goes.
  ExecutionState clone = state.clone();
  action_batches_detail::run_batch(clone, batch, *last_program_, action, *counter_);
  // On the owner's thread the clone ends with this call, handing over its writes before the next
  // push.
  if (std::this_thread::get_id() != owner_) deferred_.push_back(std::move(clone));
}

void InPlaceActionBuffer::drop_deferred() {
  for (ExecutionState& kept : deferred_) {
    // Ends with each iteration, so the clones go front to back; clear() then finds only moved-from
    // states.
    ExecutionState gone = std::move(kept);
  }
  deferred_.clear();
}

}  // namespace sarvik
