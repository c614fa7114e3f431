// BASIC_ALGEBRAIC_RULES: the equalities of ordinary algebra over the
// expression nodes, so that each expression's e-class gathers its forms
// under them and the detection predicates can match whichever form they
// look for. Rules that divide, invert or take powers hold only for non-zero
// or positive operands and say so in their conditions. The maximum and
// minimum laws are added in the middle, by their own builder.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/patterns/rule_patterns.h"
#include "corvane_constraint_detection/rules/algebra_terms.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/rules/min_max_rules.h"
#include "corvane_constraint_detection/rules/operator_laws.h"
#include "corvane_constraint_detection/rules/rule_commands.h"

namespace corvane::detection {

namespace {

using namespace algebra_terms;
using ast::OverloadedFoldOp;

using Rules = sarvik_conversion::DeclareResult;

Expr neg(Expr x) { return neg_pattern(std::move(x)); }
Expr logical_not(Expr x) { return call1(MathPrimOp::Not, std::move(x)); }
// x ^ -1
Expr inverse(Expr x) { return bin(std::move(x), MathBinOp::Pow, scalar(-1.0)); }

Rules comparison_rules(RuleSetWriter& rules) {
  const Expr l = var("l");
  const Expr r = var("r");
  CORVANE_TRY(rules.rewrite(bin(l, MathBinOp::Eql, r), bin(r, MathBinOp::Eql, l)));
  CORVANE_TRY(rules.birewrite(bin(l, MathBinOp::Leq, r), bin(r, MathBinOp::Geq, l)));
  return rules.birewrite(bin(l, MathBinOp::Lt, r), bin(r, MathBinOp::Gt, l));
}

// A term moves across a comparison as its opposite, and both sides may gain
// or lose the same term. The term added to both sides is one whose opposite
// is already a term of the right side, so that adding it cancels that term
// there: x == 1 - y gains x + y == 1. Bound by the comparison itself, the
// rule's work grows with each comparison's own size; a term bound only by
// its type would pair every scalar expression of the instance with every
// comparison. Terms of the left side move the same way through the
// comparison's mirrored form.
Rules moving_terms_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  const Expr c = var("c");
  constexpr std::array<MathBinOp, 5> kComparisons = {MathBinOp::Lt, MathBinOp::Gt, MathBinOp::Eql, MathBinOp::Geq,
                                                     MathBinOp::Leq};
  for (const MathBinOp cmp : kComparisons) {
    CORVANE_TRY(rules.birewrite(bin(bin(a, MathBinOp::Add, b), cmp, c),
                          bin(a, cmp, expr_sub_var_pattern(c, Symbol::intern("b")))));
    CORVANE_TRY(rules.rewrite(bin(bin(a, MathBinOp::Add, c), cmp, bin(b, MathBinOp::Add, c)), bin(a, cmp, b)));
    const Expr cancelling = bin(b, MathBinOp::Add, neg(c));
    CORVANE_TRY(rules.rewrite(bin(a, cmp, cancelling),
                              bin(bin(a, MathBinOp::Add, c), cmp, bin(cancelling, MathBinOp::Add, c)),
                              {scalar_typed(c)}));
  }
  return Unit{};
}

Rules addition_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  constexpr MathBinOp kAdd = MathBinOp::Add;
  CORVANE_TRY(commutative_associative(rules, kAdd));
  CORVANE_TRY(unit_laws(rules, kAdd, 0.0));
  CORVANE_TRY(rules.rewrite(bin(a, kAdd, neg(a)), scalar(0.0)));
  CORVANE_TRY(rules.rewrite(bin(neg(a), kAdd, a), scalar(0.0)));
  CORVANE_TRY(rules.rewrite(neg(neg(a)), a));
  CORVANE_TRY(rules.rewrite(neg(bin(a, kAdd, b)), bin(neg(a), kAdd, neg(b))));
  return rules.birewrite(bin(a, MathBinOp::Sub, b), bin(a, kAdd, neg(b)));
}

Rules multiplication_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  const Expr c = var("c");
  constexpr MathBinOp kAdd = MathBinOp::Add;
  constexpr MathBinOp kMul = MathBinOp::Mul;
  CORVANE_TRY(commutative_associative(rules, kMul));
  CORVANE_TRY(unit_laws(rules, kMul, 1.0));
  CORVANE_TRY(rules.birewrite(bin(scalar(-1.0), kMul, a), neg(a)));
  CORVANE_TRY(rules.birewrite(bin(a, kMul, scalar(-1.0)), neg(a)));
  CORVANE_TRY(rules.rewrite(bin(a, kMul, scalar(0.0)), scalar(0.0)));
  CORVANE_TRY(rules.rewrite(bin(scalar(0.0), kMul, a), scalar(0.0)));
  CORVANE_TRY(rules.birewrite(bin(a, kMul, bin(b, kAdd, c)), bin(bin(a, kMul, b), kAdd, bin(a, kMul, c))));
  CORVANE_TRY(rules.birewrite(bin(bin(a, kAdd, b), kMul, c), bin(bin(a, kMul, c), kAdd, bin(b, kMul, c))));
  // The first law read from its other side: both directions of both are
  // issued, so factoring a sum and expanding a product start from a match
  // of either form.
  CORVANE_TRY(rules.birewrite(bin(bin(a, kMul, b), kAdd, bin(a, kMul, c)), bin(a, kMul, bin(b, kAdd, c))));
  CORVANE_TRY(rules.rewrite(bin(a, kMul, neg(b)), neg(bin(a, kMul, b))));
  CORVANE_TRY(rules.rewrite(bin(a, kAdd, a), bin(scalar(2.0), kMul, a)));
  return rules.rewrite(bin(a, kMul, a), bin(a, MathBinOp::Pow, scalar(2.0)));
}

