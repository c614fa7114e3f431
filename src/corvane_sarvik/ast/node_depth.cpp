// Node depth by an explicit-stack walk over the children of each node.
#include "corvane_sarvik/ast/node_depth.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace corvane::sarvik_ast {
namespace node_depth_detail {

// The expression and type children of a node, in field order.
template <class X, class OnExpr, class OnType>
void for_each_child(const CVExprVariant<X>& v, OnExpr on_expr, OnType on_type) {
  auto conditions = [&](const std::vector<Condition<X>>& cs) {
    for (const Condition<X>& c : cs) {
      std::visit(
          [&](const auto& x) {
            using C = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<C, cond::Let<X>>) {
              on_expr(x.lhs);
              on_expr(x.rhs);
            } else if constexpr (std::is_same_v<C, cond::BelongTo<X>>) {
              on_expr(x.element);
              on_expr(x.set);
            } else {
              on_expr(x.condition);
            }
          },
          c.v);
    }
  };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, expr::Tuple<X>> || std::is_same_v<T, expr::List<X>>) {
          for (const auto& i : x.items) on_expr(i);
        } else if constexpr (std::is_same_v<T, expr::Dict<X>>) {
          for (const auto& p : x.entries) {
            on_expr(p.key);
            on_expr(p.value);
          }
        } else if constexpr (std::is_same_v<T, expr::SetComprehension<X>>) {
          on_expr(x.term);
          conditions(x.conditions);
        } else if constexpr (std::is_same_v<T, expr::Slice<X>>) {
          on_expr(x.start);
          on_expr(x.end);
          on_expr(x.step);
        } else if constexpr (std::is_same_v<T, expr::Call<X>>) {
          for (const auto& a : x.args) on_expr(a);
        } else if constexpr (std::is_same_v<T, expr::Fold<X>>) {
          conditions(x.conditions);
          on_expr(x.body);
        } else if constexpr (std::is_same_v<T, expr::Bin<X>>) {
          on_expr(x.lhs);
          on_expr(x.rhs);
        } else if constexpr (std::is_same_v<T, expr::Lam<X>>) {
          on_expr(x.pattern);
          on_expr(x.body);
          if (x.type_hint) on_type(*x.type_hint);
        } else if constexpr (std::is_same_v<T, expr::App<X>>) {
          on_expr(x.function);
          on_expr(x.arg);
        } else if constexpr (std::is_same_v<T, expr::Subscript<X>>) {
          on_expr(x.base);
          for (const auto& s : x.subscripts) on_expr(s);
        } else if constexpr (std::is_same_v<T, expr::Sig<X>>) {
          on_type(x.sig);
          on_expr(x.body);
        }
      },
      v);
}

template <class X, class OnExpr, class OnType>
void for_each_child(const CVTypeVariant<X>& v, OnExpr on_expr, OnType on_type) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ty::RangeNat<X>>) {
          on_expr(x.bound);
        } else if constexpr (std::is_same_v<T, ty::ElementOf<X>>) {
          on_expr(x.set);
        } else if constexpr (std::is_same_v<T, ty::ArrayLike<X>>) {
          on_type(x.element);
          for (const ArrayDim<X>& d : x.shape) {
            if (const auto* f = std::get_if<dim::Fixed<X>>(&d.v)) on_type(f->type);
            if (const auto* m = std::get_if<dim::AtMost<X>>(&d.v)) on_type(m->type);
          }
        } else if constexpr (std::is_same_v<T, ty::TotalDict<X>> || std::is_same_v<T, ty::PartialDict<X>>) {
          on_type(x.element);
          on_type(x.keys);
        } else if constexpr (std::is_same_v<T, ty::Tuple<X>>) {
          for (const auto& i : x.items) on_type(i);
        } else if constexpr (std::is_same_v<T, ty::Set<X>>) {
          on_type(x.element);
        } else if constexpr (std::is_same_v<T, ty::Arrow<X>>) {
          on_type(x.domain);
          on_type(x.codomain);
        } else if constexpr (std::is_same_v<T, ty::Comparison<X>>) {
          on_type(x.lhs);
          on_type(x.rhs);
        }
      },
      v);
}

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
