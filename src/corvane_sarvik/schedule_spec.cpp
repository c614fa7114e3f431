// ScheduleSpec's construction, copies, conversion and flattening, and the
// plain engine schedule builders.
#include "corvane_sarvik/schedule_spec.h"

#include <deque>
#include <limits>
#include <utility>

#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_conversion {

using sarvik::Expr;
using sarvik::Span;
namespace prelude = sarvik::prelude;

namespace {

// A count past the signed range would read back as a negative count, which
// runs nothing: the largest integer stands in for it.
Expr count_expr(std::uint64_t count) {
  // The comparison is made on the unsigned value, before the cast. 500 stays 500, while
  // 9223372036854775808 becomes 9223372036854775807.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return prelude::int_lit(static_cast<std::int64_t>(count > kMax ? kMax : count));
}

// An equality is held as a pair of sides, not as an expression, so it is rebuilt as the call (=
// left right). Any other fact already wraps the expression that is returned.
Expr until_expr(const sarvik::Fact& fact) {
  if (!fact.is_eq()) return fact.as_fact();
  return prelude::call("=", {fact.as_eq().left, fact.as_eq().right});
}

// (head RULESET) or (head RULESET :until F), after the leading arguments.
Expr run_expr(std::string head, std::vector<Expr> args, const std::string& ruleset,
              const std::optional<sarvik::Fact>& until) {
  // The rule set and the :until keyword are written as variables, which gives bare names in the
  // syntax rather than string literals.
  args.push_back(prelude::var(ruleset));
  if (until) {
    args.push_back(prelude::var(":until"));
    args.push_back(until_expr(*until));
  }
  return prelude::call(std::move(head), std::move(args));
}

}  // namespace

ScheduleSpec ScheduleSpec::let_scheduler(BackOffSettings settings, std::string name) {
  ScheduleSpec spec(Kind::LetScheduler);
  spec.settings_ = settings;
  spec.scheduler_ = std::move(name);
  return spec;
}

ScheduleSpec ScheduleSpec::run(std::string ruleset, std::optional<sarvik::Fact> until) {
  ScheduleSpec spec(Kind::Run);
  spec.ruleset_ = std::move(ruleset);
  spec.until_ = std::move(until);
  return spec;
}

ScheduleSpec ScheduleSpec::run_with(std::string scheduler, std::string ruleset, std::optional<sarvik::Fact> until) {
  ScheduleSpec spec(Kind::RunWith);
  spec.scheduler_ = std::move(scheduler);
  spec.ruleset_ = std::move(ruleset);
  spec.until_ = std::move(until);
  return spec;
}

ScheduleSpec ScheduleSpec::saturate(ScheduleSpec schedule) {
  ScheduleSpec spec(Kind::Saturate);
  spec.children_.push_back(std::move(schedule));
  return spec;
}

// An empty list is accepted: flatten then yields no steps for it, and to_expr writes a seq without
// arguments.
ScheduleSpec ScheduleSpec::seq(std::vector<ScheduleSpec> schedules) {
  ScheduleSpec spec(Kind::Seq);
  spec.children_ = std::move(schedules);
  return spec;
}

ScheduleSpec ScheduleSpec::repeat(ScheduleSpec schedule, std::uint64_t count) {
  ScheduleSpec spec(Kind::Repeat);
  spec.count_ = count;
  spec.children_.push_back(std::move(schedule));
  return spec;
}

// A given count of 0 is still a count: it makes a repeat of 0, not a saturate. Only an absent one
// saturates.
ScheduleSpec ScheduleSpec::repeat_or_saturate(std::optional<std::uint64_t> max_iter, ScheduleSpec schedule) {
  if (max_iter) return repeat(std::move(schedule), *max_iter);
  return saturate(std::move(schedule));
}

