// Walking checked rules and actions for the prefix checks of variables.
#include "sarvik/front_end/variable_names.h"

#include <optional>

#include "sarvik/front_end/syntax_walks.h"

namespace sarvik {

namespace variable_names_detail {

// Records the first error; later variables are not checked.
class Checker {
 public:
  // The host is kept by reference and must outlive the checker.
  explicit Checker(FrontEndHost& host) : host_(host) {}

  void var(const Span& span, const ResolvedVar& var) {
    // The visitors below return nothing and so cannot end a walk. After an error the remaining
    // variables still arrive here, and this test keeps them from reaching the host or replacing
    // the first error.
    if (error_) return;
    auto checked = host_.check_non_global_prefix(span, var);
    if (!checked.ok()) error_ = std::move(checked).error();
  }
  void expr(const ResolvedExpr& e) {
    visit_expr(e, [this](const ResolvedExpr& node) {
      if (node.is_var()) var(node.span(), node.as_var().var);
    });
  }
  void actions(const std::vector<ResolvedAction>& actions) {
    for (const auto& action : actions) {
      // A let holds the variable it binds in the node itself, not as an expression, so the
      // expression walk below would miss it.
      if (action.kind() == ResolvedAction::Kind::Let) {
        const auto& let = action.as<ResolvedAction::LetNode>();
        var(let.span, let.var);
      }
      visit_action_exprs(action, [this](const ResolvedExpr& node) {
        if (node.is_var()) var(node.span(), node.as_var().var);
      });
    }
  }
  // Callable only on an rvalue because it moves the stored error out; it belongs after the last
  // walk.
  corvane::Result<corvane::Unit, TypeError> result() && {
    if (error_) return corvane::err(std::move(*error_));
    return corvane::Unit{};
  }

 private:
  FrontEndHost& host_;
  std::optional<TypeError> error_;
};

}  // namespace variable_names_detail

corvane::Result<corvane::Unit, TypeError> check_global_prefixes(const std::vector<ResolvedAction>& actions,
                                                                FrontEndHost& host) {
  variable_names_detail::Checker checker(host);
  checker.actions(actions);
  return std::move(checker).result();
}

corvane::Result<corvane::Unit, TypeError> check_rule_variable_names(const ResolvedCommand::Rule& rule,
                                                                    FrontEndHost& host) {
  variable_names_detail::Checker checker(host);
  for (const auto& fact : rule.body) {
    // An equality carries two expressions to walk, any other fact a single one.
    if (fact.is_eq()) {
      checker.expr(fact.as_eq().left);
      checker.expr(fact.as_eq().right);
    } else {
      checker.expr(fact.as_fact());
    }
  }
  // The same checker goes on from the body to the head, so an error in the body wins over one in
  // the actions.
  checker.actions(rule.head);
  return std::move(checker).result();
}

}  // namespace sarvik
