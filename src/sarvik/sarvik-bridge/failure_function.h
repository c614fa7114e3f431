// Failure functions: external functions whose only effect is to record a
// message and stop the run, so that an action or a merge fails softly. The
// message goes into the e-graph's failure slot, which keeps the first
// message of a run until `run_rules` takes it.
//
// A failure function holds its message as a ready text or as a recipe
// that makes the text on first use; either way the cell is shared by the
// function's clones (a copied database keeps them), and the recipe runs at
// most once, under the slot's lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "sarvik/core-relations/database.h"

namespace sarvik_bridge {

// The first failure message recorded since the slot was last emptied.
struct FailureSlot {
  std::mutex mutex;
  std::optional<std::string> message;
};

// A message, made from its recipe the first time it is needed. Only read
// under the lock of the slot it is recorded into.
class MessageCell {
 public:
  explicit MessageCell(std::function<std::string()> recipe) : recipe_(std::move(recipe)) {}
  explicit MessageCell(std::string text) : text_(std::move(text)) {}

  // The text; the first call runs the recipe and drops it.
  const std::string& text();
  bool formatted() const { return text_.has_value(); }

 private:
  std::function<std::string()> recipe_;
  std::optional<std::string> text_;
};

class FailureFunction final : public sarvik::ExternalFunction {
 public:
  FailureFunction(std::shared_ptr<MessageCell> cell, std::shared_ptr<FailureSlot> slot)
      : cell_(std::move(cell)), slot_(std::move(slot)) {}

  // New shares of the same cell and slot.
  std::unique_ptr<sarvik::ExternalFunction> clone() const override;
  // Raises the stop flag, then records the message if the slot is empty;
  // always none. Arguments are a fault.
  std::optional<Value> invoke(sarvik::ExecutionState& state, std::span<const Value> args) override;

 private:
  std::shared_ptr<MessageCell> cell_;
  std::shared_ptr<FailureSlot> slot_;
};

}  // namespace sarvik_bridge
