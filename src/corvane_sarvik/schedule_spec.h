// ScheduleSpec: the modelling side's description of how its rule sets run,
// able to bind named back-off schedulers and run rule sets under them. It
// converts to the engine's schedule syntax and runs as one "run-schedule"
// command of the extended e-graph. Beside it, the four builders of plain
// engine schedules that set optimisation and the LaTeX membership
// simplification run themselves.
//
// A description owns its sub-schedules; copies are deep. Copying,
// converting and destroying use explicit stacks, so any nesting depth is
// safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/expr.h"
#include "sarvik/sarvik-ast/schedule.h"

namespace corvane::sarvik_conversion {

// The back-off scheduler's base match limit and ban length; an absent one
// leaves the scheduler's default (1000 and 5).
struct BackOffSettings {
  std::optional<std::uint64_t> match_limit;
  std::optional<std::uint64_t> ban_length;
  friend bool operator==(const BackOffSettings&, const BackOffSettings&) = default;
};

class ScheduleSpec {
 public:
  enum class Kind : std::uint8_t { LetScheduler, Run, RunWith, Saturate, Seq, Repeat };

  // Binds a new back-off scheduler to `name` for the later steps of the
  // same run.
  static ScheduleSpec let_scheduler(BackOffSettings settings, std::string name);
  static ScheduleSpec run(std::string ruleset, std::optional<sarvik::Fact> until = std::nullopt);
  static ScheduleSpec run_with(std::string scheduler, std::string ruleset,
                               std::optional<sarvik::Fact> until = std::nullopt);
  static ScheduleSpec saturate(ScheduleSpec schedule);
  static ScheduleSpec seq(std::vector<ScheduleSpec> schedules);
  static ScheduleSpec repeat(ScheduleSpec schedule, std::uint64_t count);
  // Repeat `max_iter` times when given, else saturate.
  static ScheduleSpec repeat_or_saturate(std::optional<std::uint64_t> max_iter, ScheduleSpec schedule);

  ScheduleSpec(const ScheduleSpec& other);
  ScheduleSpec(ScheduleSpec&&) noexcept = default;
  ScheduleSpec& operator=(const ScheduleSpec& other);
  ScheduleSpec& operator=(ScheduleSpec&& other) noexcept;
  ~ScheduleSpec();

  Kind kind() const { return kind_; }
  const BackOffSettings& settings() const { return settings_; }
  // The scheduler's name (LetScheduler, RunWith).
  const std::string& scheduler() const { return scheduler_; }
  const std::string& ruleset() const { return ruleset_; }
  const std::optional<sarvik::Fact>& until() const { return until_; }
  std::uint64_t count() const { return count_; }
  // Saturate and Repeat: the one sub-schedule; Seq: the members.
  const std::vector<ScheduleSpec>& children() const { return children_; }

  // The engine schedule syntax: (let-scheduler bo (back-off :match-limit 500)),
  // (run R :until (= x y)), (run-with bo R), (saturate S), (seq S1 S2),
  // (repeat N S). Counts beyond the largest signed 64-bit integer are
  // written as that integer.
  sarvik::Expr to_expr() const;
  // The top-level steps: Seq chains dissolve into their members, left to
  // right; a Seq inside Saturate or Repeat stays whole.
  std::vector<ScheduleSpec> flatten() const;

 private:
  explicit ScheduleSpec(Kind kind) : kind_(kind) {}
  ScheduleSpec shallow_copy() const;

  Kind kind_;
  BackOffSettings settings_;
  std::string scheduler_;
  std::string ruleset_;
  std::optional<sarvik::Fact> until_;
  std::uint64_t count_ = 0;
  std::vector<ScheduleSpec> children_;
};

// (back-off [:match-limit N] [:ban-length N]).
sarvik::Expr back_off_scheduler_expr(const BackOffSettings& settings);

// Runs the flattened steps as the arguments of one "run-schedule" command,
// so a scheduler bound by an earlier step serves the later ones; the
// engine's result unchanged.
sarvik::EngineResult<std::vector<sarvik::CommandOutput>> run_detection_schedule(const ScheduleSpec& schedule,
                                                                                sarvik::EGraph& egraph);

// Engine schedules, each with a code span naming this library's source.
sarvik::Schedule schedule_run(std::string ruleset);
sarvik::Schedule schedule_saturate(sarvik::Schedule schedule);
sarvik::Schedule schedule_seq(std::vector<sarvik::Schedule> schedules);
// (saturate (seq (run typing_rules) [(run approx_typing_rules)] (run membership_rules)))
sarvik::Schedule membership_schedule(bool approximate);

}  // namespace corvane::sarvik_conversion
