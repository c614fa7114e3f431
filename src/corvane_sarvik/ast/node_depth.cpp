// Node depth by an explicit-stack walk over the children of each node.
#include "corvane_sarvik/ast/node_depth.h"

#include "corvane_sarvik/ast/node_children.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace corvane::sarvik_ast {
namespace node_depth_detail {

// A pre-order walk over raw node pointers with the depth each was reached
// at. Only a node with more than one holder can be reached twice, so only
// those are remembered, each with the greatest depth it was reached at; a
// second visit at no greater depth stops there.
template <class X>
class DepthWalk {
 public:
  std::size_t run(const CVExprNode<X>& root) { return walk(Item{&root, nullptr, 1}); }
  std::size_t run(const CVTypeNode<X>& root) { return walk(Item{nullptr, &root, 1}); }

 private:
  struct Item {
    const CVExprNode<X>* expr;
    const CVTypeNode<X>* type;
    std::size_t depth;
  };

  std::size_t walk(Item root) {
    std::size_t deepest = 0;
    std::vector<Item> stack{root};
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      deepest = std::max(deepest, item.depth);
      const RcObject& node = item.expr ? static_cast<const RcObject&>(*item.expr) : *item.type;
      if (node.ref_count() > 1) {
        auto [it, fresh] = reached_.try_emplace(&node, item.depth);
        if (!fresh && it->second >= item.depth) continue;
        it->second = item.depth;
      }
      const std::size_t below = item.depth + 1;
      auto on_expr = [&](const CVExpr<X>& e) { stack.push_back(Item{&e.node(), nullptr, below}); };
      auto on_type = [&](const CVType<X>& t) { stack.push_back(Item{nullptr, &t.node(), below}); };
      if (item.expr) {
        for_each_child<X>(item.expr->v, on_expr, on_type);
      } else {
        for_each_child<X>(item.type->v, on_expr, on_type);
      }
    }
    return deepest;
  }

  absl::flat_hash_map<const RcObject*, std::size_t> reached_;
};

}  // namespace node_depth_detail

template <class X>
std::size_t node_depth(const CVExpr<X>& e) {
  return node_depth_detail::DepthWalk<X>().run(e.node());
}

template <class X>
std::size_t node_depth(const CVType<X>& t) {
  return node_depth_detail::DepthWalk<X>().run(t.node());
}

template std::size_t node_depth<AnalysisUniverse>(const CVExpr<AnalysisUniverse>&);
template std::size_t node_depth<AnalysisUniverse>(const CVType<AnalysisUniverse>&);
template std::size_t node_depth<LaTeXUniverse>(const CVExpr<LaTeXUniverse>&);
template std::size_t node_depth<LaTeXUniverse>(const CVType<LaTeXUniverse>&);

}  // namespace corvane::sarvik_ast