// Copies each field except children_, which the copy constructor fills in. A new field has to be
// added here and in the move assignment, or it is lost in copies.
ScheduleSpec ScheduleSpec::shallow_copy() const {
  ScheduleSpec copy(kind_);
  copy.settings_ = settings_;
  copy.scheduler_ = scheduler_;
  copy.ruleset_ = ruleset_;
  copy.until_ = until_;
  copy.count_ = count_;
  return copy;
}

// The root's own fields come from shallow_copy; the loop then adds the children level by level,
// without calling this constructor again for them.
ScheduleSpec::ScheduleSpec(const ScheduleSpec& other) : ScheduleSpec(other.shallow_copy()) {
  // Each pair is a node whose copy exists without its children yet.
  std::vector<std::pair<const ScheduleSpec*, ScheduleSpec*>> pending{{&other, this}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    to->children_.reserve(from->children_.size());
    for (const ScheduleSpec& child : from->children_) to->children_.push_back(child.shallow_copy());
    // Pointers to the new children are taken only once all of them are in place, since adding to
    // the vector could move them. Afterwards that vector is not resized again during the copy.
    for (std::size_t i = 0; i < from->children_.size(); ++i) pending.emplace_back(&from->children_[i], &to->children_[i]);
  }
}

ScheduleSpec& ScheduleSpec::operator=(const ScheduleSpec& other) {
  // The full copy is made before anything here changes. A copy that throws leaves this value as it
  // was, and the source may be one of this value's own descendants.
  if (this != &other) *this = ScheduleSpec(other);
  return *this;
}

ScheduleSpec& ScheduleSpec::operator=(ScheduleSpec&& other) noexcept {
  // Keeps the old tree alive until the function returns. When other lies inside this value's
  // children, as in replacing a schedule by its own sub-schedule, its fields can still be read
  // below; the destructor of old then frees the rest.
  ScheduleSpec old(std::move(*this));
  kind_ = other.kind_;
  settings_ = other.settings_;
  scheduler_ = std::move(other.scheduler_);
  ruleset_ = std::move(other.ruleset_);
  until_ = std::move(other.until_);
  count_ = other.count_;
  children_ = std::move(other.children_);
  return *this;
}

ScheduleSpec::~ScheduleSpec() {
  // Children are taken out before they die, so no destructor recurses.
  std::vector<ScheduleSpec> pending = std::move(children_);
  while (!pending.empty()) {
    // The node is moved out before pop_back, which would otherwise destroy it with its subtree
    // still attached.
    ScheduleSpec last = std::move(pending.back());
    pending.pop_back();
    for (ScheduleSpec& child : last.children_) pending.push_back(std::move(child));
    // What is left in here are moved-from nodes without children, so their destructors, and that
    // of last, find nothing to descend into.
    last.children_.clear();
  }
}

// A post-order walk: a frame stays on the stack until its children are converted, then takes their
// expressions from done and leaves its own. For repeat(run("R"), 3), the run leaves (run R), and
// the repeat turns it into (repeat 3 (run R)).
Expr ScheduleSpec::to_expr() const {
  struct Frame {
    const ScheduleSpec* node;
    std::size_t next = 0;
  };
  std::vector<Frame> stack{{this}};
  // The converted children of the frames on the stack, innermost last.
  std::vector<Expr> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const ScheduleSpec& node = *frame.node;
    if (frame.next < node.children_.size()) {
      // The push may move the stack's storage and leave frame dangling, so the loop starts over at
      // once. The index has already been advanced by then.
      stack.push_back(Frame{&node.children_[frame.next++]});
      continue;
    }
    // The last children_.size() entries of done are this node's children, in their original order.
    // For a leaf the range is empty.
    std::vector<Expr> children(std::make_move_iterator(done.end() - static_cast<std::ptrdiff_t>(node.children_.size())),
                               std::make_move_iterator(done.end()));
    done.resize(done.size() - node.children_.size());
    switch (node.kind_) {
      case Kind::LetScheduler:
        done.push_back(prelude::call("let-scheduler",
                                     {prelude::var(node.scheduler_), back_off_scheduler_expr(node.settings_)}));
        break;
      case Kind::Run:
        done.push_back(run_expr("run", {}, node.ruleset_, node.until_));
        break;
      case Kind::RunWith:
        done.push_back(run_expr("run-with", {prelude::var(node.scheduler_)}, node.ruleset_, node.until_));
        break;
      case Kind::Saturate:
        done.push_back(prelude::call("saturate", std::move(children)));
        break;
      case Kind::Seq:
        done.push_back(prelude::call("seq", std::move(children)));
        break;
      case Kind::Repeat:
        // The count goes in front because the syntax puts it before the schedule.
        children.insert(children.begin(), count_expr(node.count_));
        done.push_back(prelude::call("repeat", std::move(children)));
        break;
    }
    stack.pop_back();
  }
  // Each finished node replaces its children's entries by one, so only the root's expression
  // remains.
  return std::move(done.back());
}

