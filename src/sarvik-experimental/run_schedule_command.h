// RunScheduleCommand: the scheduler-aware `run-schedule`, registered under
// that name in place of the engine's own. Its arguments are schedule
// expressions:
//   R                                   one run of rule set R (its own command)
//   (run [R] [:until F])                one plain step
//   (run-with S [R] [:until F])         one step under the scheduler bound to S
//   (seq s...) (repeat n s...) (saturate s...)
//   (let-scheduler S (kind arg...))     a new scheduler of a registered kind
// Bindings made by let-scheduler live until the end of the enclosing
// block (each pass of a repeat or saturate is one), or of the command at
// top level. The output is the union of the steps' reports; a saturate
// leaves out its last pass, the one that updated nothing. Malformed forms
// are the parse error "Invalid schedule"; rebinding a name in scope is
// "Scheduler S already exists".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sarvik/driver/egraph.h"

namespace sarvik::experimental {

// A bound on every saturate block: after a pass that updated, the block
// ends anyway once it has run `max_passes` passes or the e-graph's tables
// hold `max_rows` rows. For a host whose rules may never saturate.
struct SaturationBound {
  std::uint64_t max_passes = 0;
  std::uint64_t max_rows = 0;
};

class RunScheduleCommand final : public UserCommand {
 public:
  EngineResult<std::optional<CommandOutput>> update(EGraph& egraph, const std::vector<Expr>& args) override;

  // Also forgets whether an earlier bound was reached.
  void set_saturation_bound(std::optional<SaturationBound> bound) {
    bound_ = bound;
    reached_ = false;
  }
  // Whether a saturate block has ended at the bound since it was set.
  bool saturation_bound_reached() const { return reached_; }

 private:
  std::optional<SaturationBound> bound_;
  bool reached_ = false;
};

// The rows of every table of the e-graph's functions, as the bound counts them.
std::uint64_t total_rows(const EGraph& egraph);

// The e-graph's run-schedule command (nullptr when it is not this one).
RunScheduleCommand* run_schedule_command(EGraph& egraph);

}  // namespace sarvik::experimental
