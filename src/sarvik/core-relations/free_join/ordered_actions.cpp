// The parallel run's action half.
#include "sarvik/core-relations/free_join/ordered_actions.h"

#include <algorithm>
#include <variant>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/free_join/scoped_action_buffer.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

bool runs_in_batch_order(const ActionProgram& program) {
  for (const Instr& instr : *program.instrs) {
    const bool ordered = std::visit(
        corvane::Overloaded{
            [](const Instr::LookupOrInsert& op) {
              for (const WriteVal& d : op.defaults) {
                if (std::holds_alternative<WriteVal::IncCounter>(d.val)) return true;
              }
              return false;
            },
            [](const Instr::LookupWithFallback&) { return true; },
            [](const Instr::CallExternal&) { return true; },
            [](const Instr::CallExternalWithFallback&) { return true; },
            [](const auto&) { return false; },
        },
        instr.op);
    if (ordered) return true;
  }
  return false;
}

std::vector<CounterId> counters_read(const ActionProgram& program) {
  std::vector<CounterId> out;
  for (const Instr& instr : *program.instrs) {
    const auto* read = std::get_if<Instr::ReadCounter>(&instr.op);
    if (read != nullptr && std::find(out.begin(), out.end(), read->counter) == out.end()) out.push_back(read->counter);
  }
  return out;
}

OrderedActionRunner::OrderedActionRunner(const RuleSet& rules, MatchCounter& counter, const ExecutionState& root)
    : rules_(&rules), counter_(&counter), root_(&root) {
  for (const auto& [id, program] : rules.actions) {
    in_order_.insert(id, runs_in_batch_order(program));
    reads_.insert(id, counters_read(program));
  }
}

std::shared_ptr<std::exception_ptr> OrderedActionRunner::next_slot() {
  failures_.push_back(std::make_shared<std::exception_ptr>());
  return failures_.back();
}

bool OrderedActionRunner::feed(ActionId action, std::span<const Value> values, bool binds_variables) {
  if (!accepting()) return false;
  const ActionProgram* program = rules_->actions.get(action);
  if (program == nullptr) throw corvane::InternalError("action must exist");
  if (values.size() != program->used.size()) {
    throw corvane::InternalError("a logged match has the wrong number of values");
  }
  match_.clear();
  for (std::size_t i = 0; i < values.size(); ++i) match_.insert(program->used[i], values[i]);
  // A serial batch binds every variable of its first match; the program
  // reads only the used ones, but a batch binding none counts as one
  // match, so a match that bound only unread variables binds a stand-in.
  if (values.empty() && binds_variables) match_.insert(Variable(0), kStaleValue);
  ActionState& batch = batches_.get_or_insert_with(action, [] { return ActionState{}; });
  batch.bindings.push(match_, program->used);
  if (++batch.len < Bindings::kMaxBatchSize) return true;
  run_full(action, batch);
  return accepting();
}

void OrderedActionRunner::run_full(ActionId action, ActionState& batch) {
  const ActionProgram& program = *rules_->actions.get(action);
  std::shared_ptr<std::exception_ptr> slot = next_slot();
  // The clone is made here, in batch order, on the calling thread.
  ExecutionState clone = root_->clone();
  Bindings full = std::exchange(batch.bindings, Bindings(Bindings::kMaxBatchSize));
  batch.len = 0;
  if (*in_order_.get(action)) {
    try {
      run_action_batch(std::move(clone), std::move(full), program, action, *counter_);
    } catch (...) {
      *slot = std::current_exception();
      failed_ = true;
    }
    return;
  }
  // Every batch before this one in the serial order that could move a
  // counter has run by now, on this thread, and none after it has begun:
  // what the counters hold now is what the serial run's batch reads.
  for (CounterId c : *reads_.get(action)) clone.pin_counter(c, root_->read_counter(c));
  struct Job {
    ExecutionState state;
    Bindings batch;
  };
  auto job = std::make_shared<Job>(Job{std::move(clone), std::move(full)});
  MatchCounter& counter = *counter_;
  scope_.spawn([job, slot, &program, action, &counter] {
    try {
      run_action_batch(std::move(job->state), std::move(job->batch), program, action, counter);
    } catch (...) {
      *slot = std::current_exception();
    }
  });
}

void OrderedActionRunner::fail(std::exception_ptr error) {
  if (failed_) return;
  *next_slot() = std::move(error);
  failed_ = true;
}

void OrderedActionRunner::finish() {
  if (!failed_) {
    std::shared_ptr<std::exception_ptr> slot = next_slot();
    try {
      ExecutionState last = root_->clone();
      flush_action_states(last, batches_, *rules_, *counter_);
    } catch (...) {
      *slot = std::current_exception();
    }
  }
  scope_.wait();
  for (const std::shared_ptr<std::exception_ptr>& slot : failures_) {
    if (*slot) std::rethrow_exception(*slot);
  }
}

}  // namespace sarvik
