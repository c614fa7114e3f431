// The free-variable walk: every occurrence of an FVar node in a tree,
// produced lazily, depth-first and left to right over the children of
// children.h (so lambda patterns, type hints, signatures and types are
// never looked into). Nothing is de-duplicated. The namespace builds its
// dependency graph from it; the compiler and the evaluator find the
// variables an expression refers to with it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include <absl/functional/function_ref.h>

#include "corvane_ast/expr.h"
#include "corvane_ast/size_hint.h"

namespace corvane::ast {

// One occurrence: the variable's name and a copy of its node's extension.
struct FreeVarItem {
  Symbol name;
  Extension ext;
};

// The lazy walk over one tree. It holds a handle to the tree's root, so
// the tree stays alive while the walk does; the walk keeps an explicit
// stack of the nodes still to visit, so deep trees need no deep C stack.
class FreeVarIter {
 public:
  explicit FreeVarIter(const Expr& root);

  std::optional<FreeVarItem> next();
  // Drops up to n items; returns how many were dropped.
  std::size_t skip(std::size_t n);
  // The item after skipping n, if there is one.
  std::optional<FreeVarItem> nth(std::size_t n);
  // Exact when only leaves remain to visit (0 for a node yielding nothing,
  // 1 for a lone FVar); otherwise the FVar nodes already reached, with no
  // upper bound.
  SizeHint size_hint() const;

 private:
  // Advances to the next FVar node and pops it; null when the walk is over.
  const Expr* advance();
  void push(const Expr* e);

  // Boxed so that the stack's pointer to it survives a move of the walk.
  std::unique_ptr<const Expr> root_;
  std::vector<const Expr*> stack_;  // the top is visited next
  std::vector<const LExpr*> scratch_;
  std::size_t pending_fvars_ = 0;   // FVar nodes on the stack
  std::size_t pending_inner_ = 0;   // nodes on the stack that may have children
};

FreeVarIter free_vars(const Expr& e);

// The names of the same walk's occurrences, in its order, handed to `fn`
// as they are met, over the tree in place: the lazy walk's copy of its
// root and of every occurrence's extension are for callers that keep the
// walk or its items, and had been most of a small body's walk. The tree
// must outlive the call; its depth is bounded by memory only.
void for_each_free_var(const Expr& root, absl::FunctionRef<void(Symbol)> fn);

// The names of the free variables of each expression of a sequence in
// turn, each walked to its end before the next starts. The sequence is
// borrowed and must outlive the walk. The second form skips absent
// elements.
class FreeVarNames {
 public:
  explicit FreeVarNames(std::span<const LExpr> exprs);
  explicit FreeVarNames(std::span<const std::optional<LExpr>> exprs);

  std::optional<Symbol> next();
  std::size_t skip(std::size_t n);
  std::optional<Symbol> nth(std::size_t n);
  // The current element's hint; no upper bound while elements remain.
  SizeHint size_hint() const;

 private:
  bool start_next_element();

  std::variant<std::span<const LExpr>, std::span<const std::optional<LExpr>>> exprs_;
  std::size_t next_index_ = 0;
  std::optional<FreeVarIter> current_;
};

}  // namespace corvane::ast
