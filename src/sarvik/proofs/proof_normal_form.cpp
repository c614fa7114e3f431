// Proof normal form of queries.
#include "sarvik/proofs/proof_normal_form.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "support/deep_stack.h"
#include "support/stack_per_level.h"
#include "support/internal_error.h"
#include "support/log.h"
#include "support/stack_guard.h"

namespace sarvik {

namespace {

constexpr std::string_view kNormalFormTarget = "sarvik::proofs::proof_normal_form";
// This is 256 KiB. The recursive functions below stop with an InternalError once the stack comes
// near this reserve, rather than running off its end.
constexpr std::size_t kNormalFormStackReserve = std::size_t{256} << 10;
// The normaliser's frame at one nesting level.
constexpr std::size_t kNormalFormStackPerLevel = corvane::stack_bytes_per_level(1024);

// True for constructors and custom functions alike; primitives, variables and literals give false.
// Callers that care about the subtype test it themselves.
bool is_table_call(const ResolvedExpr& e) { return e.is_call() && e.as_call().head.is_func(); }

// Holds references to the generator and the output list. Lifted facts are appended while an
// expression is being rewritten, and the caller appends the rewritten fact afterwards, which is
// what puts a variable's defining fact before its use.
class QueryNormalizer {
 public:
  QueryNormalizer(SymbolGen& symbol_gen, std::vector<ResolvedFact>& facts) : symbol_gen_(symbol_gen), facts_(facts) {}

  // Recurses once per nesting level; the caller runs it on a stack sized
  // for the deepest fact.
  ResolvedExpr expr(ResolvedExpr e) {
    if (corvane::stack_nearly_exhausted(kNormalFormStackReserve)) {
      throw corvane::InternalError("query too deep to put into proof normal form");
    }
    if (!e.is_call()) return e;
    auto& call = e.as_call();
    if (call.head.is_primitive()) {
      // Under a primitive even a constructor call is lifted, while a nested primitive stays and is
      // searched further. (+ (f x) 1) appends (= (f x) v) and becomes (+ v 1).
      for (ResolvedExpr& arg : call.args) arg = is_table_call(arg) ? lift(std::move(arg), "v", false) : expr(std::move(arg));
      return e;
    }
    if (call.head.as_func().subtype == DeclSubtype::Custom) return lift(std::move(e), "n", true);
    // A constructor call may stay nested, so just its arguments are rewritten.
    for (ResolvedExpr& arg : call.args) arg = expr(std::move(arg));
    return e;
  }

  // The call's arguments normalised, the call bound to a fresh variable by
  // a new fact, and the variable in its place.
  ResolvedExpr lift(ResolvedExpr e, std::string_view hint, bool warn) {
    // The call as written, for the warning, before its arguments change.
    std::optional<std::string> original;
    if (warn && corvane::log_enabled(corvane::LogLevel::Warn, kNormalFormTarget)) original = e.to_string();
    auto& call = e.as_call();
    // Rewriting the arguments first appends their facts, and draws their variables, ahead of this
    // call's. For custom f and g, (f (g x)) yields (= (g x) n1), then (= (f n1) n2), and n2 is
    // returned.
    for (ResolvedExpr& arg : call.args) arg = expr(std::move(arg));
    // The span is copied, and the output sort read below, before the expression is moved into its
    // fact; `call` refers into that expression.
    const Span span = call.span;
    ResolvedVar var{symbol_gen_.fresh(hint), call.head.output_sort(), false};
    ResolvedExpr replacement = ResolvedExpr::var(span, var);
    facts_.push_back(ResolvedFact::eq(span, std::move(e), replacement));
    if (original) {
      corvane::log(corvane::LogLevel::Warn, kNormalFormTarget,
                   fmt::format("Input program not in proof normal form! All function calls must be top-level in "
                               "query.\n{0:12}Original fact: {1}\n{0:12}New top level fact: {2}\n{0:12}Replace with "
                               "new variable {3}\n{0:16}",
                               "", *original, facts_.back().to_string(), replacement.to_string()));
    }
    return replacement;
  }

