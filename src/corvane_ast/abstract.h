// Abstraction of free variables: closes an expression over a list of free
// variables, turning each FVar whose name is listed into the BVar of a
// binder being built around the expression. It is the inverse of opening a
// binder (instantiate.h).
#pragma once

#include <cstdint>
#include <span>

#include "corvane_ast/expr.h"
#include "support/symbol.h"

namespace corvane::ast {

// Every FVar of `node` whose name is in `ids` becomes the BVar with
// var_offset = the name's first position in `ids` and binder_index = `depth`
// plus the number of Lam bodies between the root and the occurrence. The
// FVar's extension moves to the BVar and its located span stays. BVars
// keep their indices (nothing shifts); patterns, type hints, signatures and
// types are never entered, and category-label names are not variables.
// Rebuilt dictionary literals resolve key collisions as rebuild() does.
// Subtrees without a listed variable stay shared with the input.
LExpr abstract_fvars(const LExpr& node, std::uint64_t depth, std::span<const Symbol> ids);
Expr abstract_fvars(const Expr& node, std::uint64_t depth, std::span<const Symbol> ids);

}  // namespace corvane::ast
