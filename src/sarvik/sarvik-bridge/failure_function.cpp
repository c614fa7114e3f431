// Failure functions: recording the first message of a run.
#include "sarvik/sarvik-bridge/failure_function.h"

#include "support/internal_error.h"

namespace sarvik_bridge {

const std::string& MessageCell::text() {
  if (!text_) {
    text_ = recipe_();
    recipe_ = nullptr;
  }
  return *text_;
}

std::unique_ptr<sarvik::ExternalFunction> FailureFunction::clone() const {
  return std::make_unique<FailureFunction>(cell_, slot_);
}

std::optional<Value> FailureFunction::invoke(sarvik::ExecutionState& state, std::span<const Value> args) {
  if (!args.empty()) throw corvane::InternalError("assertion failed: args.is_empty()");
  // The run stops even when an earlier failure already filled the slot.
  state.trigger_early_stop();
  std::lock_guard<std::mutex> lock(slot_->mutex);
  if (!slot_->message) slot_->message = cell_->text();
  return std::nullopt;
}

}  // namespace sarvik_bridge
