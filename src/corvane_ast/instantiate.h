// Instantiation of bound variables: opens a binder by replacing each BVar
// that refers to it with a term. Type inference opens lambda bodies with
// fresh free variables (open_with_fvars); the compiler opens them with the
// evaluated arguments.
#pragma once

#include <cstdint>
#include <span>

#include "corvane_ast/expr.h"
#include "support/symbol.h"

namespace corvane::ast {

// Every BVar of `node` whose binder_index equals `depth` plus the number of
// Lam bodies between the root and the occurrence is replaced, span and
// extension included, by terms[var_offset] as it is (its own BVars are not
// shifted). Every other BVar stays as it is (nothing is decremented).
// Patterns, type hints, signatures and types are never entered. Rebuilt
// dictionary literals resolve key collisions as rebuild() does.
//
// Such a BVar whose var_offset is not below terms.size() means the caller
// opened the wrong binder or passed too few terms: an internal error
// naming the offset and the number of terms; the inputs are unchanged.
LExpr instantiate(const LExpr& node, std::uint64_t depth, std::span<const LExpr> terms);

// Opens a Lam's body (not the Lam) with one FVar per id, in var_offset
// order; each FVar has no span and the default user-phase metadata.
// A BVar of the opened binder whose var_offset is past the ids stays as
// it is: it names no variable of the pattern, so type inference meets it
// and reports it as dangling. Only a read model can hold one (the reader
// leaves binding to typing); a tree built by the API never does.
LExpr open_with_fvars(const LExpr& body, std::span<const Symbol> ids);

}  // namespace corvane::ast
