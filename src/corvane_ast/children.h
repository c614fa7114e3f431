// The one description of an expression node's direct children, shared by
// every walk of the tree: which located sub-expressions a node holds, in
// which order, how to rebuild the node around new children, and an
// explicit-stack rewrite engine built on the two.
//
// Children, in walk order (types, patterns, type hints, signatures,
// operators and axes are never children):
//   Sig: body            Tuple/List: each element      Dict: key, value per entry
//   Slice: start, stop, step where present              Lam: body (one binder deeper)
//   App, binary ops, comparison: lhs, rhs               unary/shape ops: arg
//   Map/FlatMap: func, arg     Roll: array, offset      Filter: predicate, operand
//   Subscript: body, then each subscript                Range: bounds by its form
//   GenArray: func, then each shape element             GenDict: key_set, func
//   the single-child kinds: their one child             leaves: nothing
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <absl/functional/function_ref.h>

#include "corvane_ast/expr.h"

namespace corvane::ast {

// Appends pointers to e's direct children, in walk order. The pointers
// stay valid for as long as e's node lives.
void append_children(const Expr& e, std::vector<const LExpr*>& out);

// How many binders lie between a node and its children: 1 for Lam (whose
// only child is its body), 0 for every other kind.
inline std::uint64_t binder_step(const Expr& e) { return e.is<node::Lam>() ? 1 : 0; }

// The node e with its children replaced by `children`, given in the order
// of append_children; every other field (extension, operators and their
// spans, the spans of slice specs and subscript lists, axes, types) is
// kept. Returns e itself when every child is the same node with the same
// span. A Dict is re-inserted entry by entry in its order: when two new
// keys are equal, the earlier entry keeps its key and position and takes
// the later value. A wrong number of children is an internal error.
Expr rebuild(const Expr& e, std::span<const LExpr> children);

// Decides, for a node met on the way down at a binder depth, whether it is
// replaced outright (its children are then not visited) or walked into.
using RewriteHook = absl::FunctionRef<std::optional<LExpr>(const LExpr& node, std::uint64_t depth)>;

// Rewrites the tree under `root`, whose own position is at binder depth
// `depth`: the hook is asked for every node top-down (children of a Lam one
// binder deeper); nodes that it does not replace are rebuilt bottom-up from
// their rewritten children, and stay the same node when nothing under them
// changed. The walk uses an explicit stack, so the depth of the tree is
// limited by memory only. A node reachable along several paths is rewritten
// once per binder depth and the result reused.
LExpr rewrite_bottom_up(const LExpr& root, std::uint64_t depth, RewriteHook hook);

}  // namespace corvane::ast
