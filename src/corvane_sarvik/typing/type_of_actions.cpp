#include "corvane_sarvik/typing/type_of_actions.h"

#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_typing {

template <class X>
sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<X>& entry) {
  return set("type_of", {sarvik_conversion::to_expr(entry.expr)}, sarvik_conversion::to_expr(entry.cvtype()));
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

// Written as steps, each fact looks its node up among the steps' nodes,
// tens of thousands of them at 10^4 rows, and each lookup had waited on
// memory: past the noted entries, the lookups of the facts a few entries
// on are begun early, the slot of a fact kSlotAhead on and the entry of
// one kEntryAhead on (its slot begun by then), with the node itself read
// kNodeAhead on.
template <class X>
void push_type_of_actions(sarvik_conversion::SharedNodeEncoding<X>& facts, const sarvik_ast::CVExprTypeTable<X>& record,
                          const RecordedNodeOperands<X>* noted) {
  const std::vector<sarvik_ast::TypeTableEntry<X>>& entries = record.entries();
  const bool ahead = facts.writes_steps();
  const std::size_t noted_count = noted != nullptr && ahead ? noted->size() : 0;
  constexpr std::size_t kEntryAhead = 6;
  constexpr std::size_t kSlotAhead = 2 * kEntryAhead;
  constexpr std::size_t kNodeAhead = 4 * kEntryAhead;
  for (std::size_t i = 0; i < noted_count; ++i) {
    if (const std::optional<sarvik::GroundFacts::Operand> key = noted->at(i)) {
      facts.set_node("type_of", *key, entries[i].cvtype());
    } else {
      push_type_of_action(facts, entries[i].expr, entries[i].cvtype());
    }
  }
  for (std::size_t i = noted_count; i < entries.size(); ++i) {
    if (ahead) {
      // The hash the slot's lookup reads, which lies past the node's first
      // cache line when the node does not start one.
      if (i + kNodeAhead < entries.size()) __builtin_prefetch(&entries[i + kNodeAhead].expr.node().scoped_hash);
      if (i + kSlotAhead < entries.size()) facts.prefetch_node_slot(entries[i + kSlotAhead].expr);
      if (i + kEntryAhead < entries.size()) facts.prefetch_node_entry(entries[i + kEntryAhead].expr);
    }
    push_type_of_action(facts, entries[i].expr, entries[i].cvtype());
  }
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
template void push_type_of_actions(sarvik_conversion::SharedNodeEncoding<sarvik_ast::AnalysisUniverse>&,
                                   const sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>&,
                                   const RecordedNodeOperands<sarvik_ast::AnalysisUniverse>*);

}  // namespace corvane::sarvik_typing
