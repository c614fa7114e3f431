// The children of an e-graph node, in field order: the expressions and
// types a node holds directly, its conditions' expressions among them, and
// optionally each membership condition itself. Walks that must survive
// trees 10^6 deep push these onto a stack of their own.
#pragma once

#include <type_traits>
#include <variant>
#include <vector>

#include "corvane_sarvik/ast/nodes.h"

namespace corvane::sarvik_ast {

// Sorts out, at compile time, which alternative a node or condition variant holds and hands its
// direct children to the caller's callbacks. Nothing here goes down a level: a callback that
// pushes its argument onto a stack, as the depth walk does, drives the descent itself. The
// expression walk sends the conditions of comprehensions and folds through the condition walk, so
// their expressions arrive at the same callback as ordinary children. This empty functor is the
// default membership callback and takes any argument, which lets callers with no interest in
// memberships leave it out.
struct IgnoreMembership {
  template <class M>
  void operator()(const M&) const {}
};

// The expressions of a condition, in field order, and the condition itself
// when it is a membership.
template <class X, class OnExpr, class OnMembership = IgnoreMembership>
void for_each_condition_child(const Condition<X>& c, OnExpr&& on_expr,
                              OnMembership&& on_membership = IgnoreMembership{}) {
  std::visit(
      [&](const auto& x) {
        using C = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<C, cond::Let<X>>) {
          on_expr(x.lhs);
          on_expr(x.rhs);
        } else if constexpr (std::is_same_v<C, cond::BelongTo<X>>) {
          // The membership is reported before its element and set, so a caller can note its set
          // kind before it meets either expression.
          on_membership(x);
          on_expr(x.element);
          on_expr(x.set);
        } else {
          // What remains must have a member named condition; a new kind of condition without one
          // fails to compile here.
          on_expr(x.condition);
        }
      },
      c.v);
}

// The expression and type children of a node, in field order.
template <class X, class OnExpr, class OnType, class OnMembership = IgnoreMembership>
void for_each_child(const CVExprVariant<X>& v, OnExpr on_expr, OnType on_type,
                    OnMembership on_membership = IgnoreMembership{}) {
  // The callbacks are passed on as lvalues, so one callback object serves the whole node and any
  // state it keeps carries over from condition to condition.
  auto conditions = [&](const std::vector<Condition<X>>& cs) {
    for (const Condition<X>& c : cs) for_each_condition_child<X>(c, on_expr, on_membership);
  };
  // The chain has no final else: an alternative without a branch counts as a leaf. A new node kind
  // with children needs a branch here, or walks built on this function silently miss what lies
  // below it.
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, expr::Tuple<X>> || std::is_same_v<T, expr::List<X>>) {
          for (const auto& i : x.items) on_expr(i);
        } else if constexpr (std::is_same_v<T, expr::Dict<X>>) {
          // Keys and values alternate: two entries are reported as key 1, value 1, key 2, value 2.
          for (const auto& p : x.entries) {
            on_expr(p.key);
            on_expr(p.value);
          }
        } else if constexpr (std::is_same_v<T, expr::SetComprehension<X>>) {
          // The term comes before the conditions here, while a fold reports its conditions before
          // its body; each follows the order that hashing and comparison use for that node.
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

// The overload for type nodes. Expressions occur directly only under RangeNat and ElementOf; a
// walk must still take both callbacks, since those expressions can lead back to types.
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
            // A dimension inferred from data holds no type and reports nothing, so callbacks
            // cannot tell positions in the shape: Fixed, inferred, AtMost gives two types, not
            // three.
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

}  // namespace corvane::sarvik_ast