// Division and inverses hold only away from zero, which bound analysis
// states as non_zero.
Rules inverse_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  constexpr MathBinOp kMul = MathBinOp::Mul;
  CORVANE_TRY(rules.birewrite(bin(a, MathBinOp::Div, b), bin(a, kMul, inverse(b)), {known("non_zero", b)}));
  CORVANE_TRY(rules.rewrite(inverse(bin(a, kMul, b)), bin(inverse(a), kMul, inverse(b)),
                      {known("non_zero", a), known("non_zero", b)}));
  CORVANE_TRY(rules.rewrite(bin(a, kMul, inverse(a)), scalar(1.0), {known("non_zero", a)}));
  return rules.rewrite(inverse(inverse(a)), a, {known("non_zero", a)});
}

Rules fold_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  CORVANE_TRY(rules.rewrite(bin(a, MathBinOp::Mul, fold(OverloadedFoldOp::Sum, "conds", b)),
                      fold(OverloadedFoldOp::Sum, "conds", bin(a, MathBinOp::Mul, b))));
  CORVANE_TRY(rules.rewrite(bin(fold(OverloadedFoldOp::Prod, "conds", b), MathBinOp::Pow, a),
                      fold(OverloadedFoldOp::Prod, "conds", bin(b, MathBinOp::Pow, a))));
  CORVANE_TRY(rules.rewrite(fold(OverloadedFoldOp::Sum, "conds", scalar(0.0)), scalar(0.0)));
  return rules.rewrite(fold(OverloadedFoldOp::Prod, "conds", scalar(1.0)), scalar(1.0));
}

// The power laws beyond a unit exponent or base hold only where a sign is
// known: 0^0 and (-1)^(1/2) are where they would break.
Rules power_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  const Expr c = var("c");
  constexpr MathBinOp kPow = MathBinOp::Pow;
  constexpr MathBinOp kMul = MathBinOp::Mul;
  const Fact positive_a = known("positive", a);
  CORVANE_TRY(rules.rewrite(bin(a, kPow, scalar(1.0)), a));
  CORVANE_TRY(rules.rewrite(bin(scalar(1.0), kPow, a), scalar(1.0)));
  CORVANE_TRY(rules.rewrite(bin(scalar(0.0), kPow, a), scalar(0.0), {positive_a}));
  CORVANE_TRY(rules.birewrite(bin(a, kPow, bin(b, MathBinOp::Add, c)), bin(bin(a, kPow, b), kMul, bin(a, kPow, c)),
                        {positive_a}));
  CORVANE_TRY(rules.birewrite(bin(bin(a, kPow, b), kPow, c), bin(a, kPow, bin(b, kMul, c)), {positive_a}));
  CORVANE_TRY(rules.birewrite(bin(bin(a, kMul, b), kPow, c), bin(bin(a, kPow, c), kMul, bin(b, kPow, c)),
                        {positive_a, known("positive", b)}));
  return rules.rewrite(bin(a, kPow, scalar(0.0)), scalar(1.0), {positive_a});
}

Rules idempotent_function_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  for (const MathPrimOp op : {MathPrimOp::Abs, MathPrimOp::Ceil, MathPrimOp::Floor}) {
    CORVANE_TRY(rules.rewrite(call1(op, call1(op, a)), call1(op, a)));
  }
  return Unit{};
}

// `and` and `or` are not stated commutative, so `a or not a` gains no
// literal here.
Rules boolean_rules(RuleSetWriter& rules) {
  const Expr a = var("a");
  const Expr b = var("b");
  constexpr MathBinOp kAnd = MathBinOp::And;
  constexpr MathBinOp kOr = MathBinOp::Or;
  constexpr MathBinOp kXor = MathBinOp::Xor;
  CORVANE_TRY(rules.birewrite(logical_not(bin(a, kAnd, b)), bin(logical_not(a), kOr, logical_not(b))));
  CORVANE_TRY(rules.birewrite(logical_not(bin(a, kOr, b)), bin(logical_not(a), kAnd, logical_not(b))));
  CORVANE_TRY(rules.rewrite(bin(a, kAnd, logical_not(a)), boolean(false)));
  CORVANE_TRY(rules.rewrite(logical_not(logical_not(a)), a));
  CORVANE_TRY(rules.rewrite(bin(a, kXor, a), boolean(false)));
  CORVANE_TRY(rules.rewrite(expr_xor_bool_pattern(a, false), a));
  return commutative_associative(rules, kXor);
}

}  // namespace

sarvik_conversion::DeclareResult declare_basic_algebraic_rules(sarvik::EGraph& egraph) {
  RuleSetWriter rules(egraph, kBasicAlgebraicRules);
  CORVANE_TRY(rules.declare());
  CORVANE_TRY(comparison_rules(rules));
  CORVANE_TRY(moving_terms_rules(rules));
  CORVANE_TRY(addition_rules(rules));
  CORVANE_TRY(multiplication_rules(rules));
  CORVANE_TRY(inverse_rules(rules));
  CORVANE_TRY(fold_rules(rules));
  CORVANE_TRY(power_rules(rules));
  CORVANE_TRY(idempotent_function_rules(rules));
  CORVANE_TRY(declare_min_max_rules(egraph));
  return boolean_rules(rules);
}

}  // namespace corvane::detection
