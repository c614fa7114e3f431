// The free join's outlet: where complete matches go, and how a batch of
// partial matches continues (on this thread, or as a task of the worker
// pool). The serial and parallel buffers of rule-set runs implement it.
#pragma once

#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sarvik/core-relations/free_join/frame_updates.h"
#include "sarvik/core-relations/ids.h"

namespace sarvik {

class ExecutionState;
class JoinState;
struct Plan;
class ActionBuffer;

// Entry i is the index of the plan stage run at level i.
using StageOrder = absl::InlinedVector<std::uint16_t, 8>;

// A batch of frames of the stage at `level`, to be continued below it.
struct Continuation {
  JoinState& join;
  const Plan& plan;
  StageOrder& order;
  BindingInfo& info;
  FrameUpdates& frames;
  std::size_t level;

  // Drains the frames into `info` on this thread, running the stages below
  // `level` once per frame with `buffer`.
  void drain_in_place(ActionBuffer& buffer);
};

class ActionBuffer {
 public:
  virtual ~ActionBuffer() = default;
  // One complete match of the plan whose program is `action`.
  virtual void push_bindings(ActionId action, const DenseIdMap<Variable, Value>& bindings,
                             ExecutionState& state) = 0;
  // Whether push_dropped may stand for a match the program's first check
  // would reject: the buffer counts it where it came, so its batches are
  // cut where they were, without storing or running it.
  virtual bool takes_dropped_matches() const { return false; }
  virtual void push_dropped(ActionId /*action*/, ExecutionState& /*state*/) {}
  virtual void recur(Continuation& cont) = 0;
  // The frames a stage collects before handing them on.
  virtual std::size_t morsel_size(std::size_t level, std::size_t stages) const = 0;
  // Whether a batch of frames goes on as a task when the thread's stack
  // runs low. A buffer that does not (the serial ones) has deep plans run
  // on a deep stack instead.
  virtual bool hands_on_deep_frames() const { return false; }
  // Whether recur() always drains the frames in place, on this thread and
  // at once: a stage may then descend at each match instead of recording
  // frames, and the matches come in the same order. Asked as a stage
  // starts, for that stage.
  virtual bool recurs_in_place() const { return false; }
  // Whether run_chunks runs its chunks as tasks: only then is a large
  // stage's enumeration worth cutting.
  virtual bool runs_chunks_apart() const { return false; }
  // Runs chunk(i, buffer) for every i in [0, n), chunk i's matches coming
  // after those of chunk i - 1 whichever ran first; returns once all have
  // ended. Here they run in order on this thread with this buffer.
  virtual void run_chunks(std::size_t n, const std::function<void(std::size_t, ActionBuffer&)>& chunk) {
    for (std::size_t i = 0; i < n; ++i) chunk(i, *this);
  }
};

}  // namespace sarvik
