// The nesting depth of an e-graph node: the longest path of expression and
// type nodes below it, counting both. A recursive conversion of nodes
// measures it once to size the stack it runs on (support/deep_stack.h).
#pragma once

#include <cstddef>

#include "corvane_sarvik/ast/nodes.h"

namespace corvane::sarvik_ast {

// Walked with an explicit stack; a node shared along several paths is
// walked again only when reached at a greater depth.
template <class X>
std::size_t node_depth(const CVExpr<X>& e);
template <class X>
std::size_t node_depth(const CVType<X>& t);

}  // namespace corvane::sarvik_ast
