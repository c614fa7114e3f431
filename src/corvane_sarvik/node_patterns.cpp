// Rule patterns: the nodes' pattern forms through the encoder with a
// variable table, and the builders.
#include "corvane_sarvik/node_patterns.h"

#include <string>

#include "corvane_sarvik/node_encoder.h"
#include "corvane_sarvik/node_encoding.h"
#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_conversion {
namespace node_patterns_detail {

using sarvik::Expr;
using A = sarvik_ast::AnalysisUniverse;
using node_encoder_detail::call_of;
using node_encoder_detail::Encoder;

// Builds the terms that rules match on, in two ways. The to_pattern overloads run a whole node
// through the encoder with a variable table. The builders assemble one constructor with call_of
// from arguments that are already terms: symbols become variables through symbol_to_var, values
// are encoded by PatternArg::build or to_expr, and expression lists go through exprs_chain. Narrow
// builders such as abs_pattern and reciprocal_pattern delegate to the general ones.
Expr exprs_chain(std::vector<Expr> items) {
  const ListSort& sort = exprs_list_sort();
  return vec_to_pattern(sort.name, sort.repr, std::move(items));
}

// Fills the vector by push_back so that the item is moved; a braced list would copy it, because
// initializer-list elements are const.
Expr one(Expr item) {
  std::vector<Expr> items;
  items.push_back(std::move(item));
  return exprs_chain(std::move(items));
}

// Order and repeats are kept, so the variable at position j belongs to the name at position j.
std::vector<Expr> variables_of(const std::vector<Symbol>& names) {
  std::vector<Expr> out;
  out.reserve(names.size());
  for (Symbol name : names) out.push_back(symbol_to_var(name));
  return out;
}

}  // namespace node_patterns_detail

using node_encoder_detail::call_of;
using node_encoder_detail::Encoder;
using node_patterns_detail::A;
using node_patterns_detail::exprs_chain;
using node_patterns_detail::one;
using node_patterns_detail::variables_of;

// Passing the table's address where to_expr passes null is the one difference from encoding the
// same node for this universe. The encoder works within this call, so the table has to live just
// that long.
sarvik::Expr to_pattern(const AExpr& e, const PatternVariables& variables) {
  return node_encoder_detail::encode_deep<A>(e, &variables, [&](Encoder<A> encoder) { return encoder.expr(e); });
}
sarvik::Expr to_pattern(const AType& t, const PatternVariables& variables) {
  return node_encoder_detail::encode_deep<A>(t, &variables, [&](Encoder<A> encoder) { return encoder.type(t); });
}
sarvik::Expr to_pattern(const AArrayDim& d, const PatternVariables& variables) {
  return node_encoder_detail::encode_companion<A>({}, node_encoder_detail::dim_parts(d), &variables,
                                                  [&](Encoder<A> encoder) { return encoder.dim(d); });
}
sarvik::Expr to_pattern(const ACondition& c, const PatternVariables& variables) {
  return node_encoder_detail::encode_companion<A>(node_encoder_detail::condition_parts(c), {}, &variables,
                                                  [&](Encoder<A> encoder) { return encoder.condition(c); });
}
sarvik::Expr to_pattern(const AExprPair& p, const PatternVariables& variables) {
  return node_encoder_detail::encode_companion<A>({&p.key, &p.value}, {}, &variables,
                                                  [&](Encoder<A> encoder) { return encoder.pair(p); });
}

template <class T>
PatternArg<T>::PatternArg(Symbol name) : v_(symbol_to_var(name)) {}

template <class T>
sarvik::Expr PatternArg<T>::build() && {
  // A term given by the caller, or made from a symbol, is moved out unchanged. This empties the
  // argument, which is why build can be called on an rvalue only.
  if (auto* pattern = std::get_if<sarvik::Expr>(&v_)) return std::move(*pattern);
  const T& value = std::get<T>(v_);
  if constexpr (std::is_same_v<T, AExpr>) {
    // No variable table reaches this call, so binder variables inside a node passed as a value
    // stay ordinary encoded nodes. To open them, pass the result of to_pattern instead.
    return to_expr(value);
  } else {
    return Term<T>::to_expr(value);
  }
}

