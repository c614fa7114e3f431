// The process-wide fault of the detection run's test hook.
#include "corvane_constraint_detection/run/detection_hooks.h"

#include <mutex>
#include <utility>

namespace corvane::detection {
namespace {

std::mutex& fault_mutex() {
  static std::mutex m;
  return m;
}

std::optional<DetectionFault>& fault_slot() {
  static std::optional<DetectionFault> fault;
  return fault;
}

}  // namespace

std::optional<DetectionFault> set_detection_fault_for_testing(std::optional<DetectionFault> fault) {
  std::lock_guard lock(fault_mutex());
  return std::exchange(fault_slot(), std::move(fault));
}

std::optional<std::string> detection_fault_text(std::string_view step) {
  std::lock_guard lock(fault_mutex());
  const std::optional<DetectionFault>& fault = fault_slot();
  if (!fault || fault->step != step) return std::nullopt;
  return fault->text;
}

}  // namespace corvane::detection
