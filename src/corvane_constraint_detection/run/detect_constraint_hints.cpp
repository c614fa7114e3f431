// The detection run, step by step; each step checks its result before the
// next one starts, and the first failure ends the run. The run starts from
// a kept instance with the declarations made (they cost more than the run
// of a small problem) and leaves it restored to that state.
#include "corvane_constraint_detection/run/detect_constraint_hints.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/analysis/bound_analysis_rules.h"
#include "corvane_constraint_detection/analysis/constraint_facts.h"
#include "corvane_constraint_detection/analysis/engine_steps.h"
#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_constraint_detection/analysis/shape_computation_rules.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/run/detection_hooks.h"
#include "corvane_constraint_detection/run/detection_schedule.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/ast/source_prefetch.h"
#include "corvane_sarvik/kept_egraphs.h"
#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "corvane_sarvik/typing/typing_rules.h"
#include <fmt/format.h>
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik-experimental/run_schedule_command.h"
#include "sarvik/concurrency/in_order_batches.h"
#include "sarvik/concurrency/in_order_chunks.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/log.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
using sarvik_conversion::SarvikConversionError;

constexpr const char* kLogTarget = "corvane_constraint_detection";
// The one-off rule set of the run's facts; no schedule names it.
constexpr const char* kFactsRuleset = "detection_facts";

ConstraintDetectionFailure sarvik_failure(SarvikConversionError e) {
  return detection_failure(ConstraintDetectionError::sarvik(std::move(e)));
}

// The failure a fault at `step` stands for, if one is set.
std::optional<ConstraintDetectionFailure> fault_at(std::string_view step) {
  std::optional<std::string> text = detection_fault_text(step);
  if (!text) return std::nullopt;
  return sarvik_failure(SarvikConversionError::sarvik_error(std::move(*text)));
}

Result<Unit, ConstraintDetectionFailure> declared_step(sarvik_conversion::DeclareResult result) {
  if (result.ok()) return Unit{};
  return err(sarvik_failure(std::move(result).error()));
}

}  // namespace

Result<Unit, ConstraintDetectionFailure> declare_detection_program(sarvik::EGraph& egraph) {
  CORVANE_TRY(declared_step(sarvik_conversion::declare_analysis_universe(egraph)));
  CORVANE_TRY(declared_step(sarvik_typing::declare_typing_rules(egraph)));
  CORVANE_TRY(declared_step(sarvik_conversion::declare_condition_functions(egraph)));
  CORVANE_TRY(declared_step(sarvik_sets::declare_set_optimization_rules(egraph)));
  auto primitives = sarvik_simplification::register_simplification_primitives(egraph);
  if (!primitives.ok()) return err(wrap_engine_error(primitives.error()));
  for (const char* sign : {"non_zero", "positive", "negative"}) {
    CORVANE_TRY(declared_step(st::run(egraph, st::relation(sign, {"Expr"}))));
  }
  CORVANE_TRY(declared_step(declare_bound_analysis_rules(egraph)));
  CORVANE_TRY(declared_step(declare_constant_folding_rules(egraph)));
  CORVANE_TRY(declared_step(declare_basic_algebraic_rules(egraph)));
  CORVANE_TRY(declared_step(declare_shape_computation_rules(egraph)));
  CORVANE_TRY(run_step(sarvik_conversion::ensure_ruleset(egraph, "CONSTRAINT_PROPAGATION")));
  CORVANE_TRY(run_step(sarvik_conversion::ensure_ruleset(egraph, "DETECTION_PREDICATES")));
  CORVANE_TRY(declared_step(st::run(egraph, st::relation("hint_detected", {"ConstraintHint"}))));
  CORVANE_TRY(declared_step(st::run(egraph, st::function("constraint_sources", {"Expr"}, "ConstraintSources",
                                                         st::call("set-union", {st::var("old"), st::var("new")})))));
  // A sum keeps the first variables term derived for it. all_binary_vars
  // of a term comes a pass after the term, and the algebra adds forms of
  // a sum over many passes once its rules reach the match limit: a value
  // replaced by each new form was always a pass too young, and a
  // thousand one-hot rows gave no hint at all.
  CORVANE_TRY(declared_step(st::run(egraph, st::function("sum_of_vars", {"Expr"}, "Variables", st::var("old")))));
  CORVANE_TRY(declared_step(st::run(egraph, st::relation("all_binary_vars", {"Variables"}))));
  return declared_step(st::run(egraph, st::relation("set_like_of", {"Type", "Type"})));
}

