// The terms of the algebraic rule tables, over the node pattern builders.
#include "corvane_constraint_detection/rules/algebra_terms.h"

#include <utility>

#include "corvane_sarvik/node_patterns.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection::algebra_terms {

namespace sc = sarvik_conversion;

// Variables are identified by name alone, so using one name twice in a rule demands equal values
// in both places.
Expr var(const char* name) { return sarvik::prelude::var(name); }

Expr bin(Expr lhs, MathBinOp op, Expr rhs) { return sc::bin_pattern(op, std::move(lhs), std::move(rhs)); }

Expr call1(MathPrimOp op, Expr arg) { return sc::call_pattern(op, std::move(arg)); }

// Two folds built with the same conds name share one condition list, which lets a rewrite carry
// the conditions over to its result.
Expr fold(ast::OverloadedFoldOp op, const char* conds, Expr body) {
  return sc::fold_pattern(op, Symbol::intern(conds), std::move(body));
}

Expr scalar(double f) { return sc::scalar_expr(f); }

Expr boolean(bool b) { return sc::bool_pattern(b); }

Expr scalar_of(Expr payload) { return sc::scalar_expr(std::move(payload)); }

Expr boolean_of(Expr payload) { return sc::bool_pattern(std::move(payload)); }

Expr primitive(std::string name, std::vector<Expr> args) {
  return sarvik::prelude::call(std::move(name), std::move(args));
}

// The names n and stage are fixed, so two such facts in one rule also force both terms to the same
// kind and stage.
Fact scalar_typed(Expr x) {
  return same(sarvik::prelude::call("type_of", {std::move(x)}),
              sarvik::prelude::call("ScalarTy", {var("n"), var("stage")}));
}

Fact known(std::string relation, Expr x) {
  return Fact::fact(sarvik::prelude::call(std::move(relation), {std::move(x)}));
}

// In a query this also binds: with a = 2 and b = 3, equating result with a + b gives result the
// value 5.
Fact same(Expr left, Expr right) { return Fact::eq(sarvik::Span::code(), std::move(left), std::move(right)); }

}  // namespace corvane::detection::algebra_terms