 private:
  SymbolGen& symbol_gen_;
  std::vector<ResolvedFact>& facts_;
};

// An equality counts as deep as its deeper side, and an empty list gives 0.
std::size_t deepest_fact(const std::vector<ResolvedFact>& facts) {
  std::size_t deepest = 0;
  for (const ResolvedFact& fact : facts) {
    const std::size_t d = fact.is_eq() ? std::max(fact.as_eq().left.depth(), fact.as_eq().right.depth())
                                       : fact.as_fact().depth();
    deepest = std::max(deepest, d);
  }
  return deepest;
}

std::vector<ResolvedFact> normalize_facts_here(SymbolGen& symbol_gen, std::vector<ResolvedFact> facts) {
  std::vector<ResolvedFact> out;
  QueryNormalizer normalizer(symbol_gen, out);
  for (ResolvedFact& fact : facts) {
    if (!fact.is_eq()) {
      // A bare custom call is lifted as well: (f x) becomes the fact (= (f x) n) followed by the
      // fact n.
      ResolvedExpr e = normalizer.expr(fact.as_fact());
      out.push_back(ResolvedFact::fact(std::move(e)));
      continue;
    }
    const auto& eq = fact.as_eq();
    if (is_function_fact(fact)) {
      // The call already stands where normal form wants it, so only its arguments are rewritten.
      // Passing the whole call to expr would lift it into one more variable and write a warning.
      // The right side is a variable and needs nothing.
      ResolvedExpr call = eq.left;
      for (ResolvedExpr& arg : call.as_call().args) arg = normalizer.expr(std::move(arg));
      out.push_back(ResolvedFact::eq(eq.span, std::move(call), eq.right));
      continue;
    }
    // The left side goes first, so facts lifted from it precede those from the right. With the
    // sides swapped, (= v (f x)) is no function fact: it becomes (= (f x) n) and then (= v n).
    ResolvedExpr left = normalizer.expr(eq.left);
    ResolvedExpr right = normalizer.expr(eq.right);
    out.push_back(ResolvedFact::eq(eq.span, std::move(left), std::move(right)));
  }
  return out;
}

}  // namespace

bool is_function_fact(const ResolvedFact& fact) {
  if (!fact.is_eq()) return false;
  const auto& eq = fact.as_eq();
  // The test depends on the sides: call on the left, variable on the right. The proof reader uses
  // the same test to choose how a premise is matched.
  return is_table_call(eq.left) && eq.left.as_call().head.as_func().subtype == DeclSubtype::Custom && eq.right.is_var();
}

std::vector<ResolvedFact> normalize_facts(SymbolGen& symbol_gen, std::vector<ResolvedFact> facts) {
  // One frame of the normaliser per nesting level.
  return corvane::run_with_deep_stack([&] { return deepest_fact(facts); }, kNormalFormStackPerLevel,
                                      [&] { return normalize_facts_here(symbol_gen, std::move(facts)); });
}

ResolvedSchedule normalize_schedule(ResolvedSchedule schedule, SymbolGen& symbol_gen) {
  // Nested schedules recurse on the caller's own stack, unlike facts, which get a stack sized for
  // their depth; hence the check at each level.
  if (corvane::stack_nearly_exhausted(kNormalFormStackReserve)) {
    throw corvane::InternalError("schedule too deep to put into proof normal form");
  }
  using S = ResolvedSchedule;
  switch (schedule.kind()) {
    case S::Kind::Saturate: {
      auto& inner = std::get<S::SaturateNode>(schedule.node()).schedule;
      *inner = normalize_schedule(std::move(*inner), symbol_gen);
      return schedule;
    }
    case S::Kind::Repeat: {
      auto& inner = std::get<S::RepeatNode>(schedule.node()).schedule;
      *inner = normalize_schedule(std::move(*inner), symbol_gen);
      return schedule;
    }
    case S::Kind::Sequence:
      for (S& s : std::get<S::SequenceNode>(schedule.node()).schedules) s = normalize_schedule(std::move(s), symbol_gen);
      return schedule;
    case S::Kind::Run: {
      auto& until = std::get<S::RunNode>(schedule.node()).config.until;
      // A run without an :until condition is left as it is.
      if (until) *until = normalize_facts(symbol_gen, std::move(*until));
      return schedule;
    }
  }
  return schedule;
}

ResolvedCommand normalize_command(ResolvedCommand command, SymbolGen& symbol_gen) {
  using C = ResolvedCommand;
  if (command.is<C::Rule>()) {
    auto& body = command.as<C::Rule>().body;
    // Only the body is a query; the rule's actions are not touched.
    body = normalize_facts(symbol_gen, std::move(body));
  } else if (command.is<C::Check>()) {
    auto& facts = command.as<C::Check>().facts;
    facts = normalize_facts(symbol_gen, std::move(facts));
  } else if (command.is<C::RunSchedule>()) {
    auto& schedule = command.as<C::RunSchedule>().schedule;
    schedule = normalize_schedule(std::move(schedule), symbol_gen);
  } else if (command.is<C::Fail>()) {
    auto& inner = command.as<C::Fail>().command;
    *inner = normalize_command(std::move(*inner), symbol_gen);
  }
  return command;
}

}  // namespace sarvik
