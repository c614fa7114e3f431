// Search tasks of the parallel rule-set run.
#include "sarvik/core-relations/free_join/scoped_action_buffer.h"

#include <absl/container/inlined_vector.h>

#include <memory>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/free_join/action_batches.h"
#include "sarvik/core-relations/free_join/join.h"
#include "support/stack_guard.h"

namespace sarvik {

namespace scoped_action_buffer_detail {

// Frames of a chunk whose estimated matches below are at most this many
// run on the thread that found them: a task costs copies of the binding
// info and the order, a state clone, a child log and a hand-off, which a
// batch of a few dozen one-row descents (a closure step's chunk) does not
// repay. The closure's search had handed on about 200 such tasks an
// iteration.
constexpr std::size_t kInlineWork = 256;

// Below this much stack left the frames go on as a task, as the join
// hands them on itself when its worker's stack runs low.
constexpr std::size_t kInlineStackReserve = std::size_t{1} << 20;

bool stack_left_for_inline() {
  bool known = true;
  const std::size_t left = corvane::stack_bytes_remaining(&known);
  return !known || left >= kInlineStackReserve;
}

// What a continuation task owns: copies of the order and the binding info
// (nodes share their column caches), the moved frames, and a clone of the
// join's execution state (for its stop flag).
struct LocalState {
  StageOrder order;
  BindingInfo info;
  FrameUpdates frames;
  ExecutionState state;
};

// Drains the frames below `level` with a fresh buffer on `log`. A failure
// stays in the log, at its point, for the reader to raise in order.
void run_continuation(Database& db, const Plan& plan, std::size_t level, LocalState& local, TaskScope& scope,
                      const RuleSet& rules, MatchLog& log) noexcept {
  try {
    JoinState join(db, local.state);
    ScopedActionBuffer buffer(scope, rules, log);
    local.frames.drain(local.info, [&] { join.run_stages(plan, local.order, level + 1, local.info, buffer); });
  } catch (...) {
    log.fail(std::current_exception());
  }
}

}  // namespace scoped_action_buffer_detail

void ScopedActionBuffer::push_bindings(ActionId action, const DenseIdMap<Variable, Value>& bindings,
                                       ExecutionState&) {
  const ActionProgram* program = rules_->actions.get(action);
  if (program == nullptr) throw corvane::InternalError("action must exist");
  absl::InlinedVector<Value, 8> values;
  for (Variable v : program->used) {
    const Value* value = bindings.get(v);
    if (value == nullptr) throw corvane::InternalError(fmt::format("a match leaves the used variable {} unbound", v));
    values.push_back(*value);
  }
  log_->push(values);
}

bool ScopedActionBuffer::recurs_in_place() const {
  return in_chunk_ && scoped_action_buffer_detail::stack_left_for_inline();
}

void ScopedActionBuffer::recur(Continuation& cont) {
  using scoped_action_buffer_detail::LocalState;
  // Outside a chunk the frames' tasks are what spreads the search over the
  // workers (a one-atom rule's morsels, say), light or not.
  if (in_chunk_ &&
      cont.frames.work_estimate(scoped_action_buffer_detail::kInlineWork) <= scoped_action_buffer_detail::kInlineWork &&
      scoped_action_buffer_detail::stack_left_for_inline()) {
    // The matches go into this log at this point, where a child log opened
    // now would have put them. The caller's binding info and order may be
    // shared with other chunks of its stage, so the drain works on copies;
    // a failure goes up to the caller, which ends its log there.
    StageOrder order = cont.order;
    BindingInfo info = cont.info;
    FrameUpdates frames = cont.frames.take();
    frames.drain(info, [&] { cont.join.run_stages(cont.plan, order, cont.level + 1, info, *this); });
    return;
  }
  auto local = std::make_shared<LocalState>(
      LocalState{cont.order, cont.info, cont.frames.take(), cont.join.state().clone()});
  MatchLog& child = log_->open_child();
  Database& db = cont.join.db();
  const Plan& plan = cont.plan;
  const std::size_t level = cont.level;
  TaskScope& scope = *scope_;
  const RuleSet& rules = *rules_;
  scope_->spawn([&db, &plan, level, local, &scope, &rules, &child] {
    scoped_action_buffer_detail::run_continuation(db, plan, level, *local, scope, rules, child);
  });
}

void ScopedActionBuffer::run_chunks(std::size_t n, const std::function<void(std::size_t, ActionBuffer&)>& chunk) {
  std::vector<MatchLog*> logs;
  logs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) logs.push_back(&log_->open_child());
  parallel_for(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      try {
        ScopedActionBuffer buffer(*scope_, *rules_, *logs[i], true);
        chunk(i, buffer);
      } catch (...) {
        logs[i]->fail(std::current_exception());
      }
    }
  });
}

void run_action_batch(ExecutionState state, Bindings batch, const ActionProgram& program, ActionId action,
                      MatchCounter& counter) {
  const std::size_t survivors = state.run_instrs(*program.instrs, batch);
  counter.add(action, survivors);
}

}  // namespace sarvik
