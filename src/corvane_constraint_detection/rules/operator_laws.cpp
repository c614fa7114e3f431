// The laws several operators share.
#include "corvane_constraint_detection/rules/operator_laws.h"

namespace corvane::detection {

using namespace algebra_terms;

sarvik_conversion::DeclareResult commutative_associative(RuleSetWriter& rules, MathBinOp op, RuleWhere where) {
  const Expr a = var("a");
  const Expr b = var("b");
  const Expr c = var("c");
  CORVANE_TRY(rules.rewrite(bin(a, op, b), bin(b, op, a), {}, where));
  return rules.birewrite(bin(bin(a, op, b), op, c), bin(a, op, bin(b, op, c)), {}, where);
}

}  // namespace corvane::detection
