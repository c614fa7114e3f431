// Fuzz target: the constraint-hint parser on zelqa.v1.ConstraintHints bytes
// from outside, against a small instance whose ids the fuzzer finds easily
// (variables 0-5, active constraints 0-5, removed constraints 6 and 7).
#include <cstddef>
#include <cstdint>
#include <utility>

#include "fuzz_check.h"
#include "zelqa/instance.h"

namespace {

using corvane::fuzz::require;

struct Context {
  zelqa::VariableMap variables;
  zelqa::ConstraintMap constraints;
  zelqa::RemovedConstraintMap removed;

  Context() {
    for (std::uint64_t i = 0; i < 6; ++i) {
      zelqa::VariableID id(i);
      variables.emplace(id, zelqa::DecisionVariable::create(id, zelqa::Kind::Binary, zelqa::Bound::of_binary(),
                                                            std::nullopt, zelqa::ATol(1e-6))
                                .value());
      constraints.emplace(zelqa::ConstraintID(i), constraint(i));
    }
    for (std::uint64_t i = 6; i < 8; ++i)
      removed.emplace(zelqa::ConstraintID(i), zelqa::RemovedConstraint{constraint(i), "fuzz", {}});
  }

  static zelqa::Constraint constraint(std::uint64_t id) {
    zelqa::Constraint c;
    c.id = zelqa::ConstraintID(id);
    c.function = zelqa::Function::variable(zelqa::VariableID(0));
    return c;
  }

  zelqa::HintContext hints() const { return {variables, constraints, removed}; }
};

// Every kept hint names active constraints and known variables only.
void check_kept(const zelqa::ConstraintHints& hints, const zelqa::HintContext& ctx) {
  for (const auto& h : hints.one_hot_constraints) {
    require(ctx.constraints.contains(h.constraint_id), "a kept OneHot hint names an inactive constraint");
    for (auto v : h.decision_variables)
      require(ctx.decision_variables.contains(v), "a kept OneHot hint names an unknown variable");
  }
  for (const auto& h : hints.sos1_constraints) {
    require(ctx.constraints.contains(h.binary_constraint_id), "a kept Sos1 hint names an inactive constraint");
    for (auto id : h.big_m_constraint_ids)
      require(ctx.constraints.contains(id), "a kept Sos1 hint names an inactive big-M constraint");
    for (auto v : h.decision_variables)
      require(ctx.decision_variables.contains(v), "a kept Sos1 hint names an unknown variable");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Context context;
  zelqa::v1::ConstraintHints message;
  if (!message.ParseFromArray(data, static_cast<int>(size))) return -1;  // not a message: not kept in the corpus
  const zelqa::HintContext ctx = context.hints();
  auto parsed = zelqa::ConstraintHints::parse(message, ctx);
  if (!parsed.ok()) {
    // The failure renders, with its traceback.
    require(!parsed.error().message().empty(), "a parse error without a message");
    return 0;
  }
  zelqa::ConstraintHints hints = std::move(parsed).value();
  check_kept(hints, ctx);
  // What was kept reads back unchanged from its own message form.
  zelqa::ConstraintHints copy = hints;
  auto again = zelqa::ConstraintHints::parse(std::move(copy).to_message(), ctx);
  require(again.ok(), "kept hints do not parse back");
  require(again.value() == hints, "kept hints change when parsed back");
  return 0;
}
