// Helpers the overload resolvers share: the normal form of an operand type
// (with a fast path for the leaf types that no pass rewrites) and whether
// an operand pair can lead a resolver into a nested level, which is when
// it needs the nesting guard.
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/normalize.h"

namespace corvane::typing {

// Scalars and ranges of naturals: the operands that the numeric and the
// comparison resolvers take as single values.
inline bool scalar_like(const ast::Type& t) { return t.is<ast::ty::Scalar>() || t.is<ast::ty::RangeNat>(); }

// A located type without a span.
inline ast::LType unlocated(ast::Type t) { return ast::LType(std::move(t)); }

// Scalars, truth values, strings, labels, slices and Bottom: no pass
// rewrites them and they hold no types.
inline bool leaf_type(const ast::Type& t) {
  switch (t.kind()) {
    case ast::TypeKind::Scalar:
    case ast::TypeKind::Bool:
    case ast::TypeKind::String:
    case ast::TypeKind::LiteralString:
    case ast::TypeKind::CategoryLabel:
    case ast::TypeKind::Slice:
    case ast::TypeKind::Bottom:
      return true;
    default:
      return false;
  }
}

// normalize_standard, without its walk where it cannot change anything: a
// leaf, or an array (the passes rewrite ranges and ElementOf types only,
// and normalisation does not enter array specs).
inline ast::Type normalize_operand(const ast::Type& t) {
  if (leaf_type(t) || t.is<ast::ty::Tensor>() || t.is<ast::ty::Jagged>()) return t;
  return normalize_standard(t);
}

// A resolver reaches a nested level only through an operand that is not a
// leaf (a range is resolved on the spot, but its bound is cheap to count).
inline bool may_nest(const ast::Type& a, const ast::Type& b) { return !leaf_type(a) || !leaf_type(b); }

}  // namespace corvane::typing
