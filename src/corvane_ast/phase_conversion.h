// Typed phase to user phase: the fresh user-phase copy of a stored typed
// tree that Python is handed whenever it asks for a model expression.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_ast/phase.h"

namespace corvane::ast {

// A new user-phase node for the typed node `typed`: the same kinds and
// fields, every span kept (children, literals, patterns, operators, slice
// specs, subscript lists), each extension replaced by the user-phase
// metadata it carries, inferred types and evidence records dropped. Types
// inside the tree (signatures, lambda type hints) are converted the same
// way. A dictionary whose converted keys coincide keeps the earlier key's
// position with the later value. The input is only read. The walk over
// expression children uses an explicit stack; a node shared along several
// paths is converted once. A compiler-phase Ext node is an internal error.
Expr convert_expr_phase(const Expr& typed);

// The same conversion for a type and for a lambda's pattern.
Type convert_type_phase(const Type& typed);
Pattern convert_pattern_phase(const Pattern& typed);

// A located typed expression as a user-phase expression value with the
// same span.
UserExpr into_model_phase(TypedExpr typed);

}  // namespace corvane::ast
