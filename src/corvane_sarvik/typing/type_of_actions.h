// The type facts of converted expressions: each entry of a type record
// (the expressions a conversion typed, in the order it typed them) becomes
// the action (set (type_of e) t), with e and t the engine forms of the
// entry's node and of its type. The model's own inference gives these
// types; no rule of the typing layer derives them.
#pragma once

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

// push_type_of_action of every entry of `record`, in record order.
template <class X>
void push_type_of_actions(sarvik_conversion::SharedNodeEncoding<X>& facts,
                          const sarvik_ast::CVExprTypeTable<X>& record);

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
                                          const sarvik_ast::CVExprTypeTable<sarvik_ast::AnalysisUniverse>&);

}  // namespace corvane::sarvik_typing
