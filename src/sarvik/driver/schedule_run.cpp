// Schedules: saturation, bounded repetition, sequences and single steps of
// a rule set, their reports merged in run order.
#include <fmt/format.h>

#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik {

namespace {

// Runs a schedule tree and folds the reports of its steps into one. The loop in run_schedule hands
// each leaf to step_rules, which resolves a rule set to rule ids and runs them once on the
// backend. A node that ends leaves its report in `finished` and pops its frame; the next turn
// merges that report into the parent's frame. An error returns at once, and the reports gathered
// so far are dropped.
constexpr const char* kScheduleLogTarget = "sarvik";

}  // namespace

EngineResult<report::RunReport> EGraph::step_rules(const std::string& ruleset, const Span& span) {
  std::vector<RuleId> rules;
  CORVANE_TRY(collect_rule_ids(ruleset, rulesets_, rules, span));
  auto ran = backend_.run_rules(rules);
  if (!ran.ok()) return corvane::err(Error(Error::BackendError{ran.error().display()}));
  return report::RunReport::singleton(ruleset, std::move(ran).value());
}

// Walks the tree on an explicit stack: each frame holds its node, the
// report so far and how many passes or children it has run.
EngineResult<report::RunReport> EGraph::run_schedule(const ResolvedSchedule& schedule) {
  using S = ResolvedSchedule;
  struct Frame {
    const S* node;
    report::RunReport report;
    // Passes started for Repeat, index of the next child for Sequence; Saturate counts but never
    // reads it.
    std::uint64_t passes = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({&schedule, {}, 0});
  std::optional<report::RunReport> finished;
  while (!stack.empty()) {
    // A push may move the frames, so every branch that pushes goes straight to the next turn
    // without touching `frame` again.
    Frame& frame = stack.back();
    const S& node = *frame.node;
    if (finished) {
      // Read from the child's report alone, before it is moved from: changes made by earlier
      // passes must not keep the loop going.
      const bool updated = finished->updated;
      frame.report.union_with(std::move(*finished));
      finished.reset();
      // A Repeat of 5 whose second pass changes nothing ends after 2 passes. A Sequence goes on to
      // its next child regardless.
      if ((node.kind() == S::Kind::Saturate || node.kind() == S::Kind::Repeat) && !updated) {
        finished = std::move(frame.report);
        stack.pop_back();
        continue;
      }
    }
    switch (node.kind()) {
      case S::Kind::Run: {
        const auto& run = node.template as<S::RunNode>();
        if (corvane::log_enabled(corvane::LogLevel::Debug, kScheduleLogTarget)) {
          corvane::log(corvane::LogLevel::Debug, kScheduleLogTarget, "Running ruleset: " + run.config.ruleset);
        }
        if (run.config.until) {
          auto held = check_facts(run.span, *run.config.until);
          if (held.ok()) {
            if (corvane::log_enabled(corvane::LogLevel::Info, kScheduleLogTarget)) {
              std::string shown;
              for (std::size_t i = 0; i < run.config.until->size(); ++i) {
                if (i > 0) shown += "\n";
                shown += (*run.config.until)[i].to_string();
              }
              corvane::log(corvane::LogLevel::Info, kScheduleLogTarget,
                           fmt::format("Breaking early because of facts:\n {}!", shown));
            }
            finished = report::RunReport();
            stack.pop_back();
            continue;
          }
          // Only a failed check means "not yet"; a lowering error ends the
          // schedule.
          if (held.error().get_if<Error::CheckError>() == nullptr) return corvane::err(std::move(held).error());
        }
        finished = CORVANE_TRY(step_rules(run.config.ruleset, run.span));
        stack.pop_back();
        continue;
      }
      case S::Kind::Saturate: {
        // The only way out of Saturate is the check above, after a pass that changed nothing.
        ++frame.passes;
        const S* child = &*node.template as<S::SaturateNode>().schedule;
        stack.push_back({child, {}, 0});
        continue;
      }
      case S::Kind::Repeat: {
        const auto& repeat = node.template as<S::RepeatNode>();
        // Tested before a pass starts, so a count of 0 ends without running the child.
        if (frame.passes == repeat.count) {
          finished = std::move(frame.report);
          stack.pop_back();
          continue;
        }
        ++frame.passes;
        const S* child = &*repeat.schedule;
        stack.push_back({child, {}, 0});
        continue;
      }
      case S::Kind::Sequence: {
        const auto& children = node.template as<S::SequenceNode>().schedules;
        if (frame.passes == children.size()) {
          finished = std::move(frame.report);
          stack.pop_back();
          continue;
        }
        // With two children, passes 0 and 1 pick them in turn, and 2 equals the size and ends the
        // node.
        const S* child = &children[frame.passes++];
        stack.push_back({child, {}, 0});
        continue;
      }
    }
  }
  // Every pop is paired with setting `finished`, so it holds the root's report once the stack is
  // empty.
  return std::move(*finished);
}

}  // namespace sarvik
