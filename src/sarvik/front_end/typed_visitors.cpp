// The custom-lookup search over typed expressions and actions.
#include "sarvik/front_end/typed_visitors.h"

#include "sarvik/front_end/syntax_walks.h"

namespace sarvik {

// Finds the first call of a non-global Custom function and hands back its span, for one
// expression, a list of actions or a whole command. The action overload runs the expression search
// over the parts an action reads, in a fixed order, and the command test reduces its command to a
// span of actions and asks only whether anything was found. An empty optional means no such call,
// and the action loop stops at the first hit.
std::optional<Span> find_custom_lookup(const ResolvedExpr& expr, const TypeInfo& type_info) {
  std::optional<Span> found;
  visit_expr_preorder(expr, [&](const ResolvedExpr& e) {
    if (!e.is_call()) return false;
    const ResolvedCall& head = e.as_call().head;
    // Returning false continues the walk, so a custom call nested in the arguments of a
    // constructor or a global is still reached.
    if (!head.is_func() || head.as_func().subtype != DeclSubtype::Custom || type_info.is_global(head.as_func().name)) {
      return false;
    }
    found = e.as_call().span;
    return true;
  });
  return found;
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
        found = first(action.as<A::SetNode>().args);
        // The value is searched only when the arguments gave nothing; with a custom call in both,
        // the argument's span is reported.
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
  // Nested fails are peeled by moving a pointer, without copying the command, until a command of
  // another kind is left.
  const ResolvedCommand* c = &command;
  while (c->is<ResolvedCommand::Fail>()) c = &*c->as<ResolvedCommand::Fail>().command;
  if (const auto* rule = std::get_if<ResolvedCommand::Rule>(&c->node())) {
    return find_custom_lookup(std::span<const ResolvedAction>(rule->head), type_info).has_value();
  }
  if (const auto* action = std::get_if<ResolvedCommand::Action_>(&c->node())) {
    // The single action is viewed in place as a span of length one, so it takes the same path as a
    // rule's head.
    return find_custom_lookup(std::span<const ResolvedAction>(&action->action, 1), type_info).has_value();
  }
  return false;
}

}  // namespace sarvik