std::vector<ScheduleSpec> ScheduleSpec::flatten() const {
  std::deque<const ScheduleSpec*> queue{this};
  std::vector<ScheduleSpec> steps;
  while (!queue.empty()) {
    const ScheduleSpec* front = queue.front();
    queue.pop_front();
    if (front->kind_ != Kind::Seq) {
      steps.push_back(*front);
      continue;
    }
    // Members go to the front in reverse, so the first one is handled next and the order holds.
    // seq(A, seq(B, C), D) gives A, B, C, D, and an empty Seq adds nothing.
    for (auto it = front->children_.rbegin(); it != front->children_.rend(); ++it) queue.push_front(&*it);
  }
  return steps;
}

// An absent setting is left out together with its keyword: a match limit of 500 alone gives
// (back-off :match-limit 500), and no settings give (back-off).
Expr back_off_scheduler_expr(const BackOffSettings& settings) {
  std::vector<Expr> args;
  if (settings.match_limit) {
    args.push_back(prelude::var(":match-limit"));
    args.push_back(count_expr(*settings.match_limit));
  }
  if (settings.ban_length) {
    args.push_back(prelude::var(":ban-length"));
    args.push_back(count_expr(*settings.ban_length));
  }
  return prelude::call("back-off", std::move(args));
}

sarvik::EngineResult<std::vector<sarvik::CommandOutput>> run_detection_schedule(const ScheduleSpec& schedule,
                                                                                sarvik::EGraph& egraph) {
  std::vector<Expr> steps;
  // Each step becomes an argument of its own instead of one enclosing seq expression.
  for (const ScheduleSpec& step : schedule.flatten()) steps.push_back(step.to_expr());
  std::vector<sarvik::Command> program;
  program.push_back(sarvik::Command::UserDefined{Span::code(), "run-schedule", std::move(steps)});
  return egraph.run_program(std::move(program));
}

sarvik::Schedule schedule_run(std::string ruleset) {
  return sarvik::Schedule::run(Span::code(), sarvik::RunConfig{std::move(ruleset), std::nullopt});
}

sarvik::Schedule schedule_saturate(sarvik::Schedule schedule) {
  return sarvik::Schedule::saturate(Span::code(), std::move(schedule));
}

sarvik::Schedule schedule_seq(std::vector<sarvik::Schedule> schedules) {
  return sarvik::Schedule::sequence(Span::code(), std::move(schedules));
}

// The typing rules come first, so the membership rules see what they added in the same pass.
// Saturating the whole sequence lets new membership results feed the typing rules again. The
// approximate rules, when asked for, run between the two.
sarvik::Schedule membership_schedule(bool approximate) {
  std::vector<sarvik::Schedule> runs;
  runs.push_back(schedule_run("typing_rules"));
  if (approximate) runs.push_back(schedule_run("approx_typing_rules"));
  runs.push_back(schedule_run("membership_rules"));
  return schedule_saturate(schedule_seq(std::move(runs)));
}

}  // namespace corvane::sarvik_conversion
