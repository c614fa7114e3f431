// The walks over the expressions of syntax: visiting every node in
// traversal order (a call's arguments in order, each completely, then the
// call) and building a tree node by node, children before parents. The
// builder runs with an explicit stack, so expressions of any depth are
// walked; every rebuild and every conversion between name forms runs on it.
#pragma once

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/sarvik-ast/command.h"
#include "support/internal_error.h"

namespace sarvik {

// Calls f on every node of `root`, children before their call.
template <class H, class L, class F>
void visit_expr(const GenericExpr<H, L>& root, F&& f) {
  using E = GenericExpr<H, L>;
  struct Frame {
    const E* expr;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const E* expr = frame.expr;
    if (expr->is_call() && frame.next < expr->as_call().args.size()) {
      const E& child = expr->as_call().args[frame.next++];
      stack.push_back({&child, 0});
      continue;
    }
    stack.pop_back();
    f(*expr);
  }
}

// Calls f on every node of `root`, a call before its arguments, left to
// right, until f returns true; whether it did.
template <class H, class L, class F>
bool visit_expr_preorder(const GenericExpr<H, L>& root, F&& f) {
  using E = GenericExpr<H, L>;
  std::vector<const E*> stack{&root};
  while (!stack.empty()) {
    const E* expr = stack.back();
    stack.pop_back();
    if (f(*expr)) return true;
    if (!expr->is_call()) continue;
    const auto& args = expr->as_call().args;
    for (auto it = args.rbegin(); it != args.rend(); ++it) stack.push_back(&*it);
  }
  return false;
}

// A value built from `root` bottom-up: leaf(node) for a variable or a
// literal; call(call node, the values built for its arguments in order)
// once every argument is built. Nodes are met in visit_expr's order.
template <class Out, class H, class L, class Leaf, class Call>
Out build_expr(const GenericExpr<H, L>& root, Leaf&& leaf, Call&& call) {
  using E = GenericExpr<H, L>;
  if (!root.is_call()) return leaf(root);
  struct Frame {
    const E* expr;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  // The values of the finished arguments of every open call, in order.
  std::vector<Out> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& node = frame.expr->as_call();
    if (frame.next < node.args.size()) {
      const E& child = node.args[frame.next++];
      if (child.is_call()) {
        stack.push_back({&child, 0});
      } else {
        done.push_back(leaf(child));
      }
      continue;
    }
    auto first = done.end() - static_cast<std::ptrdiff_t>(node.args.size());
    std::vector<Out> args(std::make_move_iterator(first), std::make_move_iterator(done.end()));
    done.erase(first, done.end());
    Out built = call(node, std::move(args));
    stack.pop_back();
    done.push_back(std::move(built));
  }
  return std::move(done.back());
}

// The tree with every node replaced by f(node), where the node passed to f
// already has its rebuilt children.
template <class H, class L, class F>
GenericExpr<H, L> rebuild_expr(const GenericExpr<H, L>& root, F&& f) {
  using E = GenericExpr<H, L>;
  return build_expr<E>(
      root, [&](const E& leaf) { return f(E(leaf)); },
      [&](const typename E::CallNode& node, std::vector<E> args) {
        return f(E::call(node.span, node.head, std::move(args)));
      });
}

// The expressions of an action, in traversal order: let its value; set the
// arguments, then the value; delete and subsume the arguments; union left,
// then right; panic none.
template <class H, class L, class F>
void visit_action_exprs(const GenericAction<H, L>& action, F&& f) {
  using A = GenericAction<H, L>;
  switch (action.kind()) {
    case A::Kind::Let:
      return visit_expr(action.template as<typename A::LetNode>().expr, f);
    case A::Kind::Set: {
      const auto& n = action.template as<typename A::SetNode>();
      for (const auto& arg : n.args) visit_expr(arg, f);
      return visit_expr(n.value, f);
    }
    case A::Kind::Change:
      for (const auto& arg : action.template as<typename A::ChangeNode>().args) visit_expr(arg, f);
      return;
    case A::Kind::Union:
      visit_expr(action.template as<typename A::UnionNode>().left, f);
      return visit_expr(action.template as<typename A::UnionNode>().right, f);
    case A::Kind::Panic:
      return;
    case A::Kind::Expr:
      return visit_expr(action.template as<typename A::ExprNode>().expr, f);
  }
  throw corvane::InternalError("an action of unknown kind reached the expression walk");
}

// The action of the form <H2, L2> made from `action`: every expression by
// expr(·) in the order of visit_action_exprs, every head by head(·) and the
// variable of a let by var(·). Spans, change kinds and messages stay.
template <class H2, class L2, class H, class L, class ExprFn, class HeadFn, class VarFn>
GenericAction<H2, L2> map_action(const GenericAction<H, L>& action, ExprFn&& expr, HeadFn&& head, VarFn&& var) {
  using A = GenericAction<H, L>;
  using B = GenericAction<H2, L2>;
  auto exprs = [&](const auto& list) {
    std::vector<GenericExpr<H2, L2>> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(expr(e));
    return out;
  };
  switch (action.kind()) {
    case A::Kind::Let: {
      const auto& n = action.template as<typename A::LetNode>();
      return typename B::LetNode{n.span, var(n.var), expr(n.expr)};
    }
    case A::Kind::Set: {
      const auto& n = action.template as<typename A::SetNode>();
      auto args = exprs(n.args);
      return typename B::SetNode{n.span, head(n.head), std::move(args), expr(n.value)};
    }
    case A::Kind::Change: {
      const auto& n = action.template as<typename A::ChangeNode>();
      return typename B::ChangeNode{n.span, n.change, head(n.head), exprs(n.args)};
    }
    case A::Kind::Union: {
      const auto& n = action.template as<typename A::UnionNode>();
      auto left = expr(n.left);
      return typename B::UnionNode{n.span, std::move(left), expr(n.right)};
    }
    case A::Kind::Panic: {
      const auto& n = action.template as<typename A::PanicNode>();
      return typename B::PanicNode{n.span, n.message};
    }
    case A::Kind::Expr: {
      const auto& n = action.template as<typename A::ExprNode>();
      return typename B::ExprNode{n.span, expr(n.expr)};
    }
  }
  throw corvane::InternalError("an action of unknown kind reached the rebuild");
}

// The fact of the form <H2, L2> with both sides of an equality, left first,
// or its one expression made by expr(·).
template <class H2, class L2, class H, class L, class ExprFn>
GenericFact<H2, L2> map_fact(const GenericFact<H, L>& fact, ExprFn&& expr) {
  if (!fact.is_eq()) return GenericFact<H2, L2>::fact(expr(fact.as_fact()));
  auto left = expr(fact.as_eq().left);
  return GenericFact<H2, L2>::eq(fact.as_eq().span, std::move(left), expr(fact.as_eq().right));
}

// The schedule of the form <H2, L2> with the until facts of every run,
// inside any nesting, made by fact(·). Schedules nest no deeper than the
// parser allows, so this recursion stays shallow.
template <class H2, class L2, class H, class L, class FactFn>
GenericSchedule<H2, L2> map_schedule(const GenericSchedule<H, L>& schedule, FactFn&& fact) {
  using S = GenericSchedule<H, L>;
  using T = GenericSchedule<H2, L2>;
  switch (schedule.kind()) {
    case S::Kind::Saturate: {
      const auto& n = schedule.template as<typename S::SaturateNode>();
      return T::saturate(n.span, map_schedule<H2, L2>(*n.schedule, fact));
    }
    case S::Kind::Repeat: {
      const auto& n = schedule.template as<typename S::RepeatNode>();
      return T::repeat(n.span, n.count, map_schedule<H2, L2>(*n.schedule, fact));
    }
    case S::Kind::Run: {
      const auto& n = schedule.template as<typename S::RunNode>();
      GenericRunConfig<H2, L2> config{n.config.ruleset, std::nullopt};
      if (n.config.until) {
        config.until.emplace();
        config.until->reserve(n.config.until->size());
        for (const auto& f : *n.config.until) config.until->push_back(fact(f));
      }
      return T::run(n.span, std::move(config));
    }
    case S::Kind::Sequence: {
      const auto& n = schedule.template as<typename S::SequenceNode>();
      std::vector<T> schedules;
      schedules.reserve(n.schedules.size());
      for (const auto& inner : n.schedules) schedules.push_back(map_schedule<H2, L2>(inner, fact));
      return T::sequence(n.span, std::move(schedules));
    }
  }
  throw corvane::InternalError("a schedule of unknown kind reached the rebuild");
}

// The action with every expression rebuilt by rebuild_expr(·, f), in the
// same order as visit_action_exprs.
template <class H, class L, class F>
GenericAction<H, L> rebuild_action(const GenericAction<H, L>& action, F&& f) {
  auto same = [](const auto& x) { return x; };
  return map_action<H, L>(
      action, [&](const GenericExpr<H, L>& e) { return rebuild_expr(e, f); }, same, same);
}

template <class H, class L, class F>
GenericFact<H, L> rebuild_fact(const GenericFact<H, L>& fact, F&& f) {
  return map_fact<H, L>(fact, [&](const GenericExpr<H, L>& e) { return rebuild_expr(e, f); });
}

// The schedule with the until facts of every run rebuilt.
template <class H, class L, class F>
GenericSchedule<H, L> rebuild_schedule(const GenericSchedule<H, L>& schedule, F&& f) {
  return map_schedule<H, L>(schedule, [&](const GenericFact<H, L>& fact) { return rebuild_fact(fact, f); });
}

// The rule with its head actions, then its body facts, rebuilt in order;
// span, name and rule set kept.
template <class H, class L, class F>
GenericRule<H, L> rebuild_rule(const GenericRule<H, L>& rule, F&& f) {
  GenericRule<H, L> out{rule.span, {}, {}, rule.name, rule.ruleset};
  out.head.reserve(rule.head.size());
  for (const auto& action : rule.head) out.head.push_back(rebuild_action(action, f));
  out.body.reserve(rule.body.size());
  for (const auto& fact : rule.body) out.body.push_back(rebuild_fact(fact, f));
  return out;
}

// The plain name of a head or a variable: a parsed name is its own; the
// resolved forms add overloads for theirs (found by argument lookup).
inline const std::string& plain_name(const std::string& name) { return name; }

// The parsed form of syntax in any name form: heads and variables by their
// plain names, spans and literals kept.
template <class H, class L>
Expr to_plain(const GenericExpr<H, L>& expr) {
  using E = GenericExpr<H, L>;
  return build_expr<Expr>(
      expr,
      [](const E& leaf) {
        if (leaf.is_var()) return Expr::var(leaf.span(), std::string(plain_name(leaf.as_var().var)));
        return Expr::lit(leaf.span(), leaf.as_lit().lit);
      },
      [](const typename E::CallNode& node, std::vector<Expr> args) {
        return Expr::call(node.span, std::string(plain_name(node.head)), std::move(args));
      });
}

template <class H, class L>
Fact to_plain(const GenericFact<H, L>& fact) {
  return map_fact<std::string, std::string>(fact, [](const GenericExpr<H, L>& e) { return to_plain(e); });
}

template <class H, class L>
Action to_plain(const GenericAction<H, L>& action) {
  auto name = [](const auto& x) { return std::string(plain_name(x)); };
  return map_action<std::string, std::string>(
      action, [](const GenericExpr<H, L>& e) { return to_plain(e); }, name, name);
}

template <class H, class L>
Schedule to_plain(const GenericSchedule<H, L>& schedule) {
  return map_schedule<std::string, std::string>(schedule, [](const GenericFact<H, L>& f) { return to_plain(f); });
}

template <class T>
auto to_plain(const std::vector<T>& list) {
  std::vector<decltype(to_plain(list.front()))> out;
  out.reserve(list.size());
  for (const auto& item : list) out.push_back(to_plain(item));
  return out;
}

}  // namespace sarvik
