// Instantiation of bound variables over the rewrite engine of children.h.
#include "corvane_ast/instantiate.h"

#include <string>
#include <vector>

#include "corvane_ast/children.h"

namespace corvane::ast {

namespace {

// Replaces the BVars of one binder in a single rewrite shared by both entry points, which differ
// only when an offset has no term: instantiate throws, while open_with_fvars keeps the variable.
enum class PastThePattern { Fault, Keep };

LExpr substitute(const LExpr& node, std::uint64_t depth, std::span<const LExpr> terms, PastThePattern past) {
  return rewrite_bottom_up(node, depth, [&](const LExpr& e, std::uint64_t d) -> std::optional<LExpr> {
    const auto* v = e.inner.dyn<node::BVar>();
    if (!v) return std::nullopt;
    // Here d already counts the Lam bodies crossed on the way down: starting from depth 0, an
    // occurrence under one Lam is replaced only if its binder_index is 1.
    if (v->index.binder_index != d) return e;
    if (v->index.var_offset >= terms.size()) {
      if (past == PastThePattern::Keep) return e;
      throw InternalError("instantiation met bound variable offset " + std::to_string(v->index.var_offset) +
                          " but was given " + std::to_string(terms.size()) + " terms");
    }
    return terms[v->index.var_offset];
  });
}

}  // namespace

LExpr instantiate(const LExpr& node, std::uint64_t depth, std::span<const LExpr> terms) {
  return substitute(node, depth, terms, PastThePattern::Fault);
}

LExpr open_with_fvars(const LExpr& body, std::span<const Symbol> ids) {
  std::vector<LExpr> terms;
  terms.reserve(ids.size());
  // Position in ids becomes the var_offset, so duplicates or reordering change which variable an
  // occurrence turns into.
  for (Symbol id : ids) terms.emplace_back(Expr::make(node::FVar{id, LaTeXMetadata()}));
  return substitute(body, 0, terms, PastThePattern::Keep);
}

}  // namespace corvane::ast
