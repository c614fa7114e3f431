// ExecutionState: the handle through which merges, rebuilds and actions
// read the database and stage writes. Each parallel task works on its own
// clone; the clones share one stop flag.
#pragma once

#include <atomic>
#include <memory>

namespace sarvik {

class ExecutionState {
 public:
  ExecutionState() : stop_(std::make_shared<std::atomic<bool>>(false)) {}
  ExecutionState(const ExecutionState&) = delete;
  ExecutionState& operator=(const ExecutionState&) = delete;
  ExecutionState(ExecutionState&&) noexcept = default;
  ExecutionState& operator=(ExecutionState&&) noexcept = default;

  // A state for another task: its own buffers, the same stop flag, the
  // changed flag clear.
  ExecutionState clone() const {
    ExecutionState copy;
    copy.stop_ = stop_;
    return copy;
  }

  void trigger_early_stop() noexcept { stop_->store(true, std::memory_order_relaxed); }
  bool should_stop() const noexcept { return stop_->load(std::memory_order_relaxed); }

  bool changed() const { return changed_; }
  void set_changed() { changed_ = true; }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  bool changed_ = false;
};

}  // namespace sarvik
