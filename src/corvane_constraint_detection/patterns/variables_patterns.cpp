// The Variables term builders.
#include "corvane_constraint_detection/patterns/variables_patterns.h"

#include <string>
#include <utility>

#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

using sarvik_conversion::symbol_to_var;

// "Vars" and the variant's name, formatted on each call.
sarvik::Expr vars(const char* variant, sarvik::Expr a, sarvik::Expr b) {
  // Arguments keep the order a, b, which is the field order of the variant: the variable before
  // its subscripts, the conditions before the body.
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return sarvik::prelude::call(std::string("Vars") + variant, std::move(args));
}

}  // namespace

sarvik::Expr vars_set_pattern(Symbol a) { return sarvik::prelude::call("VarsSet", {symbol_to_var(a)}); }

// Spells the subscripts out one by one, so the pattern fixes their number. An empty vector gives
// the empty list and thus the unsubscripted variable.
sarvik::Expr vars_var_pattern(Symbol a, const std::vector<sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>>& subs) {
  const sarvik_conversion::ListSort& sort = sarvik_conversion::exprs_list_sort();
  return vars("Var", symbol_to_var(a), sarvik_conversion::vec_to_expr(sort.name, sort.repr, subs, [](const auto& s) {
                return sarvik_conversion::to_expr(s);
              }));
}

// Here the second symbol binds the list itself, so one pattern covers subscript lists of any
// length, including the empty one.
sarvik::Expr vars_var_subs_pattern(Symbol a, Symbol b) { return vars("Var", symbol_to_var(a), symbol_to_var(b)); }
sarvik::Expr vars_union_pattern(Symbol a, Symbol b) { return vars("Union", symbol_to_var(a), symbol_to_var(b)); }
sarvik::Expr vars_family_pattern(Symbol a, Symbol b) { return vars("Family", symbol_to_var(a), symbol_to_var(b)); }

// Takes the body as a term rather than a symbol, so patterns can nest. With no conditions and the
// body (VarsVar x (NilExprs)) it gives (VarsFamily (NilConditions) (VarsVar x (NilExprs))).
sarvik::Expr vars_family_conditions_pattern(
    const std::vector<sarvik_ast::Condition<sarvik_ast::AnalysisUniverse>>& conditions, sarvik::Expr body) {
  const sarvik_conversion::ListSort& sort = sarvik_conversion::conditions_list_sort();
  return vars("Family",
              sarvik_conversion::vec_to_expr(sort.name, sort.repr, conditions,
                                             [](const auto& c) { return sarvik_conversion::to_expr(c); }),
              std::move(body));
}

}  // namespace corvane::detection
