// The parallel run's side of the free join. ScopedActionBuffer is the
// action buffer of one search task: it logs each match's read values in
// the task's MatchLog instead of acting on it, and hands batches of frames
// on as tasks of the run's scope (run_continuation), each logging into a
// child log opened at that point. Actions run only once the search has
// ended, in the serial order, so that the ids they draw and the order of
// their writes are the ones a serial run gives; full batches of programs
// that neither draw ids nor call out then run as tasks (run_action_batch).
#pragma once

#include <cstddef>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/free_join/action_buffer.h"
#include "sarvik/core-relations/free_join/match_counter.h"
#include "sarvik/core-relations/free_join/match_log.h"
#include "sarvik/core-relations/rule_set.h"

namespace sarvik {

class ScopedActionBuffer final : public ActionBuffer {
 public:
  // `in_chunk`: the buffer of one chunk of a stage's enumeration (see
  // run_chunks), itself a unit of parallel work.
  ScopedActionBuffer(TaskScope& scope, const RuleSet& rules, MatchLog& log, bool in_chunk = false)
      : scope_(&scope), rules_(&rules), log_(&log), in_chunk_(in_chunk) {}

  void push_bindings(ActionId action, const DenseIdMap<Variable, Value>& bindings, ExecutionState& state) override;
  // Moves the frames, with copies of the order and the binding info, into
  // a run_continuation task that logs into a child log opened now. In a
  // chunk, frames with little work below are drained here instead, over
  // such copies, into this log at this point (the same place in the
  // reading order): the chunk is already a task of its own.
  void recur(Continuation& cont) override;
  // Smaller morsels at the top of multi-stage plans make more, smaller
  // tasks.
  std::size_t morsel_size(std::size_t level, std::size_t stages) const override {
    return level == 0 && stages >= 3 ? 32 : 256;
  }
  bool hands_on_deep_frames() const override { return true; }
  // A chunk's stages below its own descend at each match, as the serial
  // run's do, while the thread has stack to spare: recording and draining
  // a frame per match there, and the general road's probers over a few
  // rows where the serial run reads them, had cost a detection pass's
  // chunks twice the serial run's work. A stage asks when it starts, so
  // one that starts on a stack running low records its frames and hands
  // them on.
  bool recurs_in_place() const override;
  bool runs_chunks_apart() const override { return true; }
  // Each chunk logs into a child log opened, in chunk order, before any
  // runs; a chunk's failure stays in its log, at its point.
  void run_chunks(std::size_t n, const std::function<void(std::size_t, ActionBuffer&)>& chunk) override;

 private:
  TaskScope* scope_;
  const RuleSet* rules_;
  MatchLog* log_;
  bool in_chunk_;
};

// Runs the full batch through its program with its own execution-state
// clone, adds the survivors to the counter and drops the clone, whose
// writes flush under the task's key.
void run_action_batch(ExecutionState state, Bindings batch, const ActionProgram& program, ActionId action,
                      MatchCounter& counter);

}  // namespace sarvik
