// The scheduler-aware run-schedule: schedule expressions walked on an
// explicit stack (blocks nest as deep as the text does), steps run through
// the driver's plain and scheduled steps.
#include "sarvik-experimental/run_schedule_command.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "sarvik-experimental/scheduler_registry.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/sarvik-ast/sexp.h"

namespace sarvik::experimental {

namespace {

// Runs a schedule and folds the reports of its steps into one. update keeps a stack of frames, one
// per open block: a step adds its report to the top frame's pass, and a finished block adds its
// result to its parent's pass. Scheduler names sit in one list shared by the frames; let_scheduler
// appends to it, run_step looks names up, and the end of a pass cuts it back. An error returns at
// once, and nothing here undoes the steps already run.
constexpr const char* kInvalid = "Invalid schedule";

// Holds only the id, as the scheduler itself is handed to the e-graph; dropping a Binding ends the
// name and does not remove the scheduler.
struct Binding {
  std::string name;
  SchedulerId id;
};

using Bindings = std::vector<Binding>;

bool is_symbol(const Expr& e, const char* name) { return e.is_var() && e.as_var().var == name; }

// Whether a run-until condition holds now: its fact checked as `check`
// would. Only a failed check means "not yet"; any other error is the
// step's.
EngineResult<bool> until_holds(EGraph& egraph, const Expr& condition) {
  // Only = with exactly two arguments becomes an equality fact; with any other number the call is
  // checked as a plain fact.
  const bool equality =
      condition.is_call() && condition.as_call().head == "=" && condition.as_call().args.size() == 2;
  Fact fact = equality ? Fact::eq(condition.span(), condition.as_call().args[0], condition.as_call().args[1])
                       : Fact::fact(condition);
  std::vector<Command> check;
  check.emplace_back(Command::Check{condition.span(), {std::move(fact)}});
  auto checked = egraph.run_program(std::move(check));
  if (checked.ok()) return true;
  if (checked.error().get_if<Error::CheckError>() != nullptr) return false;
  return corvane::err(std::move(checked).error());
}

// (run ...) or (run-with S ...): the rule set and condition after the
// scheduler, then one step unless the condition already holds.
EngineResult<report::RunReport> run_step(EGraph& egraph, const Expr& form, const Bindings& bindings) {
  const auto& call = form.as_call();
  // A view of the form's own arguments, consumed from the left: scheduler, then rule set, then
  // :until and its condition.
  std::span<const Expr> rest(call.args);
  std::optional<SchedulerId> scheduler;
  if (call.head == "run-with") {
    if (rest.empty() || !rest.front().is_var()) return parse_error(form.span(), kInvalid);
    const std::string& name = rest.front().as_var().var;
    // let_scheduler refuses a name already in the list, so at most one entry can match.
    for (auto it = bindings.rbegin(); it != bindings.rend() && !scheduler; ++it) {
      if (it->name == name) scheduler = it->id;
    }
    if (!scheduler) return parse_error(form.span(), kInvalid);
    rest = rest.subspan(1);
  }
  std::string ruleset;
  const Expr* until = nullptr;
  // The marker :until is itself a variable expression, so it is ruled out first; otherwise (run
  // :until c) would take it for the rule set's name.
  if (!rest.empty() && !is_symbol(rest.front(), ":until")) {
    if (!rest.front().is_var()) return parse_error(form.span(), kInvalid);
    ruleset = rest.front().as_var().var;
    rest = rest.subspan(1);
  }
  if (!rest.empty()) {
    if (rest.size() != 2 || !is_symbol(rest.front(), ":until")) return parse_error(form.span(), kInvalid);
    until = &rest[1];
  }
  // Tested once, before the step: a step that makes the condition true has still run in full, and
  // only a later run of this form is skipped.
  if (until != nullptr && CORVANE_TRY(until_holds(egraph, *until))) return report::RunReport();
  if (scheduler) return egraph.step_rules_with_scheduler(*scheduler, ruleset, form.span());
  return egraph.step_rules(ruleset, form.span());
}

// A bare rule-set name: one run through the engine's own run-schedule.
EngineResult<report::RunReport> run_named(EGraph& egraph, const std::string& ruleset) {
  std::vector<Command> run;
  run.push_back(prelude::command::run_ruleset(ruleset));
  std::vector<CommandOutput> outputs = CORVANE_TRY(egraph.run_program(std::move(run)));
  for (const CommandOutput& output : outputs) {
    if (const auto* ran = output.get_if<CommandOutput::RunSchedule>()) return ran->report;
  }
  return report::RunReport();
}

EngineResult<report::RunReport> let_scheduler(EGraph& egraph, const Expr& form, Bindings& bindings) {
  const auto& args = form.as_call().args;
  if (args.size() != 2 || !args[0].is_var() || !args[1].is_call()) return parse_error(form.span(), kInvalid);
  const std::string& name = args[0].as_var().var;
  // The list also holds the names of enclosing blocks, so an inner block cannot shadow an outer
  // name; a name is free again once its block's pass has ended.
  for (const Binding& b : bindings) {
    if (b.name == name) return parse_error(form.span(), "Scheduler " + name + " already exists");
  }
  const auto& kind = args[1].as_call();
  auto made = SchedulerRegistry::instance().construct(kind.head, egraph, kind.args);
  if (!made) return parse_error(form.span(), kInvalid);
  std::unique_ptr<Scheduler> scheduler = CORVANE_TRY(std::move(*made));
  // Reached only after construction has succeeded, so a failure leaves neither a name nor a
  // scheduler behind.
  bindings.push_back(Binding{name, egraph.add_scheduler(std::move(scheduler))});
  return report::RunReport();
}

// Top and Seq make one pass, Repeat a given number, and Saturate goes on until a pass changes
// nothing or the bound stops it.
enum class Block { Top, Seq, Repeat, Saturate };

// One open block: its children from `first` on, the child to run next,
// the bindings to cut back to after each pass, the passes' reports.
struct Frame {
  Block block;
  std::span<const Expr> children;
  std::size_t next = 0;
  std::size_t mark = 0;
  // Used by Repeat alone and above 0 when the block opens, because it is decremented before it is
  // tested.
  std::int64_t passes_left = 0;
  std::uint64_t passes = 0;
  // Kept apart from result so that Saturate can judge the latest pass alone; in a merged report an
  // earlier change would hide that the last pass made none.
  report::RunReport pass;
  report::RunReport result;
};

Frame open_block(Block block, std::span<const Expr> children, std::size_t mark) {
  Frame frame;
  frame.block = block;
  frame.children = children;
  frame.mark = mark;
  return frame;
}

}  // namespace

std::uint64_t total_rows(const EGraph& egraph) {
  std::uint64_t rows = 0;
  for (const auto& [name, function] : egraph.functions()) rows += egraph.backend().table_size(function.backend_id);
  return rows;
}

// Null when no command has this name, and also when the one registered is of another class.
RunScheduleCommand* run_schedule_command(EGraph& egraph) {
  auto found = egraph.user_commands().find("run-schedule");
  if (found == egraph.user_commands().end()) return nullptr;
  return dynamic_cast<RunScheduleCommand*>(found->second.get());
}

EngineResult<std::optional<CommandOutput>> RunScheduleCommand::update(EGraph& egraph,
                                                                      const std::vector<Expr>& args) {
  Bindings bindings;
  std::vector<Frame> stack;
  stack.push_back(open_block(Block::Top, std::span<const Expr>(args), 0));
  while (true) {
    // Refers into the vector, so a push or pop may leave it dangling; after either one, this turn
    // of the loop must not use it again.
    Frame& frame = stack.back();
    if (frame.next == frame.children.size()) {
      // The end of one pass over the block's children.
      if (frame.block != Block::Top) bindings.resize(frame.mark);
      bool again = false;
      if (frame.block == Block::Repeat) {
        frame.result.union_with(std::exchange(frame.pass, {}));
        // With a count of 3 this leaves 2, 1 and 0, so the block runs three times.
        again = --frame.passes_left > 0;
      } else if (frame.block == Block::Saturate) {
        // Read before the exchange below empties pass. The pass that changes nothing ends the
        // block, and its report is not added to the result.
        again = frame.pass.updated;
        if (again) frame.result.union_with(std::exchange(frame.pass, {}));
        // Counts only passes that changed something, separately for each opened block: with
        // max_passes at 2, the second such pass is the last. Rows are summed only when the pass
        // limit has not already been met.
        if (again && bound_ && (++frame.passes >= bound_->max_passes || total_rows(egraph) >= bound_->max_rows)) {
          again = false;
          reached_ = true;
        }
      } else {
        frame.result = std::exchange(frame.pass, {});
      }
      if (again) {
        frame.next = 0;
        frame.mark = bindings.size();
        continue;
      }
      // Moved out first, because pop_back destroys the frame that holds it.
      report::RunReport done = std::move(frame.result);
      stack.pop_back();
      if (stack.empty()) return std::optional<CommandOutput>(CommandOutput::RunSchedule{std::move(done)});
      stack.back().pass.union_with(std::move(done));
      continue;
    }

    // Advanced before the child runs, so when a nested block closes, its parent carries on with
    // the following child.
    const Expr& child = frame.children[frame.next++];
    if (child.is_lit()) return parse_error(child.span(), kInvalid);
    if (child.is_var()) {
      frame.pass.union_with(CORVANE_TRY(run_named(egraph, child.as_var().var)));
      continue;
    }
    const auto& call = child.as_call();
    const std::string& head = call.head;
    if (head == "run" || head == "run-with") {
      frame.pass.union_with(CORVANE_TRY(run_step(egraph, child, bindings)));
      continue;
    }
    if (head == "let-scheduler") {
      frame.pass.union_with(CORVANE_TRY(let_scheduler(egraph, child, bindings)));
      continue;
    }
    std::span<const Expr> children(call.args);
    // The mark is the number of names bound so far, so closing the block drops just those added
    // inside it.
    Frame opened = open_block(Block::Seq, children, bindings.size());
    if (head == "repeat") {
      if (children.empty() || !children.front().is_lit() ||
          children.front().as_lit().lit.kind() != Literal::Kind::Int) {
        return parse_error(child.span(), kInvalid);
      }
      const std::int64_t count = children.front().as_lit().lit.as_int();
      // No pass, or passes of nothing: the report stays empty (a huge
      // count over no schedules must not spin).
      if (count <= 0 || children.size() == 1) continue;
      // For (repeat 3 a b) the children are a and b and passes_left is 3; the count itself is not
      // a child.
      opened = open_block(Block::Repeat, children.subspan(1), bindings.size());
      opened.passes_left = count;
    } else if (head == "saturate") {
      opened.block = Block::Saturate;
    } else if (head != "seq") {
      return parse_error(child.span(), kInvalid);
    }
    stack.push_back(std::move(opened));
  }
}

}  // namespace sarvik::experimental
