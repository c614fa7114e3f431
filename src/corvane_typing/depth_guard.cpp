// Nesting guard of the recursive type operations.
#include "corvane_typing/depth_guard.h"

#include <fmt/format.h>

#include <cstdint>
#include <vector>


#include "corvane_ast/expr.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::typing {

namespace ty = ast::ty;

namespace {

// The stack kept free below the guard covers the deepest non-recursive
// work a level does (normalisation, printing an internal error).
bool typing_stack_low() { return corvane::stack_nearly_exhausted(kRecursionStackReserve); }

// The type recorded on a typed node; none for a user-phase node, whose
// types the lattice never reads.
const ast::Type* recorded_type(const ast::Expr& e) {
  if (e.is<ast::node::Ext>()) return &ast::expr_type(e);
  const ast::Extension& ext = ast::node_extension(e);
  if (ast::holds_alternative<ast::LaTeXMetadata>(ext)) return nullptr;
  return &ast::extension_type(ext);
}
}  // namespace

std::size_t type_depth(const ast::Type& root, std::size_t limit) {
  std::vector<std::pair<const ast::Type*, std::size_t>> stack{{&root, 1}};
  std::size_t deepest = 0;
  auto push = [&](const ast::Type& t, std::size_t d) { stack.emplace_back(&t, d); };
  while (!stack.empty()) {
    auto [t, d] = stack.back();
    stack.pop_back();
    if (d > deepest) deepest = d;
    if (deepest > limit) return deepest;
    const std::size_t n = d + 1;
    switch (t->kind()) {
      case ast::TypeKind::Tensor:
        push(t->as<ty::Tensor>().spec.element.inner, n);
        for (const auto& dim : t->as<ty::Tensor>().spec.shape) {
          if (!dim.is_inferred()) push(dim.type.inner, n);
        }
        break;
      case ast::TypeKind::Jagged:
        push(t->as<ty::Jagged>().spec.element.inner, n);
        for (const auto& dim : t->as<ty::Jagged>().spec.shape) {
          if (!dim.is_inferred()) push(dim.type.inner, n);
        }
        break;
      case ast::TypeKind::Tuple:
        for (const auto& c : t->as<ty::Tuple>().components) push(c.inner, n);
        break;
      case ast::TypeKind::Set:
        push(t->as<ty::Set>().element.inner, n);
        break;
      case ast::TypeKind::Arrow:
        push(t->as<ty::Arrow>().domain.inner, n);
        push(t->as<ty::Arrow>().codomain.inner, n);
        break;
      case ast::TypeKind::Comparison:
        push(t->as<ty::Comparison>().lhs.inner, n);
        push(t->as<ty::Comparison>().rhs.inner, n);
        break;
      case ast::TypeKind::PartialDict:
        push(t->as<ty::PartialDict>().key.inner, n);
        push(t->as<ty::PartialDict>().value.inner, n);
        break;
      case ast::TypeKind::TotalDict:
        push(t->as<ty::TotalDict>().key.inner, n);
        push(t->as<ty::TotalDict>().value.inner, n);
        break;
      case ast::TypeKind::RangeNat:
        if (const auto* b = recorded_type(t->as<ty::RangeNat>().upper_bound.inner)) push(*b, n);
        break;
      case ast::TypeKind::ElementOf:
        if (const auto* s = recorded_type(t->as<ty::ElementOf>().set.inner)) push(*s, n);
        break;
      default:
        break;
    }
  }
  return deepest;
}

TypeDepthGuard::TypeDepthGuard(const ast::Type& a, const ast::Type& b) {
  if (depth_ == 0) {
    for (const ast::Type* t : {&a, &b}) {
      // A type compared with itself is measured once.
      if (t == &b && b.same_node(a)) break;
      if (type_depth(*t, kMaxDepth) > kMaxDepth) {
        throw InternalError(
            fmt::format("a type nested more than {} levels deep is beyond the subtyping operations", kMaxDepth));
      }
    }
  }
  // The level count is the deterministic limit; the stack check also
  // protects threads with small stacks (and instrumented builds).
  if (++depth_ > kMaxDepth || typing_stack_low()) {
    --depth_;
    throw InternalError(
        fmt::format("a type nested more than {} levels deep is beyond the subtyping operations", kMaxDepth));
  }
}

}  // namespace corvane::typing