namespace {

// A refused declaration on its way out of the kept program's declare,
// which can only throw; the run hands on the failure inside.
struct DeclarationRefused {
  std::shared_ptr<ConstraintDetectionFailure> failure;
};

// The detection predicates and the rules of each requested kind, in the
// order a run gives them.
Result<Unit, ConstraintDetectionFailure> declare_kind_rules(sarvik::EGraph& egraph, const ConstraintHintSet& kinds) {
  CORVANE_TRY(declare_detection_predicates(egraph));
  for (compiler::ConstraintHintName kind : kinds) {
    CORVANE_TRY(declare_hint_functions(kind, egraph));
    CORVANE_TRY(declare_hint_rules(kind, egraph));
  }
  return Unit{};
}

// The kept instance also holds the scheduled forms of the back-off rules,
// which each run would otherwise make and plan again at its first step,
// and the predicates and hint rules of one set of kinds.
template <bool OneHot, bool Sos1>
sarvik::EGraph declared_egraph() {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  auto declared = declare_detection_program(egraph);
  if (!declared.ok()) {
    throw DeclarationRefused{std::make_shared<ConstraintDetectionFailure>(std::move(declared).error())};
  }
  auto prepared = egraph.prepare_scheduled_rules(kBackOffRuleset);
  if (!prepared.ok()) {
    throw DeclarationRefused{std::make_shared<ConstraintDetectionFailure>(wrap_engine_error(prepared.error()))};
  }
  ConstraintHintSet kinds;
  if (OneHot) kinds.insert(compiler::ConstraintHintName::OneHot);
  if (Sos1) kinds.insert(compiler::ConstraintHintName::Sos1);
  auto rules = declare_kind_rules(egraph, kinds);
  if (!rules.ok()) throw DeclarationRefused{std::make_shared<ConstraintDetectionFailure>(std::move(rules).error())};
  return egraph;
}

const sarvik_conversion::KeptProgram& detection_program(const ConstraintHintSet& kinds) {
  static const sarvik_conversion::KeptProgram none{"constraint detection", &declared_egraph<false, false>};
  static const sarvik_conversion::KeptProgram one_hot{"constraint detection: one-hot", &declared_egraph<true, false>};
  static const sarvik_conversion::KeptProgram sos1{"constraint detection: SOS1", &declared_egraph<false, true>};
  static const sarvik_conversion::KeptProgram both{"constraint detection: one-hot, SOS1", &declared_egraph<true, true>};
  const bool one_hot_asked = kinds.contains(compiler::ConstraintHintName::OneHot);
  const bool sos1_asked = kinds.contains(compiler::ConstraintHintName::Sos1);
  if (one_hot_asked) return sos1_asked ? both : one_hot;
  return sos1_asked ? sos1 : none;
}

// The report file, written anew as two-space JSON. A file that cannot be
// written is the run's error, naming the path and the system's text.
Result<Unit, ConstraintDetectionFailure> write_report(const sarvik::report::RunReport& report,
                                                      const std::string& path) {
  auto refused = [&](const std::string& why) -> Result<Unit, ConstraintDetectionFailure> {
    return err(sarvik_failure(
        SarvikConversionError::sarvik_error("cannot write the detection report to `" + path + "`: " + why)));
  };
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return refused(std::strerror(errno));
  auto written = report.to_json_pretty(file);
  const bool closed = std::fclose(file) == 0;
  const int close_error = errno;
  if (!written.ok()) return refused(written.error().message());
  if (!closed) return refused(std::strerror(close_error));
  return Unit{};
}

sarvik::Command print_hints(std::optional<std::uint64_t> max_hints) {
  return sarvik::Command(sarvik::Command::PrintFunction{sarvik::Span(), "hint_detected", max_hints, std::nullopt,
                                                       sarvik::PrintFunctionMode::Default});
}

// A constraint's depth check and, for a simple one within the bound whose
// conversion reads nothing else, its sides converted (convert_sides_alone).
// A conversion that draws nonces draws them from a range handed out ahead
// of the run's generator, as many as a first conversion counted: from
// `first_nonce`, the generator's count of draws when the conversion in
// place would start.
struct PreparedConstraint {
  bool ready = false;  // false: the check threw, and is made again in place
  bool within = false;
  std::optional<ConvertedSides> sides;
  std::size_t nonces = 0;
  std::uint64_t first_nonce = 0;
  // Some node was converted inside a binder's scope, so the records are
  // made over the base environment only when no type they convert reads
  // an environment (sarvik_ast::records_convert_alone).
  bool scoped = false;
  // Some nonce the first conversion drew was a placeholder, past the end
  // of its guessed range (guessed_draws), or all of them.
  bool placeholders = false;
  // The first conversion drew from the range that starts at first_nonce,
  // so its sides are the ones converting again would give.
  bool guessed_right = false;
};

// The trees a simple constraint's conversion reads first: its two sides.
// A family's are read through its pattern and are not read ahead.
std::array<const ast::Expr*, 2> side_roots(const std::vector<const ast::Located<model::Constraint>*>& constraints,
                                           std::size_t index) {
  if (index >= constraints.size()) return {nullptr, nullptr};
  const model::SimpleComparison* simple = constraints[index]->inner.body.simple();
  if (simple == nullptr) return {nullptr, nullptr};
  return {&simple->left.inner, &simple->right.inner};
}

// Reads the sides of constraints [begin, end) ahead of their conversion
// (SourcePrefetch), each a fixed number of constraints before it, and the
// constraint objects holding them before that: trees Python built node by
// node are cold when their conversion reads them. It only allocates, and
// should that fail it is dropped: nothing depends on it.
class SidesReadAhead {
 public:
  SidesReadAhead(const std::vector<const ast::Located<model::Constraint>*>& constraints, std::size_t begin,
                 std::size_t end)
      : constraints_(constraints), end_(end) {
    if (end <= begin + 1) return;
    try {
      prefetch_.emplace();
    } catch (...) {
      return;
    }
    for (std::size_t k = 0; k < kAhead; ++k) step(begin + k);
  }

  // Before constraint `index` is converted.
  void before(std::size_t index) { step(index + kAhead); }