// The Symbol constructor and build are defined in this file, so a PatternArg of a further type
// needs an instantiation here or its users fail to link.
template class PatternArg<AExpr>;
template class PatternArg<double>;
template class PatternArg<bool>;
template class PatternArg<ast::OverloadedFoldOp>;

sarvik::Expr call_pattern(sarvik_ast::MathPrimOp op, std::vector<sarvik::Expr> args) {
  return call_of("Call", Term<sarvik_ast::MathPrimOp>::to_expr(op), exprs_chain(std::move(args)));
}
// The symbol stands for the single argument, not for the argument list: the result holds a
// one-item chain around ?arg. tuple_pattern and subscript_pattern treat a lone symbol the other
// way, as the whole list.
sarvik::Expr call_pattern(sarvik_ast::MathPrimOp op, Symbol arg) { return call_pattern(op, symbol_to_var(arg)); }
sarvik::Expr call_pattern(sarvik_ast::MathPrimOp op, sarvik::Expr arg) {
  return call_of("Call", Term<sarvik_ast::MathPrimOp>::to_expr(op), one(std::move(arg)));
}
sarvik::Expr abs_pattern(Symbol x) { return call_pattern(sarvik_ast::MathPrimOp::Abs, x); }
sarvik::Expr abs_pattern(sarvik::Expr x) { return call_pattern(sarvik_ast::MathPrimOp::Abs, std::move(x)); }
sarvik::Expr ceil_pattern(Symbol x) { return call_pattern(sarvik_ast::MathPrimOp::Ceil, x); }
sarvik::Expr ceil_pattern(sarvik::Expr x) { return call_pattern(sarvik_ast::MathPrimOp::Ceil, std::move(x)); }
sarvik::Expr floor_pattern(Symbol x) { return call_pattern(sarvik_ast::MathPrimOp::Floor, x); }
sarvik::Expr floor_pattern(sarvik::Expr x) { return call_pattern(sarvik_ast::MathPrimOp::Floor, std::move(x)); }

sarvik::Expr bin_pattern(sarvik_ast::MathBinOp op, ExprArg lhs, ExprArg rhs) {
  sarvik::Expr left = std::move(lhs).build();
  return call_of("Bin", std::move(left), Term<sarvik_ast::MathBinOp>::to_expr(op), std::move(rhs).build());
}
sarvik::Expr pow_pattern(ExprArg lhs, ExprArg rhs) {
  return bin_pattern(sarvik_ast::MathBinOp::Pow, std::move(lhs), std::move(rhs));
}
// The arguments take different ExprArg constructors: x becomes a variable, while -1.0 becomes a
// Scalar node that build encodes later.
sarvik::Expr reciprocal_pattern(Symbol x) { return pow_pattern(x, -1.0); }

sarvik::Expr fold_pattern(PatternArg<ast::OverloadedFoldOp> op, Symbol conditions, ExprArg body) {
  // Wrapping the variable with whole puts it in the list position itself; as a list item it would
  // stand for one condition.
  return fold_pattern(std::move(op), ListArg<ACondition>::whole(symbol_to_var(conditions)), std::move(body));
}
sarvik::Expr fold_pattern(PatternArg<ast::OverloadedFoldOp> op, ListArg<ACondition> conditions, ExprArg body) {
  sarvik::Expr head = std::move(op).build();
  // Conditions supplied as nodes are encoded through to_expr without a table, so their bound
  // variables are not opened here.
  sarvik::Expr clauses = vec_result_to_expr(conditions_list_sort(), std::move(conditions),
                                            [](const ACondition& c) { return to_expr(c); });
  return call_of("Fold", std::move(head), std::move(clauses), std::move(body).build());
}

