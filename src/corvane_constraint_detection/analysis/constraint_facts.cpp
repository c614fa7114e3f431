// The source facts of constraints.
#include "corvane_constraint_detection/analysis/constraint_facts.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/analysis/engine_steps.h"
#include "corvane_constraint_detection/analysis/family_derived_rule.h"
#include "corvane_model/constraint_normalize.h"
#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
using sarvik_ast::AnalysisUniverse;
using AExpr = sarvik_ast::CVExpr<AnalysisUniverse>;

sarvik_ast::MathBinOp sense_operator(model::ConstraintSense sense) {
  switch (sense) {
    case model::ConstraintSense::Equal:
      return sarvik_ast::MathBinOp::Eql;
    case model::ConstraintSense::LessThanEq:
      return sarvik_ast::MathBinOp::Leq;
    case model::ConstraintSense::GreaterThanEq:
      return sarvik_ast::MathBinOp::Geq;
  }
  return sarvik_ast::MathBinOp::Eql;
}

// (set (constraint_sources E) (set-of (MkConstraintSource NAME (Single)))),
// written as steps: the comparison in place, then the value's literal and
// calls in the order its expression would be planned.
void single_source_steps(AFacts& facts, const AExpr& comparison, const std::string& name) {
  using Operand = AFacts::Operand;
  const Operand key = facts.in_place_operand(comparison);
  const Operand text = facts.literal_operand(sarvik::Literal::string(name));
  const Operand single = facts.call_operand("Single", {});
  const Operand source_args[] = {text, single};
  const Operand source = facts.call_operand("MkConstraintSource", source_args);
  const Operand sources = facts.call_operand("set-of", std::span<const Operand>(&source, 1));
  facts.set_operands("constraint_sources", std::span<const Operand>(&key, 1), sources);
}

// (set (constraint_sources E) (set-of (MkConstraintSource NAME DOMAIN))).
// The argument lists are built by moving: a braced list copies each
// term, the whole comparison written out in place among them.
void source_fact(AFacts& facts, const AExpr& comparison, const std::string& name, sarvik::Expr domain) {
  std::vector<sarvik::Expr> source_args;
  source_args.reserve(2);
  source_args.push_back(sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::string(name)));
  source_args.push_back(std::move(domain));
  std::vector<sarvik::Expr> sources;
  sources.push_back(st::call("MkConstraintSource", std::move(source_args)));
  // The comparison is named by this fact alone (the type record holds its
  // sides, not the comparison), so it needs no let of its own.
  if (facts.writes_steps()) {
    facts.set_in_place("constraint_sources", comparison, st::call("set-of", std::move(sources)));
    return;
  }
  std::vector<sarvik::Expr> key;
  key.push_back(facts.expr_in_place(comparison));
  facts.push(st::set("constraint_sources", std::move(key), st::call("set-of", std::move(sources))));
}

// A detection run has declared both; a command per constraint to make
// sure would cost a program each. The names are strings made once: the
// table is keyed by strings, and a lookup by a literal had made one per
// constraint, the longer name on the heap.
Result<Unit, ConstraintDetectionFailure> ensure_constraint_rulesets(sarvik::EGraph& egraph) {
  static const std::array<std::string, 2> kRulesets{"MODEL_ANALYSIS", "CONSTRAINT_PROPAGATION"};
  for (const std::string& ruleset : kRulesets) {
    if (!egraph.rulesets().contains(ruleset)) {
      CORVANE_TRY(run_step(sarvik_conversion::ensure_ruleset(egraph, ruleset)));
    }
  }
  return Unit{};
}

// A simple constraint's comparison term over its converted sides.
AExpr simple_comparison(AExpr left, model::ConstraintSense sense, AExpr right) {
  return AExpr::make(
      sarvik_ast::expr::Bin<AnalysisUniverse>{std::move(left), sense_operator(sense), std::move(right)});
}

// The source fact of a simple constraint's comparison term.
void simple_source_fact(AFacts& facts, const AExpr& comparison, const std::string& name) {
  if (facts.writes_steps()) {
    single_source_steps(facts, comparison, name);
    return;
  }
  source_fact(facts, comparison, name, st::call("Single"));
}

Result<Unit, ConstraintDetectionFailure> register_body(sarvik::EGraph& egraph, const model::Constraint& constraint,
                                                       std::size_t index, const sarvik_ast::ConversionEnv& env,
                                                       ARecord& record, AFacts& facts) {
  CORVANE_TRY(ensure_constraint_rulesets(egraph));
  const model::NormalizedConstraint normalized = model::Constraint::normalize(constraint.body);
  if (const model::NormalizedSimple* simple = normalized.simple()) {
    AExpr left = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(simple->left, env, &record);
    AExpr right = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(simple->right, env, &record);
    simple_source_fact(facts, simple_comparison(std::move(left), simple->sense.inner, std::move(right)),
                       constraint.name);
    return Unit{};
  }
  const model::ComparisonFamily& family = *normalized.family();
  const model::FamilyComparisonParts parts = model::Constraint::comparison(family.body);
  const sarvik_ast::BoundSetPattern bound = sarvik_ast::bind_set_pattern(env, parts.pattern.inner);
  const AExpr comparison = sarvik_ast::comparison_to_cvexpr<AnalysisUniverse>(parts.comparison, bound.inner, &record);
  const AExpr elements = sarvik_ast::set_pattern_to_cvexpr<AnalysisUniverse>(bound.pattern);
  const AExpr domain = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(family.domain.expr(), bound.inner,
                                                                               &record);
  sarvik::Expr domain_term = facts.expr(domain);
  sarvik::Expr elements_term = facts.expr(elements);
  source_fact(facts, comparison, constraint.name,
              st::call("Family", {std::move(domain_term), std::move(elements_term)}));
  return add_family_derived_rule(
      egraph, constraint.name, index,
      FamilyParts{family.domain.expr().inner, bound.pattern, bound.outer, elements, comparison}, record);
}

}  // namespace