 private:
  static constexpr std::size_t kAhead = sarvik_ast::SourcePrefetch::kAhead;

  void step(std::size_t index) {
    if (!prefetch_) return;
    try {
      prefetch_->step(index < end_ ? side_roots(constraints_, index) : std::array<const ast::Expr*, 2>{});
      if (index + kAhead < end_) {
        sarvik_ast::SourcePrefetch::ask_object(constraints_[index + kAhead], sizeof(ast::Located<model::Constraint>));
      }
    } catch (...) {
      prefetch_.reset();
    }
  }

  const std::vector<const ast::Located<model::Constraint>*>& constraints_;
  std::size_t end_;
  std::optional<sarvik_ast::SourcePrefetch> prefetch_;
};

// Constraints per chunk of the preparation: a constraint takes a few
// microseconds.
constexpr std::size_t kConstraintsPerChunk = 256;

// Prepares constraints [begin, end). The depth check (none when
// `all_within`: all_within_detection_depth) walks on an explicit stack,
// and only trees within the depth bound are converted, without a
// type of theirs (the records are put off), so the conversion fits a pool
// worker's stack: run on a deep stack, each chunk had started a thread of
// its own. Should it run low all the same, its check stops it like any
// other failure. Nothing here may throw out of the chunk: whatever fails is
// left to the registration in place, to fail there in order. A conversion
// drawing nonces counts them against placeholders; its sides are dropped,
// to be converted again once its range is known. The chunk's constraints
// share their leaves: a row's variable and constants had been nodes of
// their own in every row, which the registration then compared node by
// node, out of its cache, with those of the rows before, where a node
// converted in place is the very one met before.
//
// A conversion drawing nonces draws them from its guessed range, the
// `guess` nonces of `guessed` from i * guess, and counts those past it; with
// no guess, it counts placeholders.
void prepare_chunk(const std::vector<const ast::Located<model::Constraint>*>& constraints, std::size_t begin,
                   std::size_t end, const sarvik_ast::ConversionEnv& base, bool all_within,
                   std::span<const sarvik_ast::Nonce> guessed, std::size_t guess,
                   std::vector<PreparedConstraint>& out) {
  sarvik_ast::ConvertedLeaves<sarvik_ast::AnalysisUniverse> leaves;
  sarvik_ast::LocalNonces unused;
  sarvik_ast::ConversionEnv env = base.drawing_from(unused);
  // The chunk's trees are as cold for its worker as for a conversion in
  // place; it reads them ahead up to its end (the next chunk is another
  // worker's).
  SidesReadAhead read_ahead(constraints, begin, end);
  for (std::size_t i = begin; i < end; ++i) {
    PreparedConstraint& p = out[i];
    read_ahead.before(i);
    try {
      p.within = all_within || within_detection_depth(constraints[i]->inner);
      if (p.within) {
        sarvik_ast::LocalNonces counted;
        if (guess > 0) counted = sarvik_ast::LocalNonces::guessed(guessed.subspan(i * guess, guess));
        env.draw_from(counted);
        p.sides = convert_sides_alone(constraints[i]->inner, env, &leaves);
        p.nonces = counted.drawn();
        p.scoped = counted.scoped();
        p.placeholders = counted.past_range();
      }
      p.ready = true;
    } catch (...) {
      p = PreparedConstraint{};
    }
  }
}

// Whether the conversion in place of the prepared constraint draws exactly
// `p.nonces` nonces: a conversion refused ahead, or whose records convert
// a type that may read its environment (and so may draw), is not known to.
bool draws_as_counted(const PreparedConstraint& p) {
  if (!p.ready) return false;
  if (!p.within) return true;
  return p.sides.has_value() && std::ranges::all_of(p.sides->records, [](const auto& r) { return r.type_alone; });
}

// Converts again, each over its range of `ahead` (the generator's next
// nonces), the constraints `again` lists, whose first conversion drew
// nonces. A conversion that draws other than it counted, or fails, is
// left to the registration in place.
void convert_with_nonces(const std::vector<const ast::Located<model::Constraint>*>& constraints,
                         std::span<const std::size_t> again, std::span<const sarvik_ast::Nonce> ahead,
                         const sarvik_ast::ConversionEnv& base, std::vector<PreparedConstraint>& out) {
  sarvik_ast::ConvertedLeaves<sarvik_ast::AnalysisUniverse> leaves;
  sarvik_ast::LocalNonces unused;
  sarvik_ast::ConversionEnv env = base.drawing_from(unused);
  for (std::size_t i : again) {
    PreparedConstraint& p = out[i];
    try {
      sarvik_ast::LocalNonces range(ahead.subspan(p.first_nonce, p.nonces));
      env.draw_from(range);
      p.sides = convert_sides_alone(constraints[i]->inner, env, &leaves);
      if (range.drawn() != p.nonces) p.sides.reset();
    } catch (...) {
      p.sides.reset();
    }
  }
}

// Nonces handed out ahead for the guessed ranges, at most: 8 MiB of them.
constexpr std::size_t kMaxGuessedNonces = std::size_t{1} << 20;

// The nonces each constraint is guessed to draw: as many as the first one
// counts, since the constraints of one model are mostly alike (the rows of
// a long list each draw their sum's few). None when the first draws none,
// or when the guessed ranges would take more than kMaxGuessedNonces.
std::size_t guessed_draws(const std::vector<const ast::Located<model::Constraint>*>& constraints,
                          const sarvik_ast::ConversionEnv& base, bool all_within) {
  std::vector<PreparedConstraint> first(1);
  prepare_chunk(constraints, 0, 1, base, all_within, {}, 0, first);
  const std::size_t draws = first[0].nonces;
  if (draws == 0 || draws > kMaxGuessedNonces / constraints.size()) return 0;
  return draws;
}

// The preparations, in constraint order, when there are enough constraints
// for the pool to pay; none otherwise. The pool prepares them while they
// are registered: the registration takes each chunk as soon as it is
// ready, where it had waited for the last chunk of all. Each constraint
// converts over its own copy of the base environment as it stood before
// the first registration (a copy kept here, which the registration never
// changes) and reads nothing another changes, so what is prepared is what
// the registration in place would convert; the type records are made in
// order at registration. The nonces of those that draw are handed out by
// their counts' running sum, up to the first constraint whose draws are
// not known ahead: past it no range is known. Each is converted over the
// range it would take if every constraint drew as many as the first:
// where the running sum agrees and the range held all its draws, that
// conversion is the one kept. At the first that is not (a list whose rows
// draw unlike), the registration waits for every chunk and has the rest
// of the running sum's constraints that the guess missed converted again
// on the pool, over their ranges of the generator's next nonces: the
// registration has drawn exactly the counts before it, so the generator
// then stands at the first of them. Rows that each draw nonces had all
// been converted twice.
class PreparedConstraints {
 public:
  PreparedConstraints(const std::vector<const ast::Located<model::Constraint>*>& constraints,
                      const sarvik_ast::ConversionEnv& base, bool all_within)
      : constraints_(constraints), base_(base), all_within_(all_within) {
    // At every thread count, so that the names' ids do not depend on it.
    sarvik_ast::intern_fallback_names();
    if (!sarvik::should_parallelize_large(constraints.size())) return;
    guess_ = guessed_draws(constraints, base_, all_within);
    guessed_ = base.nonces_ahead(guess_ * constraints.size());
    drawn_before_ = base.nonces_drawn();
    out_.resize(constraints.size());
    const std::size_t count = (constraints.size() + kConstraintsPerChunk - 1) / kConstraintsPerChunk;
    chunks_.emplace(count, sarvik::thread_count() - 1, [this](std::size_t chunk) {
      const std::size_t begin = chunk * kConstraintsPerChunk;
      const std::size_t end = std::min(constraints_.size(), begin + kConstraintsPerChunk);
      prepare_chunk(constraints_, begin, end, base_, all_within_, guessed_, guess_, out_);
    });
  }

