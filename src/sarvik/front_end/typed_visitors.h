// Walks over typed commands that the driver needs: finding an action that
// reads a custom function's value (which the proof encoding cannot
// represent). Plain forms of typed expressions and facts are
// `to_untyped` in resolved.h. All use explicit stacks, so expressions of
// any depth are walked.
#pragma once

#include <optional>
#include <span>

#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/expr.h"

namespace sarvik {

// The span of the first call, parent before children and left to right,
// of a Custom function that is not a declared global; constructors,
// primitives and globals are looked through.
std::optional<Span> find_custom_lookup(const ResolvedExpr& expr, const TypeInfo& type_info);

// The same search over actions in order: each expression a set, change
// or union reads (the heads of sets and changes are not reads), a let's
// value and an expression action.
std::optional<Span> find_custom_lookup(std::span<const ResolvedAction> actions, const TypeInfo& type_info);

// Whether an action of the command (a rule's head actions, a top-level
// action, through any fail) reads a custom function; rule bodies do not
// count, nor do other command kinds.
bool actions_read_custom_function(const ResolvedCommand& command, const TypeInfo& type_info);

}  // namespace sarvik
