// Constraint facts: every constraint's comparison term enters the run's
// engine instance with the constraint it stands for, through the function
// `constraint_sources` (Expr -> ConstraintSources, merged by set union, so
// equal comparisons of several constraints collect all their sources). A
// single constraint's term gets (MkConstraintSource NAME (Single)); a
// family's generic comparison term, under fresh variables for its
// parameter, gets (MkConstraintSource NAME (Family D X)), D its domain and
// X the parameter's expression form.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_constraint_detection/errors/constraint_detection_error.h"
#include "corvane_model/constraint.h"
#include "corvane_model/constraint_normalize.h"

namespace corvane::detection {

// Whether the constraint's expressions are all within kMaxDetectionDepth.
bool within_detection_depth(const model::Constraint& constraint);

// Adds the source fact of `constraint` to the run's facts, or fails with
// the frame RegisterConstraint of the constraint on top. `index` is the
// constraint's position in the run's visiting order; `env` the run's base
// environment, which the conversion reads only (its binders' scopes are
// copies), so it is borrowed: a copy per constraint had been a dozen
// atomic counts.
Result<Unit, ConstraintDetectionFailure> register_constraint(sarvik::EGraph& egraph,
                                                             const ast::Located<model::Constraint>& constraint,
                                                             std::size_t index, const sarvik_ast::ConversionEnv& env,
                                                             ARecord& record, AFacts& facts);

// A simple constraint's sides converted ahead of its registration, with
// the type records the conversion put off.
struct ConvertedSides {
  // The sides the conversion read, where the records point.
  std::unique_ptr<const model::NormalizedSimple> normalized;
  sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> left;
  sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> right;
  // The comparison term over both, made with them: off the registering
  // thread its allocation contends for nothing, and it is freed with them.
  sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> comparison;
  std::vector<sarvik_ast::DeferredRecord<sarvik_ast::AnalysisUniverse>> records;
};

// The conversion of the constraint's sides when it reads nothing but the
// constraint and `env` (sarvik_ast::expression_to_cvexpr_alone), so that it
// may run beside other constraints' on the caller's deep stack; none for a
// family, a comparison that normalises to one, and sides that draw on
// shared state or fail (those are registered by register_constraint).
// The sides share their leaves with those of the other constraints the
// calling thread converts through `leaves`, when given.
std::optional<ConvertedSides> convert_sides_alone(
    const model::Constraint& constraint, const sarvik_ast::ConversionEnv& env,
    sarvik_ast::ConvertedLeaves<sarvik_ast::AnalysisUniverse>* leaves = nullptr);

// register_constraint of a constraint whose sides are converted: the
// records are made in `record` where converting in place makes them, so
// the record, the facts and any failure are register_constraint's.
Result<Unit, ConstraintDetectionFailure> register_converted(sarvik::EGraph& egraph,
                                                            const ast::Located<model::Constraint>& constraint,
                                                            const ConvertedSides& sides,
                                                            const sarvik_ast::ConversionEnv& env, ARecord& record,
                                                            AFacts& facts);

// The type records of converted sides made in `record` over `env`, where
// register_converted makes them.
void record_converted(const ConvertedSides& sides, const sarvik_ast::ConversionEnv& env, ARecord& record);

// register_converted but for the records, which the caller makes
// (record_converted) in the same place among the other constraints'.
Result<Unit, ConstraintDetectionFailure> register_converted_source(sarvik::EGraph& egraph,
                                                                   const ast::Located<model::Constraint>& constraint,
                                                                   const ConvertedSides& sides, AFacts& facts);

}  // namespace corvane::detection