  // The preparation of constraint `index`, once its chunk is ready; none
  // when it was not prepared. Asked for in increasing order of index, each
  // index once, with `base` where the registration stands: the running sum
  // of the nonces drawn goes with it.
  const PreparedConstraint* at(std::size_t index, const sarvik_ast::ConversionEnv& base) {
    if (out_.empty()) return nullptr;
    const std::size_t chunk = index / kConstraintsPerChunk;
    if (chunk >= ready_chunks_) {
      chunks_->await(chunk);
      ready_chunks_ = chunk + 1;
    }
    PreparedConstraint& p = out_[index];
    if (settled_) return p.ready ? &p : nullptr;
    if (counting_ && !draws_as_counted(p)) counting_ = false;
    if (p.nonces > 0 && counting_) {
      p.guessed_right = !p.placeholders && drawn_ == index * guess_;
      if (!p.guessed_right) {
        settle_from(index, base);
        return p.ready ? &p : nullptr;
      }
      p.first_nonce = drawn_before_ + drawn_;
      drawn_ += p.nonces;
    }
    // Sides converted over placeholders, or over a range other than their
    // own, are never registered.
    if (p.nonces > 0 && !p.guessed_right) p.sides.reset();
    return p.ready ? &p : nullptr;
  }

  // Whether the pool prepares them: else each is converted in place.
  bool preparing() const { return !out_.empty(); }

  // All of them, once the pool is done with them.
  std::vector<PreparedConstraint> take() {
    chunks_.reset();
    return std::move(out_);
  }


 private:
  // The running sum from `from`, the first constraint the guess missed, to
  // the first whose draws are not known ahead, once every chunk is ready;
  // those it missed converted again over their ranges of the generator's
  // next nonces, where `base` stands now.
  void settle_from(std::size_t from, const sarvik_ast::ConversionEnv& base) {
    for (; ready_chunks_ < chunks_->size(); ++ready_chunks_) chunks_->await(ready_chunks_);
    settled_ = true;
    std::vector<std::size_t> again;
    std::uint64_t drawn = 0;
    std::size_t counted = from;
    for (; counted < out_.size() && draws_as_counted(out_[counted]); ++counted) {
      PreparedConstraint& p = out_[counted];
      if (p.nonces == 0) continue;
      p.first_nonce = drawn;
      p.guessed_right = !p.placeholders && drawn_ + drawn == counted * guess_;
      drawn += p.nonces;
      if (!p.guessed_right) again.push_back(counted);
    }
    for (std::size_t i = from; i < out_.size(); ++i) {
      if (out_[i].nonces > 0 && !out_[i].guessed_right) out_[i].sides.reset();
    }
    if (!again.empty()) {
      const std::vector<sarvik_ast::Nonce> ahead = base.nonces_ahead(drawn);
      sarvik::parallel_for(
          again.size(),
          [&](std::size_t begin, std::size_t end) {
            convert_with_nonces(constraints_, std::span(again).subspan(begin, end - begin), ahead, base_, out_);
          },
          kConstraintsPerChunk);
    }
    for (std::size_t i = from; i < counted; ++i) {
      if (out_[i].nonces > 0) out_[i].first_nonce += base.nonces_drawn();
    }
  }

