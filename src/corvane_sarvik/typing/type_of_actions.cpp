#include "corvane_sarvik/typing/type_of_actions.h"

#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_typing {

template <class X>
sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<X>& entry) {
  return set("type_of", {sarvik_conversion::to_expr(entry.expr)}, sarvik_conversion::to_expr(entry.cvtype));
}

template <class X>
std::vector<sarvik::Action> type_of_actions(const sarvik_ast::CVExprTypeTable<X>& record) {
  std::vector<sarvik::Action> actions;
  actions.reserve(record.entries().size());
  for (const sarvik_ast::TypeTableEntry<X>& entry : record.entries()) actions.push_back(type_of_action(entry));
  return actions;
}

template <class X>
void push_type_of_action(sarvik_conversion::SharedNodeEncoding<X>& facts, const sarvik_ast::CVExpr<X>& e,
                         const sarvik_ast::CVType<X>& t) {
  if (facts.writes_steps()) {
    facts.set_node("type_of", e, t);
    return;
  }
  // Moved into the list: a braced list would copy the node's term.
  std::vector<sarvik::Expr> node;
  node.push_back(facts.expr(e));
  facts.push(set("type_of", std::move(node), facts.type(t)));
}

std::pair<sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>, std::vector<sarvik::Action>> convert_with_type_facts(
    const ast::LExpr& e, const sarvik_ast::ConversionEnv& env,
    sarvik_ast::CVExprTypeTable<sarvik_ast::LaTeXUniverse> record) {
  sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse> converted =
      sarvik_ast::expression_to_cvexpr_deep<sarvik_ast::LaTeXUniverse>(e, env, &record);
  return {std::move(converted), type_of_actions(record)};
}

template sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<sarvik_ast::AnalysisUniverse>&);
template sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<sarvik_ast::LaTeXUniverse>&);
template std::vector<sarvik::Action> type_of_actions(const sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>&);
template std::vector<sarvik::Action> type_of_actions(const sarvik_ast::CVExprTypeTable<sarvik_ast::LaTeXUniverse>&);
template void push_type_of_action(sarvik_conversion::SharedNodeEncoding<sarvik_ast::AnalysisUniverse>&,
                                  const sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>&,
                                  const sarvik_ast::CVType<sarvik_ast::AnalysisUniverse>&);
template void push_type_of_action(sarvik_conversion::SharedNodeEncoding<sarvik_ast::LaTeXUniverse>&,
                                  const sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>&,
                                  const sarvik_ast::CVType<sarvik_ast::LaTeXUniverse>&);

}  // namespace corvane::sarvik_typing
