// The sink of a one-off evaluation rule: an external function that keeps
// the value it is called with, for the host code that registered it.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "sarvik/core-relations/database.h"
#include "support/internal_error.h"

namespace sarvik {

struct ResultSlot {
  std::mutex mutex;
  std::optional<Value> value;
};

// Stores its first argument; the run may call it on a worker thread, so
// the slot is shared and locked.
class ResultSink final : public ExternalFunction {
 public:
  explicit ResultSink(std::shared_ptr<ResultSlot> slot) : slot_(std::move(slot)) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<ResultSink>(slot_); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    if (args.empty()) throw corvane::InternalError("the evaluation sink was called without its value");
    std::lock_guard<std::mutex> lock(slot_->mutex);
    slot_->value = args[0];
    return Value(0);
  }

 private:
  std::shared_ptr<ResultSlot> slot_;
};

}  // namespace sarvik