  const std::vector<const ast::Located<model::Constraint>*>& constraints_;
  const sarvik_ast::ConversionEnv base_;
  const bool all_within_;
  std::size_t guess_ = 0;
  std::vector<sarvik_ast::Nonce> guessed_;
  std::uint64_t drawn_before_ = 0;
  std::vector<PreparedConstraint> out_;
  // The registration's place: the chunks it has awaited, whether every
  // constraint so far drew as counted, and the nonces they drew; settled
  // once the guess missed and the rest were converted again.
  std::size_t ready_chunks_ = 0;
  bool counting_ = true;
  bool settled_ = false;
  std::uint64_t drawn_ = 0;
  // Last: destroyed first, it waits for the pool's tasks, which read and
  // write all of the above.
  std::optional<sarvik::InOrderChunks> chunks_;
};

// Whether the prepared sides are what converting in place would give now:
// their nonces start where the generator stands, and, when they drew any
// or a node was converted inside a binder's scope, their records neither
// draw (which would take the generator's next nonces ahead of the
// conversion's) nor read the environment a node was converted in.
bool takes_prepared(const PreparedConstraint& p, const sarvik_ast::ConversionEnv& base, const ARecord& record) {
  if (p.nonces == 0 && !p.scoped) return true;
  if (p.nonces > 0 && base.nonces_drawn() != p.first_nonce) return false;
  return sarvik_ast::records_convert_alone<sarvik_ast::AnalysisUniverse>(p.sides->records, record);
}

// Frees `parts` in a task of `scope`: the task does nothing but own them,
// and is dropped once run.
template <class... Parts>
void free_on(sarvik::TaskScope& scope, Parts&&... parts) {
  scope.spawn(sarvik::owning_task([gone = std::tuple<std::decay_t<Parts>...>(std::move(parts)...)] {}));
}

// Whether the caller's measure of the problem puts every constraint within
// detection's depth bound: the constraints' own measures, a walk of every
// side, would then all agree.
bool all_within_detection_depth(const DetectionSettings& settings) {
  return settings.deepest_expression && *settings.deepest_expression <= kMaxDetectionDepth;
}

// The steps' extent and the record's size before a constraint is written.
struct WrittenSoFar {
  sarvik::GroundFacts::Extent steps;
  std::size_t entries = 0;
  std::size_t nodes = 0;
};

WrittenSoFar written_so_far(const AFacts& facts, const ARecord& record) {
  return WrittenSoFar{facts.step_extent(), record.entries().size(), facts.step_nodes()};
}

// Constraints of one model are mostly alike: room in the steps for `rest`
// more constraints at the extent the first took since `before`, and for the
// type facts of all (a set of two operands per record entry), made once,
// where the steps' lists had grown by copying themselves over a dozen times
// at 10^4 constraints; likewise room in the table of the nodes met, whose
// map had been rehashed at every doubling. A first constraint of more than
// kAlikeSteps steps is no guide to the rest, which then grow as they come;
// nor is it for more than kAlikeRoom steps in all, past which the lists grow
// as they come too (a first constraint larger than the rest would otherwise
// ask for room the run never uses).
void reserve_alike_steps(AFacts& facts, const ARecord& record, const WrittenSoFar& before, std::size_t rest) {
  constexpr std::size_t kAlikeSteps = 256;
  constexpr std::size_t kAlikeRoom = std::size_t{1} << 24;
  const WrittenSoFar now = written_so_far(facts, record);
  const std::size_t steps = now.steps.steps - before.steps.steps;
  if (steps == 0 || steps > kAlikeSteps) return;
  rest = std::min(rest, kAlikeRoom / steps);
  const std::size_t entries = now.entries - before.entries;
  const std::size_t facts_after = now.entries + entries * rest;
  facts.reserve_steps(sarvik::GroundFacts::Extent{
      steps * rest + facts_after, (now.steps.operands - before.steps.operands) * rest + 2 * facts_after,
      (now.steps.written - before.steps.written) * rest});
  facts.reserve_step_nodes((now.nodes - before.nodes) * rest);
}

// Room in the type record for `rest` more constraints at the entries the
// first added since `before` (each row of a long list records its own few
// nodes: its index, subscripts and sums), where the record's three lists
// had grown by copying themselves over at every doubling. Bounded as the
// steps' room is.
void reserve_alike_records(ARecord& record, std::size_t before, std::size_t rest) {
  constexpr std::size_t kAlikeEntries = 256;
  constexpr std::size_t kAlikeRoom = std::size_t{1} << 20;
  const std::size_t entries = record.entries().size() - before;
  if (entries == 0 || entries > kAlikeEntries) return;
  record.reserve(std::min(entries * std::min(rest, kAlikeRoom), kAlikeRoom));
}

// Prepared constraints whose records a pool task makes, in order, in
// batches of this many: a batch's task then costs little beside its work,
// and the last batch, made here once the sides are written, little time.
constexpr std::size_t kRecordsPerBatch = 128;

// Whether the records of a prepared constraint may be made apart from its
// registration: its sides drew no nonce and were converted in no binder's
// scope, so it takes its sides whatever the record holds (takes_prepared),
// and the nonces the registration draws afterwards do not move. Its
// records are made apart only when they read neither the environment nor
// the generator (RecordReplay).
bool replays_apart(const PreparedConstraint& p) { return p.nonces == 0 && !p.scoped; }

// The records of prepared constraints made on the pool while the
// registration writes their facts. Each batch makes the records of its
// constraints in `record` in order, after those of every earlier
// constraint, so the record is the one making them in place would leave.
// A constraint whose records could read the environment or draw a nonce
// (sarvik_ast::records_convert_alone, over the record as the earlier ones
// left it) is turned down, to be made in place with what follows; the
// environment the batches convert over draws locally all the same, so
// that no batch ever touches the generator the registration draws from.
struct RecordReplay {
  RecordReplay(const sarvik_ast::ConversionEnv& base, ARecord& record)
      : env(base.drawing_from(nonces)), batches([this, &record](const ConvertedSides* sides) {
          if (!sarvik_ast::records_convert_alone<sarvik_ast::AnalysisUniverse>(sides->records, record)) {
            return false;
          }
          sarvik_ast::record_deferred<sarvik_ast::AnalysisUniverse>(sides->records, env, record);
          return true;
        }) {}

