// Abstraction of free variables over the rewrite engine of children.h.
#include "corvane_ast/abstract.h"

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/children.h"

namespace corvane::ast {

LExpr abstract_fvars(const LExpr& node, std::uint64_t depth, std::span<const Symbol> ids) {
  if (ids.empty()) return node;
  // Each name's first position, found without scanning the list per node.
  absl::flat_hash_map<Symbol, std::uint64_t> offsets;
  offsets.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) offsets.try_emplace(ids[i], i);

  return rewrite_bottom_up(node, depth, [&](const LExpr& e, std::uint64_t d) -> std::optional<LExpr> {
    const auto* v = e.inner.dyn<node::FVar>();
    if (!v) return std::nullopt;
    auto it = offsets.find(v->name);
    if (it == offsets.end()) return e;
    return LExpr(Expr::make(node::BVar{BoundVar{d, it->second}, v->ext}), e.src_span);
  });
}

Expr abstract_fvars(const Expr& node, std::uint64_t depth, std::span<const Symbol> ids) {
  return abstract_fvars(LExpr(node), depth, ids).inner;
}

}  // namespace corvane::ast
