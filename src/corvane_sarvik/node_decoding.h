// Extracted terms back into e-graph nodes of either universe: the inverse
// of node_encoding.h. Each decoder checks the head first (an unknown head,
// a literal or a variable is UnexpectedTerm "CVExpr", "Condition",
// "CVExprPair", "CVType", "ArrayDim" or "Option<CVType>" with the term's
// text), then the argument count (ArityMismatch naming the constructor;
// a type's variant without "Ty", the pair as "CVExprPair"; the optional
// type never reports one), then reads the arguments left to right: the
// first failure is the result, unchanged. A sub-term the store shares is
// decoded once per reference. The analysis universe's Ext payload is
// refused as "VarCantHappen"; the LaTeX universe's comes back as raw text.
// Terms nested deeper than the largest worker stack allows stop with an
// InternalError.
//
// Term<> gives each node type the term contract: its sort name, its writer
// (node_encoding.h) and its reader.
#pragma once

#include <string>

#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/term/term.h"

namespace corvane::sarvik_conversion {

template <class X>
ConversionResult<sarvik_ast::CVExpr<X>> cvexpr_from_term(const sarvik::TermDag& dag, sarvik::TermId id);
template <class X>
ConversionResult<sarvik_ast::Condition<X>> condition_from_term(const sarvik::TermDag& dag, sarvik::TermId id);
template <class X>
ConversionResult<sarvik_ast::CVExprPair<X>> cvexpr_pair_from_term(const sarvik::TermDag& dag, sarvik::TermId id);
template <class X>
ConversionResult<sarvik_ast::CVType<X>> cvtype_from_term(const sarvik::TermDag& dag, sarvik::TermId id);
template <class X>
ConversionResult<sarvik_ast::ArrayDim<X>> array_dim_from_term(const sarvik::TermDag& dag, sarvik::TermId id);
template <class X>
ConversionResult<sarvik_ast::OptionalCVType<X>> optional_cvtype_from_term(const sarvik::TermDag& dag,
                                                                          sarvik::TermId id);

namespace node_terms_detail {
// The term contract of one node type over its writer and reader.
template <class T, const char* Sort, ConversionResult<T> (*Read)(const sarvik::TermDag&, sarvik::TermId)>
struct NodeTerm {
  static std::string sort_name() { return Sort; }
  static sarvik::Expr to_expr(const T& value) { return sarvik_conversion::to_expr(value); }
  static ConversionResult<T> from_term(const sarvik::TermDag& dag, sarvik::TermId id) { return Read(dag, id); }
};
inline constexpr char kExpr[] = "Expr";
inline constexpr char kCondition[] = "Condition";
inline constexpr char kExprPair[] = "ExprPair";
inline constexpr char kType[] = "Type";
inline constexpr char kArrayDim[] = "ArrayDim";
}  // namespace node_terms_detail

template <class X>
struct Term<sarvik_ast::CVExpr<X>>
    : node_terms_detail::NodeTerm<sarvik_ast::CVExpr<X>, node_terms_detail::kExpr, &cvexpr_from_term<X>> {};
template <class X>
struct Term<sarvik_ast::Condition<X>>
    : node_terms_detail::NodeTerm<sarvik_ast::Condition<X>, node_terms_detail::kCondition, &condition_from_term<X>> {};
template <class X>
struct Term<sarvik_ast::CVExprPair<X>>
    : node_terms_detail::NodeTerm<sarvik_ast::CVExprPair<X>, node_terms_detail::kExprPair,
                                  &cvexpr_pair_from_term<X>> {};
template <class X>
struct Term<sarvik_ast::CVType<X>>
    : node_terms_detail::NodeTerm<sarvik_ast::CVType<X>, node_terms_detail::kType, &cvtype_from_term<X>> {};
template <class X>
struct Term<sarvik_ast::ArrayDim<X>>
    : node_terms_detail::NodeTerm<sarvik_ast::ArrayDim<X>, node_terms_detail::kArrayDim, &array_dim_from_term<X>> {};

// The optional type, sort "OptionalType".
template <class X>
struct OptionalCVTypeTerm {
  static std::string sort_name() { return "OptionalType"; }
  static sarvik::Expr to_expr(const sarvik_ast::OptionalCVType<X>& value) { return sarvik_conversion::to_expr(value); }
  static ConversionResult<sarvik_ast::OptionalCVType<X>> from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
    return optional_cvtype_from_term<X>(dag, id);
  }
};

#define CORVANE_SARVIK_NODE_DECODING_EXTERN(X)                                                                 \
  extern template ConversionResult<sarvik_ast::CVExpr<X>> cvexpr_from_term<X>(const sarvik::TermDag&,         \
                                                                              sarvik::TermId);               \
  extern template ConversionResult<sarvik_ast::Condition<X>> condition_from_term<X>(const sarvik::TermDag&,   \
                                                                                    sarvik::TermId);         \
  extern template ConversionResult<sarvik_ast::CVExprPair<X>> cvexpr_pair_from_term<X>(const sarvik::TermDag&, \
                                                                                       sarvik::TermId);      \
  extern template ConversionResult<sarvik_ast::CVType<X>> cvtype_from_term<X>(const sarvik::TermDag&,         \
                                                                              sarvik::TermId);               \
  extern template ConversionResult<sarvik_ast::ArrayDim<X>> array_dim_from_term<X>(const sarvik::TermDag&,    \
                                                                                   sarvik::TermId);          \
  extern template ConversionResult<sarvik_ast::OptionalCVType<X>> optional_cvtype_from_term<X>(               \
      const sarvik::TermDag&, sarvik::TermId);
CORVANE_SARVIK_NODE_DECODING_EXTERN(sarvik_ast::AnalysisUniverse)
CORVANE_SARVIK_NODE_DECODING_EXTERN(sarvik_ast::LaTeXUniverse)
#undef CORVANE_SARVIK_NODE_DECODING_EXTERN

}  // namespace corvane::sarvik_conversion
