// Model analysis: what the problem's namespace declares, entered into a
// detection run's engine instance so that the rules can reason about the
// names the converted constraints mention. Every placeholder, decision
// variable and named expression is the term (FVar "name"). A decision
// variable gets its type, one rewrite in MODEL_ANALYSIS per axis from its
// length along the axis to the declared length, and its declared bounds
// as at-most facts in `have`; a placeholder its type; a named expression
// its type and the union of its name with its definition. Category labels
// get nothing.
#pragma once

#include <cstddef>

#include "corvane_model/model_error.h"
#include "corvane_model/problem.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/type_table.h"
#include "sarvik/driver/egraph.h"
#include "support/result.h"

namespace corvane::detection {

using ARecord = sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>;

// The deepest expression detection enters: a deeper constraint or named
// definition is left out of the run (hints are advice, and fewer are
// never wrong). Every node of a converted expression is recorded with its
// type and becomes a type fact holding its whole subterm, so what the
// engine receives grows with the square of the depth: a chain built by a
// Python loop 10^6 additions long would never finish. Folds (sum, prod)
// are one level, so the structures detection looks for stay far below it.
inline constexpr std::size_t kMaxDetectionDepth = 64;

// Declares MODEL_ANALYSIS (an existing one is accepted) and enters the
// facts above, each table in its own order, each command batch checked
// before the next: the first refusal ends the call with the model error
// SarvikError holding the engine's message, no frames, the commands before
// it kept. Every conversion starts from a copy of `env` and records its
// types in `record`.
Result<Unit, model::ModelErrorWithStack> declare_model_analysis(const model::Problem& problem, sarvik::EGraph& egraph,
                                                                sarvik_ast::ConversionEnv env, ARecord& record);

}  // namespace corvane::detection
