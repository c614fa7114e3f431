// Annotation: after a solve, the flattened facts and actions are rebuilt
// as resolved syntax: every variable takes its sort from the assignment
// (a global its registered sort), every call head resolves to the one
// target that fits the inferred sorts, and the checks that need known
// sorts (unions, set and change targets) are made.
#pragma once

#include <vector>

#include "sarvik/front_end/constraint.h"
#include "sarvik/front_end/flatten_query.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "support/result.h"

namespace sarvik {

using PlainAnnotatedAction = GenericAction<PlainCallAnnotation, std::string>;

// A variable or call result without a sort is an internal fault.
ResolvedExpr annotate_expr(const TypeAssignment& assignment, const PlainAnnotatedExpr& expr,
                           const TypeInfo& type_info);
ResolvedFact annotate_fact(const TypeAssignment& assignment, const PlainAnnotatedFact& fact,
                           const TypeInfo& type_info);
std::vector<ResolvedFact> annotate_facts(const TypeAssignment& assignment, const std::vector<PlainAnnotatedFact>& facts,
                                         const TypeInfo& type_info);
corvane::Result<ResolvedAction, TypeError> annotate_action(const TypeAssignment& assignment,
                                                           const PlainAnnotatedAction& action,
                                                           const TypeInfo& type_info);
// The first error stops the list.
corvane::Result<std::vector<ResolvedAction>, TypeError> annotate_actions(
    const TypeAssignment& assignment, const std::vector<PlainAnnotatedAction>& actions, const TypeInfo& type_info);

}  // namespace sarvik
