// Seeing through set conversions that change nothing: a typed ToSet node
// whose evidence says its operand already is a set denotes that operand.
#pragma once

#include "corvane_ast/expr.h"

namespace corvane::typing {

// While `e` is a typed ToSet node whose evidence is the identity on a set
// (SetDict variant Set) and whose operand's recorded type is itself a Set,
// replaces it by that operand (the node, its span and its extension are
// dropped); returns the first expression that is not such a node.
//
// The operand's type is checked too: iterating an ElementOf over a set of
// sets also yields the identity evidence, but its operand is an element,
// not a set, and stripping there would leave a non-set where a set is
// required.
ast::LExpr strip_identity_to_set(ast::LExpr e);

// The same walk without copying: the first node reached, by reference.
const ast::LExpr& strip_identity_to_set_ref(const ast::LExpr& e);

}  // namespace corvane::typing
