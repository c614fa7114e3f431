// Plain forms of typed expressions and the custom-lookup search.
#include "sarvik/typed_visitors.h"

#include <vector>


namespace sarvik {

// Keeps its own stack instead of recursing, so deep nesting uses heap rather than call stack. For
// f(g(x), 1), `done` goes [x], [g(x)], [g(x), 1], [f(g(x), 1)].
Expr to_untyped(const ResolvedExpr& expr) {
  // Post-order: a call is made once its converted arguments are on `done`.
  struct Frame {
    const ResolvedExpr* source;
    std::size_t next;
  };
  // Expects a literal or a variable: whatever is not a literal is read as a variable, so calls
  // must be filtered out first.
  auto leaf = [](const ResolvedExpr& e) {
    if (e.is_lit()) return Expr::lit(e.span(), e.as_lit().lit);
    return Expr::var(e.span(), e.as_var().var.name);
  };
  if (!expr.is_call()) return leaf(expr);
  std::vector<Frame> stack{{&expr, 0}};
  std::vector<Expr> done;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& call = frame.source->as_call();
    if (frame.next < call.args.size()) {
      // `next` advances before the push below, which may reallocate `stack` and leave `frame`
      // dangling; the `continue` then fetches the frame afresh.
      const ResolvedExpr& child = call.args[frame.next++];
      if (child.is_call()) {
        stack.push_back({&child, 0});
      } else {
        done.push_back(leaf(child));
      }
      continue;
    }
    // The last args.size() entries of `done` are this call's arguments in source order; earlier
    // ones belong to enclosing calls. Without arguments the range is empty and only the new call
    // is added.
    auto first = done.end() - static_cast<std::ptrdiff_t>(call.args.size());
    std::vector<Expr> args(std::make_move_iterator(first), std::make_move_iterator(done.end()));
    done.erase(first, done.end());
    done.push_back(Expr::call(call.span, call.head.display(), std::move(args)));
    stack.pop_back();
  }
  return std::move(done.back());
}

Fact to_untyped(const ResolvedFact& fact) {
  if (!fact.is_eq()) return Fact::fact(to_untyped(fact.as_fact()));
  const auto& eq = fact.as_eq();
  return Fact::eq(eq.span, to_untyped(eq.left), to_untyped(eq.right));
}

// An outer call is tested before its arguments, so with nested lookups the outermost span is
// returned. A custom function whose name is a registered global does not count, but its arguments
// are still searched.
std::optional<Span> find_custom_lookup(const ResolvedExpr& expr, const TypeInfo& type_info) {
  // Pre-order, left to right: children pushed in reverse.
  std::vector<const ResolvedExpr*> stack{&expr};
  while (!stack.empty()) {
    const ResolvedExpr* e = stack.back();
    stack.pop_back();
    if (!e->is_call()) continue;
    const auto& call = e->as_call();
    if (call.head.is_func() && call.head.as_func().subtype == DeclSubtype::Custom &&
        !type_info.is_global(call.head.as_func().name)) {
      return call.span;
    }
    for (auto it = call.args.rbegin(); it != call.args.rend(); ++it) stack.push_back(&*it);
  }
  return std::nullopt;
}

std::optional<Span> find_custom_lookup(std::span<const ResolvedAction> actions, const TypeInfo& type_info) {
  using A = ResolvedAction;
  auto first = [&](const std::vector<ResolvedExpr>& es) -> std::optional<Span> {
    for (const auto& e : es) {
      if (auto span = find_custom_lookup(e, type_info)) return span;
    }
    return std::nullopt;
  };
  for (const auto& action : actions) {
    std::optional<Span> found;
    switch (action.kind()) {
      case A::Kind::Let:
        found = find_custom_lookup(action.as<A::LetNode>().expr, type_info);
        break;
      case A::Kind::Set:
        // Arguments come before the value, which is searched only if they held nothing, so the
        // first lookup in that order is reported. The function being set is not itself a lookup.
        found = first(action.as<A::SetNode>().args);
        if (!found) found = find_custom_lookup(action.as<A::SetNode>().value, type_info);
        break;
      case A::Kind::Change:
        found = first(action.as<A::ChangeNode>().args);
        break;
      case A::Kind::Union:
        found = find_custom_lookup(action.as<A::UnionNode>().left, type_info);
        if (!found) found = find_custom_lookup(action.as<A::UnionNode>().right, type_info);
        break;
      case A::Kind::Expr:
        found = find_custom_lookup(action.as<A::ExprNode>().expr, type_info);
        break;
      case A::Kind::Panic:
        break;
    }
    if (found) return found;
  }
  return std::nullopt;
}

bool actions_read_custom_function(const ResolvedCommand& command, const TypeInfo& type_info) {
  // Nested Fail wrappers are peeled off until the command inside is reached.
  const ResolvedCommand* c = &command;
  while (c->is<ResolvedCommand::Fail>()) c = &*c->as<ResolvedCommand::Fail>().command;
  if (const auto* rule = std::get_if<ResolvedCommand::Rule>(&c->node())) {
    // Only the rule's head is searched; lookups in its body do not affect the answer.
    return find_custom_lookup(std::span<const ResolvedAction>(rule->head), type_info).has_value();
  }
  if (const auto* action = std::get_if<ResolvedCommand::Action_>(&c->node())) {
    // A lone action is viewed as a span of length one, without a copy.
    return find_custom_lookup(std::span<const ResolvedAction>(&action->action, 1), type_info).has_value();
  }
  return false;
}

}  // namespace sarvik