  sarvik_ast::LocalNonces nonces;
  const sarvik_ast::ConversionEnv env;
  // Last: destroyed first, it waits for a batch that reads the above.
  sarvik::InOrderBatches<const ConvertedSides*> batches;
};

// Steps 11 to 17 on an instance with the declarations made.
Result<DetectedHintRows, ConstraintDetectionFailure> run_declared(sarvik::EGraph& egraph,
                                                                  const ast::Located<model::Problem>& located,
                                                                  const DetectionSettings& settings,
                                                                  DetectionTracer* tracer, bool write_steps,
                                                                  bool& steps_refused, sarvik::TaskScope* beside,
                                                                  RowTerms row_terms) {
  const model::Problem& problem = located.inner;
  sarvik::report::RunReport report;

  // Step 11: the names of the namespace bound in one base environment,
  // placeholders, then decision variables, then named expressions, so
  // that the conversions' own variables of those names come after them.
  ARecord record;
  sarvik_ast::ConversionEnv base = sarvik_ast::ConversionEnv::default_env();
  const model::Namespace& ns = problem.namespace_;
  for (const auto& entry : ns.placeholders()) base.bind_fresh(entry.first);
  for (const auto& entry : ns.decision_vars()) base.bind_fresh(entry.first);
  for (const auto& entry : ns.named_exprs()) base.bind_fresh(entry.first);
  if (auto fault = detection_fault_text("model_analysis")) {
    return err(detection_failure(ConstraintDetectionError::model(
        std::move(model_sarvik_error(SarvikConversionError::sarvik_error(std::move(*fault)))).error)));
  }
  // The facts go to the instance as steps, except in a traced run (it
  // records the commands) and when a named expression's union, which only
  // the rule enters, is among them.
  AFacts facts = write_steps ? AFacts(egraph) : AFacts();
  auto analysed = declare_model_analysis(problem, egraph, base, record, facts);
  if (!analysed.ok()) {
    model::ModelErrorWithStack e = std::move(analysed).error();
    ConstraintDetectionFailure failure = detection_failure(ConstraintDetectionError::model(std::move(e.error)));
    for (auto& frame : e.call_stack.frames) failure.push(compiler::detection_frame::ModelItem{std::move(frame)});
    return err(std::move(failure));
  }

  // Step 12: the constraints by name, each name's definitions in order,
  // each one's typed nodes looked up among the steps while they are fresh.
  // Many constraints have their depth checked and their sides converted
  // ahead, on the pool, a chunk ahead of their registration or more.
  std::vector<const ast::Located<model::Constraint>*> constraints;
  for (const auto& [name, definitions] : problem.constraint_map) {
    for (const ast::Located<model::Constraint>& constraint : definitions) constraints.push_back(&constraint);
  }
  const bool all_within = all_within_detection_depth(settings);
  PreparedConstraints prepared(constraints, base, all_within);
  st::RecordedNodeOperands<sarvik_ast::AnalysisUniverse> noted;
  const WrittenSoFar before_first = write_steps ? written_so_far(facts, record) : WrittenSoFar{};
  const std::size_t entries_before_first = record.entries().size();
  // The records of prepared constraints that take them as they are made
  // on the pool, a batch at a time in order, while the sides' facts are
  // written here (RecordReplay).
  RecordReplay replay(base, record);
  auto settle = [&] {
    replay.batches.wait();
    for (const ConvertedSides* sides : replay.batches.take_rest()) record_converted(*sides, base, record);
  };
  auto settled = [&](Result<Unit, ConstraintDetectionFailure> registered) {
    if (!registered.ok()) settle();
    return registered;
  };
  // Converted in place, the constraints' trees are read ahead of their
  // conversion; prepared on the pool, each chunk reads its own ahead
  // (prepare_chunk).
  SidesReadAhead read_ahead(constraints, 0, prepared.preparing() ? 0 : constraints.size());
  for (std::size_t index = 0; index < constraints.size(); ++index) {
    const ast::Located<model::Constraint>& constraint = *constraints[index];
    read_ahead.before(index);
    if (auto fault = fault_at("register_constraint")) {
      settle();
      ConstraintDetectionFailure failure = std::move(*fault);
      failure.push(compiler::detection_frame::RegisterConstraint{constraint.inner.name, constraint.src_span});
      return err(std::move(failure));
    }
    const PreparedConstraint* ahead = prepared.at(index, base);
    if (ahead != nullptr ? ahead->within : all_within || within_detection_depth(constraint.inner)) {
      if (index > 0 && ahead != nullptr && ahead->sides && replays_apart(*ahead) && replay.batches.taking()) {
        CORVANE_TRY(settled(register_converted_source(egraph, constraint, *ahead->sides, facts)));
        replay.batches.add(&*ahead->sides);
        if (replay.batches.pending() >= kRecordsPerBatch && !replay.batches.busy()) {
          replay.batches.wait();
          noted.note(facts, record);
          replay.batches.start();
        }
        continue;
      }
      settle();
      if (ahead != nullptr && ahead->sides && takes_prepared(*ahead, base, record)) {
        CORVANE_TRY(register_converted(egraph, constraint, *ahead->sides, base, record, facts));
        base.skip_nonces(ahead->nonces);
      } else {
        CORVANE_TRY(register_constraint(egraph, constraint, index, base, record, facts));
      }
      noted.note(facts, record);
      if (write_steps && index == 0) reserve_alike_steps(facts, record, before_first, constraints.size() - 1);
      if (index == 0) reserve_alike_records(record, entries_before_first, constraints.size() - 1);
    } else {
      corvane::log(LogLevel::Debug, kLogTarget,
                   "left the constraint `" + constraint.inner.name + "` out of detection: it is too deep");
    }
  }
  settle();
  noted.note(facts, record);

  // Step 13: every recorded type as a fact, in record order, then all the
  // facts gathered so far as one program. The facts' one-off run is no
  // part of the detection report.
  if (auto fault = fault_at("type_facts")) return err(std::move(*fault));
  st::push_type_of_actions(facts, record, &noted);
  // Nothing reads the type records or the sides converted ahead from here
  // on. Freed at the run's end, node by node on its own thread, they had
  // been a tenth of its serial work at 15 threads. With no thread beside
  // this one they are freed now, while the walk above has them cached and
  // before the run allocates its tables, which take over the memory:
  // handed to the scope, they were freed cold after the run, 3 to 4 ms
  // more of a run over 10^4 single rows.
  if (beside != nullptr && sarvik::thread_count() > 1) {
    free_on(*beside, std::move(record), prepared.take());
  } else {
    const ARecord gone = std::move(record);
    const auto sides = prepared.take();
  }
  if (write_steps) {
    sarvik::GroundFacts steps = facts.take_steps();
    if (steps.steps() > 0) {
      auto entered = sarvik_conversion::run_ground_facts_program(egraph, kFactsRuleset, std::move(steps));
      if (entered.ok() && !entered.value()) {
        steps_refused = true;
        return err(sarvik_failure(SarvikConversionError::sarvik_error("the facts took no ground road")));
      }
      if (!entered.ok()) CORVANE_TRY(run_step(err(std::move(entered).error())));
    }
  }
  std::vector<sarvik::Action> program = facts.take_actions();
  // A traced run records the commands it ran, so it takes the rule.
  if (!program.empty() && tracer != nullptr) {
    CORVANE_TRY(run_step(sarvik_conversion::run_action_program(egraph, kFactsRuleset, std::move(program))));
  } else if (!program.empty()) {
    CORVANE_TRY(run_step(sarvik_conversion::run_ground_action_program(egraph, kFactsRuleset, std::move(program))));
  }

  // Steps 14 and 15: the detection predicates and the requested kinds.
  // A kept instance holds them already.
  if (tracer != nullptr) CORVANE_TRY(declare_kind_rules(egraph, settings.constraint_hints));

  // Step 16: the schedule. A saturating loop is bounded; hints found up
  // to the bound are read back all the same (fewer hints are never wrong).
  // The command is shared with the kept declared state, so the bound is
  // set, or cleared, on every run.
  sarvik::experimental::RunScheduleCommand* run_schedule = sarvik::experimental::run_schedule_command(egraph);
  const std::uint64_t max_rows = saturation_max_rows(sarvik::experimental::total_rows(egraph));
  if (run_schedule != nullptr) {
    run_schedule->set_saturation_bound(
        settings.max_iter ? std::nullopt
                          : std::optional(sarvik::experimental::SaturationBound{kSaturationMaxPasses, max_rows}));
  }
  if (auto fault = fault_at("schedule")) return err(std::move(*fault));
  const sarvik_conversion::ScheduleSpec schedule =
      detection_schedule(sarvik_conversion::BackOffSettings{settings.match_limit, settings.ban_length},
                         settings.max_iter);
  merge_run_reports(report, CORVANE_TRY(run_step(sarvik_conversion::run_detection_schedule(schedule, egraph))));
  if (run_schedule != nullptr && run_schedule->saturation_bound_reached()) {
    corvane::log(LogLevel::Warn, kLogTarget,
        fmt::format("constraint detection stopped at its bound ({} iterations or {} rows) before saturation; "
                    "the hints found so far are used",
                    kSaturationMaxPasses, max_rows));
  }

  // Step 17: the rows of hint_detected.
  if (auto fault = fault_at("print")) return err(std::move(*fault));
  // An untraced run reads the rows back without the print command, in
  // chunks on the pool; the outputs of that command hold no run report.
  if (tracer == nullptr) {
    auto read = read_back_detected_hints(egraph, settings.max_hints, row_terms);
    if (!read.ok()) return err(wrap_engine_error(read.error()));
    if (settings.report_path) CORVANE_TRY(write_report(report, *settings.report_path));
    return std::move(read).value();
  }
  std::vector<sarvik::Command> print;
  print.push_back(print_hints(settings.max_hints));
  std::vector<sarvik::CommandOutput> printed = CORVANE_TRY(run_step(egraph.run_program(std::move(print))));
  merge_run_reports(report, printed);
  auto finished = tracer->finish(egraph, report);
  if (!finished.ok()) return err(wrap_engine_error(finished.error()));

  if (settings.report_path) CORVANE_TRY(write_report(report, *settings.report_path));
  return DetectedHintRows(std::move(printed));
}

// The run on a kept instance; none when its facts took no ground road as
// steps, the instance then dropped.
std::optional<Result<DetectedHintRows, ConstraintDetectionFailure>> run_leased(
    const ast::Located<model::Problem>& located, const DetectionSettings& settings, bool write_steps,
    sarvik::TaskScope* beside, RowTerms row_terms) {
  std::optional<sarvik_conversion::KeptEGraph> lease;
  try {
    lease.emplace(sarvik_conversion::lease_kept_egraph(detection_program(settings.constraint_hints)));
  } catch (const DeclarationRefused& refused) {
    return Result<DetectedHintRows, ConstraintDetectionFailure>(err(std::move(*refused.failure)));
  }
  try {
    bool refused = false;
    auto result = run_declared(lease->egraph(), located, settings, nullptr, write_steps, refused, beside, row_terms);
    if (refused) {
      lease->spoil();
      return std::nullopt;
    }
    // Only a run that went through is known to leave nothing behind that
    // the restore cannot undo: a failed one, or one stopped at the bound
    // (the command remembers that it was reached), drops its instance.
    sarvik::experimental::RunScheduleCommand* run_schedule =
        sarvik::experimental::run_schedule_command(lease->egraph());
    if (!result.ok() || (run_schedule != nullptr && run_schedule->saturation_bound_reached())) lease->spoil();
    // The rows read back are the run's own values, so the instance can be
    // restored beside what the caller does with them.
    if (beside != nullptr) lease->restore_on(*beside);
    return result;
  } catch (...) {
    lease->spoil();
    throw;
  }
}


}  // namespace

