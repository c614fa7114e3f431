// The process-wide fault of the detection run's test hook, and the tracer.
#include "corvane_constraint_detection/run/detection_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace corvane::detection {
namespace {

// A function-local static is built once, on first use, even when several threads arrive together.
// Both functions that touch fault_slot() take this mutex first.
std::mutex& fault_mutex() {
  static std::mutex m;
  return m;
}

// Takes no lock itself: the reference may be used only while fault_mutex() is held.
std::optional<DetectionFault>& fault_slot() {
  static std::optional<DetectionFault> fault;
  return fault;
}

// A command macro that changes nothing: it notes each command's printed
// form while its recording is on.
template <class Recording>
class CommandRecorder final : public sarvik::CommandRewriter {
 public:
  explicit CommandRecorder(std::shared_ptr<Recording> recording) : recording_(std::move(recording)) {}

  sarvik::EngineResult<std::vector<sarvik::Command>> expand(sarvik::Command command, sarvik::Parser&,
                                                            sarvik::TypeInfo&) const override {
    // The text has to be taken before the command is moved into the result below. Once `on` is
    // false, commands still pass through unchanged but leave no trace.
    if (recording_->on) recording_->commands.push_back(command.to_string());
    std::vector<sarvik::Command> same;
    same.push_back(std::move(command));
    return same;
  }

 private:
  // Shared with the tracer, so the macro registered on the instance can still read `on` after the
  // tracer is gone.
  std::shared_ptr<Recording> recording_;
};

// The report's pretty JSON, through a memory stream.
std::string pretty_json(const sarvik::report::RunReport& report) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) return {};
  auto written = report.to_json_pretty(stream);
  // The stream sets buffer and size reliably only once it is flushed or closed, so the close comes
  // before the string is built.
  std::fclose(stream);
  std::string json = written.ok() && buffer != nullptr ? std::string(buffer, size) : std::string();
  // The memory stream's buffer belongs to the caller and is freed whether or not the writing
  // succeeded; a failed write gives an empty string.
  std::free(buffer);
  return json;
}

}  // namespace

std::optional<DetectionFault> set_detection_fault_for_testing(std::optional<DetectionFault> fault) {
  std::lock_guard lock(fault_mutex());
  // Handing back the previous fault lets a test put it back when it ends.
  return std::exchange(fault_slot(), std::move(fault));
}

std::optional<std::string> detection_fault_text(std::string_view step) {
  std::lock_guard lock(fault_mutex());
  const std::optional<DetectionFault>& fault = fault_slot();
  // A match does not clear the fault, so the step keeps failing until the fault is set anew. The
  // text is copied out under the lock.
  if (!fault || fault->step != step) return std::nullopt;
  return fault->text;
}

DetectionTracer::DetectionTracer(std::vector<std::string> tables)
    : asked_(std::move(tables)), recording_(std::make_shared<Recording>()) {}

void DetectionTracer::attach(sarvik::EGraph& egraph) {
  egraph.add_command_macro(std::make_shared<CommandRecorder<Recording>>(recording_));
}

sarvik::EngineResult<corvane::Unit> DetectionTracer::finish(sarvik::EGraph& egraph,
                                                            const sarvik::report::RunReport& report) {
  // Switched off before the prints below, which go through the same instance and would otherwise
  // end up among the run's commands.
  recording_->on = false;
  trace_.commands = std::move(recording_->commands);
  for (const auto& [name, ruleset] : egraph.rulesets()) {
    std::vector<std::string> rules;
    // A combined rule set is listed by name with an empty rule list.
    if (!ruleset.is_combined()) {
      for (const auto& [rule, lowered] : ruleset.rules()) rules.push_back(rule);
    }
    trace_.rule_sets.emplace_back(name, std::move(rules));
  }
  // Each table is printed by its own program, which keeps one text per asked table. The first
  // refusal returns at once: texts already gathered stay in the trace, and the report's JSON stays
  // empty.
  for (const std::string& table : asked_) {
    std::vector<sarvik::Command> print;
    print.push_back(sarvik::Command(sarvik::Command::PrintFunction{sarvik::Span(), table, std::nullopt, std::nullopt,
                                                                   sarvik::PrintFunctionMode::Default}));
    auto printed = egraph.run_program(std::move(print));
    if (!printed.ok()) return corvane::err(std::move(printed).error());
    std::string text;
    for (const sarvik::CommandOutput& output : printed.value()) text += output.to_string();
    trace_.tables.push_back(std::move(text));
  }
  trace_.report_json = pretty_json(report);
  return corvane::Unit{};
}

}  // namespace corvane::detection
