// Shape computation: the rule set SHAPE_COMPUTATION (an existing one is
// accepted), the function `to_shape_tuple` (Idx ArrayDims Expr -> Exprs,
// the newer value kept) and the relation `known` (Idx). Its rewrites move
// the shape, indices, keys and lengths of a `map` onto the mapped
// container, replace the keys of a total dictionary keyed by a set's
// elements by that set, and replace the shape of a non-jagged array by the
// tuple of its dimension lengths: a natural range's bound for a fixed
// dimension, the array's length along the axis for one inferred from data.
// `to_shape_tuple` holds, for each array whose shape a term of the
// instance asks for, the lengths of its dimensions from an index on, over
// that array's own dimension list; a jagged array, an `AtMost` dimension,
// a fixed one other than a natural range, or an inferred one whose length
// term is absent leaves the shape as it is.
#pragma once

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"

namespace corvane::detection {

// The rule set, five rewrites, the two tables, the rule creating the index
// 0, the rewrite of shapes and four rules filling `to_shape_tuple`, one
// command each; the first refusal ends the builder with the engine's text,
// the commands before it kept. Needs the analysis universe and the typing
// layer.
[[nodiscard]] sarvik_conversion::DeclareResult declare_shape_computation_rules(sarvik::EGraph& egraph);

}  // namespace corvane::detection
