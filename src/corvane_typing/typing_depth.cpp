// The nesting depth of the input of inference, checking and conversion.
#include "corvane_typing/typing_depth.h"

#include <algorithm>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/children.h"

namespace corvane::typing {

namespace {

namespace node = ast::node;
namespace ty = ast::ty;

struct Item {
  const ast::LExpr* expr;  // exactly one of the two is set
  const ast::LType* type;
  std::size_t depth;
};

class DepthWalk {
 public:
  std::size_t run(Item root) {
    stack_.push_back(root);
    while (!stack_.empty()) {
      Item item = stack_.back();
      stack_.pop_back();
      max_ = std::max(max_, item.depth);
      if (item.expr) {
        visit_expr(*item.expr, item.depth);
      } else {
        visit_type(*item.type, item.depth);
      }
    }
    return max_;
  }

 private:
  // False when a shared node was already walked from at least this depth.
  bool first_visit(const RcObject* node, std::size_t depth) {
    if (node->ref_count() <= 1) return true;
    auto [it, inserted] = seen_.try_emplace(node, depth);
    if (inserted) return true;
    if (it->second >= depth) return false;
    it->second = depth;
    return true;
  }

  // A leaf (a name, a literal: no children, no types to enter) counts its
  // depth where it is met, with no visit: a chain's terms are mostly leaves.
  void push_expr(const ast::LExpr& e, std::size_t depth) {
    if (!e.inner.empty() && (e.inner.is<node::FVar>() || e.inner.is<node::Literal>())) {
      max_ = std::max(max_, depth);
      return;
    }
    stack_.push_back(Item{&e, nullptr, depth});
  }
  void push_type(const ast::LType& t, std::size_t depth) { stack_.push_back(Item{nullptr, &t, depth}); }

  void visit_expr(const ast::LExpr& e, std::size_t depth) {
    if (e.inner.empty() || !first_visit(e.inner.node(), depth)) return;
    const std::size_t next = depth + 1;
    if (const auto* sig = e.inner.dyn<node::Sig>()) push_type(sig->sig, next);
    if (const auto* lam = e.inner.dyn<node::Lam>(); lam && lam->type_hint) push_type(*lam->type_hint, next);
    children_.clear();
    ast::append_children(e.inner, children_);
    for (const ast::LExpr* c : children_) push_expr(*c, next);
  }

  void push_shape(const std::vector<ast::DimensionSpec>& shape, std::size_t depth) {
    for (const ast::DimensionSpec& d : shape) {
      if (!d.is_inferred()) push_type(d.type, depth);
    }
  }

  void visit_type(const ast::LType& t, std::size_t depth) {
    if (t.inner.empty() || !first_visit(t.inner.node(), depth)) return;
    const std::size_t next = depth + 1;
    ast::visit(t.inner, [&](const auto& p) {
      using P = std::decay_t<decltype(p)>;
      if constexpr (std::is_same_v<P, ty::Tensor> || std::is_same_v<P, ty::Jagged>) {
        push_shape(p.spec.shape, next);
        push_type(p.spec.element, next);
      } else if constexpr (std::is_same_v<P, ty::Tuple>) {
        for (const ast::LType& c : p.components) push_type(c, next);
      } else if constexpr (std::is_same_v<P, ty::Set>) {
        push_type(p.element, next);
      } else if constexpr (std::is_same_v<P, ty::Arrow>) {
        push_type(p.domain, next);
        push_type(p.codomain, next);
      } else if constexpr (std::is_same_v<P, ty::Comparison>) {
        push_type(p.lhs, next);
        push_type(p.rhs, next);
      } else if constexpr (std::is_same_v<P, ty::PartialDict> || std::is_same_v<P, ty::TotalDict>) {
        push_type(p.key, next);
        push_type(p.value, next);
      } else if constexpr (std::is_same_v<P, ty::RangeNat>) {
        push_expr(p.upper_bound, next);
      } else if constexpr (std::is_same_v<P, ty::ElementOf>) {
        push_expr(p.set, next);
      }
    });
  }

  std::vector<Item> stack_;
  std::vector<const ast::LExpr*> children_;
  absl::flat_hash_map<const RcObject*, std::size_t> seen_;
  std::size_t max_ = 0;
};

}  // namespace

std::size_t typing_nesting_depth(const ast::LExpr& e) { return DepthWalk().run(Item{&e, nullptr, 1}); }
std::size_t typing_nesting_depth(const ast::LType& t) { return DepthWalk().run(Item{nullptr, &t, 1}); }

}  // namespace corvane::typing
