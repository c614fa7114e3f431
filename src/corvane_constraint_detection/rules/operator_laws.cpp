// The laws several operators share.
#include "corvane_constraint_detection/rules/operator_laws.h"

namespace corvane::detection {

using namespace algebra_terms;

sarvik_conversion::DeclareResult commutative_associative(RuleSetWriter& rules, MathBinOp op, RuleWhere where) {
  const Expr a = var("a");
  const Expr b = var("b");
  const Expr c = var("c");
  // One direction is enough: applied to b op a, the same rule gives a op b back.
  CORVANE_TRY(rules.rewrite(bin(a, op, b), bin(b, op, a), {}, where));
  return rules.birewrite(bin(bin(a, op, b), op, c), bin(a, op, bin(b, op, c)), {}, where);
}

sarvik_conversion::DeclareResult unit_laws(RuleSetWriter& rules, MathBinOp op, double unit, RuleWhere where) {
  const Expr a = var("a");
  CORVANE_TRY(rules.rewrite(bin(a, op, scalar(unit)), a, {}, where));
  CORVANE_TRY(rules.rewrite(bin(scalar(unit), op, a), a, {}, where));
  // The left side is a bare variable, so scalar_typed(a) is what binds it. With unit 0 and
  // addition, a typed x also gets the form x + 0.
  return rules.rewrite(a, bin(a, op, scalar(unit)), {scalar_typed(a)}, where);
}

}  // namespace corvane::detection
