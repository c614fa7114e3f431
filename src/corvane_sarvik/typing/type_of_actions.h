// The type facts of converted expressions: each entry of a type record
// (the expressions a conversion typed, in the order it typed them) becomes
// the action (set (type_of e) t), with e and t the engine forms of the
// entry's node and of its type. The model's own inference gives these
// types; no rule of the typing layer derives them.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/type_table.h"
#include "corvane_sarvik/shared_node_encoding.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_typing {

template <class X>
sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<X>& entry);

// One action per entry, in the record's order; none for an empty record.
template <class X>
std::vector<sarvik::Action> type_of_actions(const sarvik_ast::CVExprTypeTable<X>& record);

// The same fact of `e` and `t` into a shared encoding, the node's and the
// type's lets first.
template <class X>
void push_type_of_action(sarvik_conversion::SharedNodeEncoding<X>& facts, const sarvik_ast::CVExpr<X>& e,
                         const sarvik_ast::CVType<X>& t);

// The operands of a type record's nodes among the steps written so far,
// looked up as the record grows: right after a constraint's steps, its
// nodes and their places in the record and in the steps' table are still
// in cache, where at the type facts, tens of thousands of entries later,
// each lookup had waited on memory. A lookup writes no step, and a node
// written later is looked up again at its fact, so the facts stay those of
// the record alone. Valid for the steps of one encoding, until it takes
// them.
template <class X>
class RecordedNodeOperands {
 public:
  using Operand = sarvik::GroundFacts::Operand;

  // Looks up the nodes of the entries added to `record` since the last
  // call; nothing when `facts` writes no steps.
  void note(const sarvik_conversion::SharedNodeEncoding<X>& facts, const sarvik_ast::CVExprTypeTable<X>& record) {
    const std::vector<sarvik_ast::TypeTableEntry<X>>& entries = record.entries();
    if (!facts.writes_steps()) return;
    for (std::size_t i = operands_.size(); i < entries.size(); ++i) {
      operands_.push_back(facts.bound_operand(entries[i].expr));
    }
  }
  std::size_t size() const { return operands_.size(); }
  // The operand found for the record's entry `index`, if it was noted and
  // written by then.
  std::optional<Operand> at(std::size_t index) const {
    return index < operands_.size() ? operands_[index] : std::nullopt;
  }

 private:
  std::vector<std::optional<Operand>> operands_;
};

// push_type_of_action of every entry of `record`, in record order, the
// nodes `noted` found keyed by their operands.
template <class X>
void push_type_of_actions(sarvik_conversion::SharedNodeEncoding<X>& facts,
                          const sarvik_ast::CVExprTypeTable<X>& record,
                          const RecordedNodeOperands<X>* noted = nullptr);

// A located expression into the LaTeX universe, recording the type of
// every node whose type the conversion knows in `record`, then the record
// as type facts: the node and the actions to run on the instance it is
// added to, before its rule sets. The record is consumed; the environment
// only borrowed.
std::pair<sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>, std::vector<sarvik::Action>> convert_with_type_facts(
    const ast::LExpr& e, const sarvik_ast::ConversionEnv& env,
    sarvik_ast::CVExprTypeTable<sarvik_ast::LaTeXUniverse> record);

extern template sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<sarvik_ast::AnalysisUniverse>&);
extern template sarvik::Action type_of_action(const sarvik_ast::TypeTableEntry<sarvik_ast::LaTeXUniverse>&);
extern template std::vector<sarvik::Action> type_of_actions(
    const sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>&);
extern template std::vector<sarvik::Action> type_of_actions(
    const sarvik_ast::CVExprTypeTable<sarvik_ast::LaTeXUniverse>&);
extern template void push_type_of_action(sarvik_conversion::SharedNodeEncoding<sarvik_ast::AnalysisUniverse>&,
                                         const sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>&,
                                         const sarvik_ast::CVType<sarvik_ast::AnalysisUniverse>&);
extern template void push_type_of_action(sarvik_conversion::SharedNodeEncoding<sarvik_ast::LaTeXUniverse>&,
                                         const sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>&,
                                         const sarvik_ast::CVType<sarvik_ast::LaTeXUniverse>&);
extern template void push_type_of_actions(sarvik_conversion::SharedNodeEncoding<sarvik_ast::AnalysisUniverse>&,
                                          const sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>&,
                                          const RecordedNodeOperands<sarvik_ast::AnalysisUniverse>*);

}  // namespace corvane::sarvik_typing
