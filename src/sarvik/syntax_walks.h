// The walks over the expressions of checked syntax: visiting every node in
// traversal order (a call's arguments in order, each completely, then the
// call) and rebuilding a tree node by node, children before parents. Both
// use explicit stacks, so expressions of any depth are walked.
#pragma once

#include <utility>
#include <vector>

#include "sarvik/sarvik-ast/command.h"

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

// The tree with every node replaced by f(node), where the node passed to f
// already has its rebuilt children.
template <class H, class L, class F>
GenericExpr<H, L> rebuild_expr(const GenericExpr<H, L>& root, F&& f) {
  using E = GenericExpr<H, L>;
  if (!root.is_call()) return f(E(root));
  struct Frame {
    const E* expr;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  std::vector<E> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& call = frame.expr->as_call();
    if (frame.next < call.args.size()) {
      const E& child = call.args[frame.next++];
      if (child.is_call()) {
        stack.push_back({&child, 0});
      } else {
        done.push_back(f(E(child)));
      }
      continue;
    }
    auto first = done.end() - static_cast<std::ptrdiff_t>(call.args.size());
    std::vector<E> args(std::make_move_iterator(first), std::make_move_iterator(done.end()));
    done.erase(first, done.end());
    E node = E::call(call.span, call.head, std::move(args));
    stack.pop_back();
    done.push_back(f(std::move(node)));
  }
  return std::move(done.back());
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
}

// The action with every expression rebuilt by rebuild_expr(·, f), in the
// same order as visit_action_exprs.
template <class H, class L, class F>
GenericAction<H, L> rebuild_action(const GenericAction<H, L>& action, F&& f) {
  using A = GenericAction<H, L>;
  auto exprs = [&](const auto& list) {
    std::vector<GenericExpr<H, L>> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(rebuild_expr(e, f));
    return out;
  };
  switch (action.kind()) {
    case A::Kind::Let: {
      const auto& n = action.template as<typename A::LetNode>();
      return typename A::LetNode{n.span, n.var, rebuild_expr(n.expr, f)};
    }
    case A::Kind::Set: {
      const auto& n = action.template as<typename A::SetNode>();
      auto args = exprs(n.args);
      return typename A::SetNode{n.span, n.head, std::move(args), rebuild_expr(n.value, f)};
    }
    case A::Kind::Change: {
      const auto& n = action.template as<typename A::ChangeNode>();
      return typename A::ChangeNode{n.span, n.change, n.head, exprs(n.args)};
    }
    case A::Kind::Union: {
      const auto& n = action.template as<typename A::UnionNode>();
      auto left = rebuild_expr(n.left, f);
      return typename A::UnionNode{n.span, std::move(left), rebuild_expr(n.right, f)};
    }
    case A::Kind::Panic:
      return action;
    case A::Kind::Expr: {
      const auto& n = action.template as<typename A::ExprNode>();
      return typename A::ExprNode{n.span, rebuild_expr(n.expr, f)};
    }
  }
  return action;
}

template <class H, class L, class F>
GenericFact<H, L> rebuild_fact(const GenericFact<H, L>& fact, F&& f) {
  if (!fact.is_eq()) return GenericFact<H, L>::fact(rebuild_expr(fact.as_fact(), f));
  auto left = rebuild_expr(fact.as_eq().left, f);
  return GenericFact<H, L>::eq(fact.as_eq().span, std::move(left), rebuild_expr(fact.as_eq().right, f));
}

// The schedule with the until facts of every run rebuilt.
template <class H, class L, class F>
GenericSchedule<H, L> rebuild_schedule(const GenericSchedule<H, L>& schedule, F&& f) {
  using S = GenericSchedule<H, L>;
  switch (schedule.kind()) {
    case S::Kind::Saturate: {
      const auto& n = schedule.template as<typename S::SaturateNode>();
      return S::saturate(n.span, rebuild_schedule(*n.schedule, f));
    }
    case S::Kind::Repeat: {
      const auto& n = schedule.template as<typename S::RepeatNode>();
      return S::repeat(n.span, n.count, rebuild_schedule(*n.schedule, f));
    }
    case S::Kind::Run: {
      const auto& n = schedule.template as<typename S::RunNode>();
      GenericRunConfig<H, L> config{n.config.ruleset, std::nullopt};
      if (n.config.until) {
        config.until.emplace();
        for (const auto& fact : *n.config.until) config.until->push_back(rebuild_fact(fact, f));
      }
      return S::run(n.span, std::move(config));
    }
    case S::Kind::Sequence: {
      const auto& n = schedule.template as<typename S::SequenceNode>();
      std::vector<S> schedules;
      schedules.reserve(n.schedules.size());
      for (const auto& inner : n.schedules) schedules.push_back(rebuild_schedule(inner, f));
      return S::sequence(n.span, std::move(schedules));
    }
  }
  return schedule;
}

}  // namespace sarvik
