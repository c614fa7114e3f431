// The variables a binder binds: the `pattern` of a Lam, the `lhs` of a Let
// or the `element` of a BelongTo. A Var binds its variable; a Tuple or a
// List binds those of its items, item by item, each walked the same way;
// a Sig binds those of its body; any other node binds none. Rule patterns
// fill their variable tables from this walk, and the road back names the
// bound variables of comprehensions by the text forms it yields.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/nodes.h"

namespace corvane::sarvik_ast {

// Produced on demand, depth first and left to right, with an explicit
// stack (no recursion, whatever the nesting). The binder is borrowed and
// must outlive the walk.
template <class X>
class BinderVariables {
 public:
  explicit BinderVariables(const CVExpr<X>& binder) { pending_.push_back(&binder); }

  std::optional<Variable> next() {
    while (!pending_.empty()) {
      const CVExpr<X>* e = pending_.back();
      pending_.pop_back();
      if (const auto* v = e->template get_if<expr::Var>()) return v->var;
      if (const auto* t = e->template get_if<expr::Tuple<X>>()) {
        push_items(t->items);
      } else if (const auto* l = e->template get_if<expr::List<X>>()) {
        push_items(l->items);
      } else if (const auto* s = e->template get_if<expr::Sig<X>>()) {
        pending_.push_back(&s->body);
      }
    }
    return std::nullopt;
  }

  // The rest of the walk as a range: `for (const Variable& v : walk)`, or
  // `walk.begin() == std::default_sentinel` for "binds nothing".
  class iterator {
   public:
    using value_type = Variable;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(BinderVariables* walk) : walk_(walk) { ++*this; }
    const Variable& operator*() const { return *current_; }
    iterator& operator++() {
      current_ = walk_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& a, std::default_sentinel_t) { return !a.current_.has_value(); }

   private:
    BinderVariables* walk_ = nullptr;
    std::optional<Variable> current_;
  };

  iterator begin() { return iterator(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  void push_items(const std::vector<CVExpr<X>>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) pending_.push_back(&*it);
  }

  std::vector<const CVExpr<X>*> pending_;
};

template <class X>
BinderVariables<X> binder_variables(const CVExpr<X>& binder) {
  return BinderVariables<X>(binder);
}

// The whole walk as a list.
template <class X>
std::vector<Variable> binder_variable_list(const CVExpr<X>& binder) {
  std::vector<Variable> out;
  BinderVariables<X> walk(binder);
  while (std::optional<Variable> v = walk.next()) out.push_back(std::move(*v));
  return out;
}

}  // namespace corvane::sarvik_ast
