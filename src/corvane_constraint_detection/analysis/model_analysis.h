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
#include "corvane_sarvik/shared_node_encoding.h"
#include "sarvik/driver/egraph.h"
#include "support/result.h"

namespace corvane::detection {

using ARecord = sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>;
// The facts of a run, gathered into one action program that the run sends
// once: a command per fact would cost the engine a rule and a rebuild each.
using AFacts = sarvik_conversion::SharedNodeEncoding<sarvik_ast::AnalysisUniverse>;

// The deepest expression detection enters: a deeper constraint or named
// definition is left out of the run (hints are advice, and fewer are
// never wrong). Every node of a converted expression is recorded with its
// type and becomes a type fact; with each node written once the facts are
// linear in the nodes, but the engine's front end costs tens of
// microseconds per action, so a chain built by a Python loop 10^6
// additions long would take minutes. Folds (sum, prod) are one level, so
// the structures detection looks for stay far below it.
inline constexpr std::size_t kMaxDetectionDepth = 64;

// Declares MODEL_ANALYSIS (an existing one is accepted) and its rewrites,
// and adds the facts above to `facts`, each table in its own order. The
// first refusal of a command ends the call with the model error
// SarvikError holding the engine's message, no frames, the commands before
// it kept. Every conversion starts from a copy of `env` and records its
// types in `record`.
Result<Unit, model::ModelErrorWithStack> declare_model_analysis(const model::Problem& problem, sarvik::EGraph& egraph,
                                                                sarvik_ast::ConversionEnv env, ARecord& record,
                                                                AFacts& facts);

}  // namespace corvane::detection
