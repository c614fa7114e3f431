// PersistentScopeStack<Entry>: an immutable stack of scopes, each a vector
// of entries (one per variable of a binder), the innermost on top. Pushing
// shares the stack it started from, so a copy is O(1) and versions never
// affect one another. Each node keeps a jump pointer to an ancestor (the
// skew-binary scheme), so the scope of a binder index is found in
// O(log depth) even under 10^6 nested binders. Nodes are Rc objects and
// free themselves iteratively (support/rc.h).
//
// Users: the printer's scopes of display names (print_context.h) and the
// conversion environment of the e-graph nodes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "support/rc.h"

namespace corvane::ast {

template <class Entry>
class PersistentScopeStack {
 public:
  struct Node final : RcObject {
    std::vector<Entry> entries;
    Rc<const Node> parent;
    Rc<const Node> jump;  // an ancestor, for O(log n) level lookup
    std::size_t depth = 1;  // number of scopes up to and including this one
  };

  PersistentScopeStack() = default;

  // A copy with one more scope on top.
  PersistentScopeStack push(std::vector<Entry> entries) const {
    auto* scope = new Node();
    Rc<const Node> node(scope);
    scope->entries = std::move(entries);
    scope->parent = top_;
    if (top_) {
      scope->depth = top_->depth + 1;
      const Node* par = top_.get();
      const Node* pj = par->jump.get();
      if (pj != nullptr && pj->jump && par->depth - pj->depth == pj->depth - pj->jump->depth) {
        scope->jump = pj->jump;
      } else {
        scope->jump = top_;
      }
    }
    PersistentScopeStack out;
    out.top_ = std::move(node);
    return out;
  }

  std::size_t depth() const { return top_ ? top_->depth : 0; }

  // The scope `binder_index` levels below the top (0: the innermost), or
  // nullptr when the stack is not that deep.
  const std::vector<Entry>* scope_at(std::size_t binder_index) const {
    std::size_t d = depth();
    if (binder_index >= d) return nullptr;
    std::size_t target = d - binder_index;
    const Node* n = top_.get();
    while (n != nullptr && n->depth > target) {
      n = (n->jump && n->jump->depth >= target) ? n->jump.get() : n->parent.get();
    }
    return n == nullptr ? nullptr : &n->entries;
  }

  const std::vector<Entry>* innermost() const { return top_ ? &top_->entries : nullptr; }

 private:
  Rc<const Node> top_;
};

}  // namespace corvane::ast
