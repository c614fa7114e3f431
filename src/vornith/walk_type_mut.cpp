// The mutable walk, with an explicit stack of the nodes still to visit.
#include "vornith/walk_type_mut.h"

#include <vector>

namespace vornith {

void walk_type_mut(TypeExpr& root, const std::function<void(TypeExpr&)>& hook) {
  // A node's children are pushed only after the hook has run on it, so the
  // pointers on the stack always point into child lists no hook changes
  // any more.
  std::vector<TypeExpr*> pending{&root};
  while (!pending.empty()) {
    TypeExpr* node = pending.back();
    pending.pop_back();
    hook(*node);
    auto& children = node->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
  }
}

}  // namespace vornith