sarvik::Expr tuple_pattern(std::vector<sarvik::Expr> components) {
  return call_of("Tuple", exprs_chain(std::move(components)));
}
sarvik::Expr tuple_pattern(const std::vector<Symbol>& components) { return tuple_pattern(variables_of(components)); }
// No chain is built, so the variable can match a component list of any length. By contrast, a
// vector holding the one symbol x gives a chain with the single item ?x, which fits one-component
// tuples.
sarvik::Expr tuple_pattern(Symbol components) { return call_of("Tuple", symbol_to_var(components)); }

sarvik::Expr subscript_pattern(const AExpr& base, const std::vector<Symbol>& subscripts) {
  return subscript_pattern(to_expr(base), variables_of(subscripts));
}
sarvik::Expr subscript_pattern(sarvik::Expr base, std::vector<sarvik::Expr> subscripts) {
  // The constructor takes three arguments in this universe, so the empty extension has to be
  // written even though it carries no data.
  return call_of("Subscript", std::move(base), exprs_chain(std::move(subscripts)), Term<sarvik_ast::NoExt>::to_expr({}));
}
sarvik::Expr subscript_pattern(const AExpr& base, Symbol subscripts) {
  return subscript_pattern(to_expr(base), subscripts);
}
sarvik::Expr subscript_pattern(sarvik::Expr base, Symbol subscripts) {
  return call_of("Subscript", std::move(base), symbol_to_var(subscripts), Term<sarvik_ast::NoExt>::to_expr({}));
}

// A symbol here stands for the float inside the Scalar, whereas a symbol passed as an ExprArg
// stands for a whole expression.
sarvik::Expr scalar_expr(PatternArg<double> x) { return call_of("Scalar", std::move(x).build()); }
sarvik::Expr bool_pattern(PatternArg<bool> x) { return call_of("Bool", std::move(x).build()); }
sarvik::Expr fvar_pattern(Symbol name) { return call_of("FVar", symbol_to_var(name)); }

sarvik::Expr element_of_ty_pattern(Symbol x) { return call_of("ElementOfTy", symbol_to_var(x)); }
sarvik::Expr total_dict_ty_pattern(sarvik::Expr element, sarvik::Expr keys) {
  return call_of("TotalDictTy", std::move(element), std::move(keys));
}
// The kind is left open as a variable but the stage is a fixed value, so the pattern fits types of
// that one stage.
sarvik::Expr scalar_ty_pattern(Symbol kind, ast::Stage stage) {
  return call_of("ScalarTy", symbol_to_var(kind), Term<ast::Stage>::to_expr(stage));
}
sarvik::Expr array_like_ty_pattern(Symbol element, Symbol shape) {
  return call_of("ArrayLikeTy", symbol_to_var(element), symbol_to_var(shape), Term<bool>::to_expr(false));
}
sarvik::Expr range_nat_ty_pattern(Symbol x) { return call_of("RangeNatTy", symbol_to_var(x)); }

std::vector<sarvik::Fact> belong_to_dimension_facts(const std::vector<Symbol>& names, const AExpr& array,
                                                    std::int64_t first_axis) {
  std::vector<sarvik::Fact> facts;
  facts.reserve(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) {
    // The index is cast before the addition to keep the sum signed. With first_axis -2 and j 0 the
    // axis is -2.0; unsigned arithmetic would wrap to a huge number first. With first_axis 1 and
    // names i, k the axes are 1.0 and 2.0.
    const double axis = static_cast<double>(first_axis + static_cast<std::int64_t>(j));
    const AExpr length = AExpr::make(sarvik_ast::expr::Call<A>{
        sarvik_ast::MathPrimOp::LenAt, {array, AExpr::make(sarvik_ast::expr::Scalar{axis})}});
    // Only the index name becomes a variable. The length, including array, is encoded without a
    // table, so it refers to that particular array. Empty names give an empty vector.
    facts.push_back(sarvik::Fact::fact(call_of("belong_to", symbol_to_var(names[j]), to_expr(length))));
  }
  return facts;
}

}  // namespace corvane::sarvik_conversion
