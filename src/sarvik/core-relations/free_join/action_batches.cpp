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
void run_batch(ExecutionState& state, ActionState& batch, const ActionProgram& program, ActionId action,
               MatchCounter& counter) {
  const std::size_t survivors = state.run_instrs(*program.instrs, batch.bindings);
  batch.bindings.clear();
  batch.len = 0;
  counter.add(action, survivors);
}

}  // namespace action_batches_detail

void flush_action_states(ExecutionState& state, ActionStates& batches, const RuleSet& rules, MatchCounter& counter) {
  for (auto&& [action, batch] : batches) {
    if (batch.len == 0) continue;
    action_batches_detail::run_batch(state, batch, action_batches_detail::program_of(rules, action), action, counter);
  }
}

void InPlaceActionBuffer::push_bindings(ActionId action, const DenseIdMap<Variable, Value>& bindings,
                                        ExecutionState& state) {
  if (last_batch_ == nullptr || action != last_action_) {
    last_program_ = &action_batches_detail::program_of(*rules_, action);
    last_batch_ = &batches_.get_or_insert_with(action, [] { return ActionState{}; });
    last_action_ = action;
  }
  const ActionProgram& program = *last_program_;
  ActionState& batch = *last_batch_;
  batch.bindings.push(bindings, program.used);
  if (++batch.len < Bindings::kMaxBatchSize) return;
  // The clone's buffers hand their writes to the tables when it goes.
  ExecutionState clone = state.clone();
  action_batches_detail::run_batch(clone, batch, program, action, *counter_);
  if (std::this_thread::get_id() != owner_) deferred_.push_back(std::move(clone));
}

void InPlaceActionBuffer::drop_deferred() {
  for (ExecutionState& kept : deferred_) {
    ExecutionState gone = std::move(kept);
  }
  deferred_.clear();
}

}  // namespace sarvik
