// Rule patterns over the analysis universe's node sorts, two ways: a node
// written as a pattern (to_pattern), in which the bound variables of a
// table become pattern variables and everything else is the node's
// encoding; and builders that put pattern variables (a symbol's text,
// unchanged) or values (encoded on the spot) into the positions of one
// constructor. Extension positions are always (MkNoExt ). Nothing here can
// fail; whether a pattern fits an instance is the engine's to say when the
// rule is added.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_sarvik/ast/binder_variables.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/pattern_variables.h"
#include "corvane_sarvik/term/list_arg.h"
#include "sarvik/sarvik-ast/expr.h"
#include "support/symbol.h"

namespace corvane::sarvik_conversion {

using AExpr = sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>;
using AType = sarvik_ast::CVType<sarvik_ast::AnalysisUniverse>;
using ACondition = sarvik_ast::Condition<sarvik_ast::AnalysisUniverse>;
using AArrayDim = sarvik_ast::ArrayDim<sarvik_ast::AnalysisUniverse>;
using AExprPair = sarvik_ast::CVExprPair<sarvik_ast::AnalysisUniverse>;

// The node with the table's variables opened. With an empty table the
// result is exactly the node's encoding.
sarvik::Expr to_pattern(const AExpr& e, const PatternVariables& variables);
sarvik::Expr to_pattern(const AType& t, const PatternVariables& variables);
sarvik::Expr to_pattern(const AArrayDim& d, const PatternVariables& variables);
sarvik::Expr to_pattern(const ACondition& c, const PatternVariables& variables);
sarvik::Expr to_pattern(const AExprPair& p, const PatternVariables& variables);

// A builder argument of value type T: a pattern used as it is, or a value
// encoded when the pattern is built. A symbol is the pattern variable of
// its text; an expression node's argument also takes a float f as
// (Scalar f) and an integer n as (Scalar n) converted to float.
template <class T>
class PatternArg {
 public:
  PatternArg(sarvik::Expr pattern) : v_(std::move(pattern)) {}
  PatternArg(Symbol name);
  PatternArg(T value) : v_(std::move(value)) {}
  template <class N>
    requires std::same_as<T, AExpr> && std::floating_point<N>
  PatternArg(N value) : PatternArg(AExpr::make(sarvik_ast::expr::Scalar{static_cast<double>(value)})) {}
  template <class N>
    requires std::same_as<T, AExpr> && std::integral<N> && (!std::same_as<N, bool>)
  PatternArg(N value) : PatternArg(AExpr::make(sarvik_ast::expr::Scalar{static_cast<double>(value)})) {}

  // The pattern, or the value's encoding.
  sarvik::Expr build() &&;

 private:
  std::variant<sarvik::Expr, T> v_;
};

using ExprArg = PatternArg<AExpr>;

// (Call op chain): the arguments' chain, or a chain of the one variable
// or pattern.
sarvik::Expr call_pattern(sarvik_ast::MathPrimOp op, std::vector<sarvik::Expr> args);
sarvik::Expr call_pattern(sarvik_ast::MathPrimOp op, Symbol arg);
sarvik::Expr call_pattern(sarvik_ast::MathPrimOp op, sarvik::Expr arg);
sarvik::Expr abs_pattern(Symbol x);
sarvik::Expr abs_pattern(sarvik::Expr x);
sarvik::Expr ceil_pattern(Symbol x);
sarvik::Expr ceil_pattern(sarvik::Expr x);
sarvik::Expr floor_pattern(Symbol x);
sarvik::Expr floor_pattern(sarvik::Expr x);

// (Bin lhs op rhs); a number on either side is (Scalar f).
sarvik::Expr bin_pattern(sarvik_ast::MathBinOp op, ExprArg lhs, ExprArg rhs);
sarvik::Expr pow_pattern(ExprArg lhs, ExprArg rhs);
// (Bin x (BPow ) (Scalar -1.0))
sarvik::Expr reciprocal_pattern(Symbol x);

// (Fold op conditions body); a symbol in the conditions position stands
// for the whole "Conditions" list.
sarvik::Expr fold_pattern(PatternArg<ast::OverloadedFoldOp> op, Symbol conditions, ExprArg body);
sarvik::Expr fold_pattern(PatternArg<ast::OverloadedFoldOp> op, ListArg<ACondition> conditions, ExprArg body);

// (Tuple chain) of the patterns or of the symbols' variables; one symbol
// stands for the whole component list.
sarvik::Expr tuple_pattern(std::vector<sarvik::Expr> components);
sarvik::Expr tuple_pattern(const std::vector<Symbol>& components);
sarvik::Expr tuple_pattern(Symbol components);

// (Subscript base subscripts (MkNoExt )); a node base is encoded without
// opening any variable, one symbol stands for the whole subscript list.
sarvik::Expr subscript_pattern(const AExpr& base, const std::vector<Symbol>& subscripts);
sarvik::Expr subscript_pattern(sarvik::Expr base, std::vector<sarvik::Expr> subscripts);
sarvik::Expr subscript_pattern(const AExpr& base, Symbol subscripts);
sarvik::Expr subscript_pattern(sarvik::Expr base, Symbol subscripts);

// (Scalar x), (Bool x), (FVar ?name)
sarvik::Expr scalar_expr(PatternArg<double> x);
sarvik::Expr bool_pattern(PatternArg<bool> x);
sarvik::Expr fvar_pattern(Symbol name);

// Type patterns.
sarvik::Expr element_of_ty_pattern(Symbol x);
sarvik::Expr total_dict_ty_pattern(sarvik::Expr element, sarvik::Expr keys);
sarvik::Expr scalar_ty_pattern(Symbol kind, ast::Stage stage);
// (ArrayLikeTy ?element ?shape false)
sarvik::Expr array_like_ty_pattern(Symbol element, Symbol shape);
sarvik::Expr range_nat_ty_pattern(Symbol x);

// The variables a binder pattern binds: the one walk of the node layer.
using sarvik_ast::BinderVariables;
using sarvik_ast::binder_variables;

// For index names s0, s1, ... and first axis a: the facts
// (belong_to ?sj (Call (PLenAt ) [array, (Scalar a+j)])), one per name.
std::vector<sarvik::Fact> belong_to_dimension_facts(const std::vector<Symbol>& names, const AExpr& array,
                                                    std::int64_t first_axis);

extern template class PatternArg<AExpr>;
extern template class PatternArg<double>;
extern template class PatternArg<bool>;
extern template class PatternArg<ast::OverloadedFoldOp>;

}  // namespace corvane::sarvik_conversion