// The command computes extraction costs over what its rows reach, most of
// the instance here, before it lists a row, which at thousands of
// constraints costs more than the schedule; the output with no row, the
// declaration alone, is made here.
sarvik_conversion::RunResult list_detected_hints(sarvik::EGraph& egraph, std::optional<std::uint64_t> max_hints) {
  const auto found = egraph.functions().find("hint_detected");
  if (found != egraph.functions().end() &&
      (max_hints == std::uint64_t{0} || egraph.backend().table_size(found->second.backend_id) == 0)) {
    std::vector<sarvik::CommandOutput> outputs;
    outputs.emplace_back(sarvik::CommandOutput::PrintFunction{found->second, sarvik::TermDag(), {},
                                                              sarvik::PrintFunctionMode::Default});
    return outputs;
  }
  std::vector<sarvik::Command> print;
  print.push_back(print_hints(max_hints));
  return egraph.run_program(std::move(print));
}

Result<DetectedHintRows, ConstraintDetectionFailure> detect_constraint_hints(
    const ast::Located<model::Problem>& located, const DetectionSettings& settings, DetectionTracer* tracer,
    sarvik::TaskScope* beside, RowTerms row_terms) {
  // Every hint rule starts from a comparison term's sources, so without a
  // constraint no row of hint_detected can arise: the run would only pay
  // for its declarations and schedule to list nothing. A report asked for
  // is still the run's.
  if (located.inner.constraint_map.empty() && !settings.report_path) return DetectedHintRows();
  if (auto fault = fault_at("declarations")) return err(std::move(*fault));
  if (tracer != nullptr) {
    sarvik::EGraph egraph = sarvik::experimental::new_experimental();
    tracer->attach(egraph);
    CORVANE_TRY(declare_detection_program(egraph));
    bool refused = false;
    return run_declared(egraph, located, settings, tracer, false, refused, nullptr, RowTerms::Kept);
  }
  const bool write_steps = located.inner.namespace_.named_exprs().empty();
  auto result = run_leased(located, settings, write_steps, beside, row_terms);
  // Steps that did not resolve leave the run to the actions' road, on an
  // instance of its own: the first one saw the model's commands.
  if (!result) return std::move(*run_leased(located, settings, false, beside, row_terms));
  return std::move(*result);
}

}  // namespace corvane::detection