bool within_detection_depth(const model::Constraint& constraint) {
  if (const model::SimpleComparison* simple = constraint.body.simple()) {
    return !typing::typing_nesting_depth_exceeds(simple->left, kMaxDetectionDepth) &&
           !typing::typing_nesting_depth_exceeds(simple->right, kMaxDetectionDepth);
  }
  const model::ComparisonFamily& family = *constraint.body.family();
  return !typing::typing_nesting_depth_exceeds(family.domain.expr(), kMaxDetectionDepth) &&
         !typing::typing_nesting_depth_exceeds(family.body.function().expr(), kMaxDetectionDepth);
}

namespace {

Result<Unit, ConstraintDetectionFailure> with_register_frame(Result<Unit, ConstraintDetectionFailure> registered,
                                                             const ast::Located<model::Constraint>& constraint) {
  if (registered.ok()) return registered;
  ConstraintDetectionFailure failure = std::move(registered).error();
  failure.push(compiler::detection_frame::RegisterConstraint{constraint.inner.name, constraint.src_span});
  return err(std::move(failure));
}

}  // namespace

Result<Unit, ConstraintDetectionFailure> register_constraint(sarvik::EGraph& egraph,
                                                             const ast::Located<model::Constraint>& constraint,
                                                             std::size_t index, const sarvik_ast::ConversionEnv& env,
                                                             ARecord& record, AFacts& facts) {
  return with_register_frame(register_body(egraph, constraint.inner, index, env, record, facts),
                             constraint);
}

std::optional<ConvertedSides> convert_sides_alone(const model::Constraint& constraint,
                                                  const sarvik_ast::ConversionEnv& env,
                                                  sarvik_ast::ConvertedLeaves<AnalysisUniverse>* leaves) {
  // Only a scalar comparison normalises to one (checking that its sides
  // are numbers); the other shapes become families, registered in place.
  const model::SimpleComparison* simple = constraint.body.simple();
  if (simple == nullptr || simple->shape.kind != typing::StaticBinaryNumericDict::Kind::Scalar) return std::nullopt;
  std::unique_ptr<const model::NormalizedSimple> normalized;
  try {
    const model::NormalizedConstraint whole = model::Constraint::normalize(constraint.body);
    if (whole.simple() == nullptr) return std::nullopt;
    normalized = std::make_unique<const model::NormalizedSimple>(*whole.simple());
  } catch (...) {
    return std::nullopt;
  }
  std::vector<sarvik_ast::DeferredRecord<AnalysisUniverse>> records;
  std::optional<AExpr> left = sarvik_ast::expression_to_cvexpr_alone(normalized->left.inner, env, records, leaves);
  if (!left) return std::nullopt;
  std::optional<AExpr> right = sarvik_ast::expression_to_cvexpr_alone(normalized->right.inner, env, records, leaves);
  if (!right) return std::nullopt;
  AExpr comparison = simple_comparison(*left, normalized->sense.inner, *right);
  return ConvertedSides{std::move(normalized), std::move(*left), std::move(*right), std::move(comparison),
                        std::move(records)};
}

void record_converted(const ConvertedSides& sides, const sarvik_ast::ConversionEnv& env, ARecord& record) {
  // A record converts a type in full (an array's, with its dimension
  // expressions), so it runs on a deep stack as the conversion did.
  run_with_deep_stack([] { return kMaxDetectionDepth; }, 2 * typing::typing_stack_bytes_per_level(),
                      [&] { sarvik_ast::record_deferred<AnalysisUniverse>(sides.records, env, record); });
}

Result<Unit, ConstraintDetectionFailure> register_converted_source(sarvik::EGraph& egraph,
                                                                   const ast::Located<model::Constraint>& constraint,
                                                                   const ConvertedSides& sides, AFacts& facts) {
  return with_register_frame(
      [&]() -> Result<Unit, ConstraintDetectionFailure> {
        CORVANE_TRY(ensure_constraint_rulesets(egraph));
        simple_source_fact(facts, sides.comparison, constraint.inner.name);
        return Unit{};
      }(),
      constraint);
}

Result<Unit, ConstraintDetectionFailure> register_converted(sarvik::EGraph& egraph,
                                                            const ast::Located<model::Constraint>& constraint,
                                                            const ConvertedSides& sides,
                                                            const sarvik_ast::ConversionEnv& env, ARecord& record,
                                                            AFacts& facts) {
  record_converted(sides, env, record);
  return register_converted_source(egraph, constraint, sides, facts);
}

}  // namespace corvane::detection
