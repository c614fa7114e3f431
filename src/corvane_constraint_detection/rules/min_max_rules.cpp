// The maximum and minimum laws of BASIC_ALGEBRAIC_RULES.
#include "corvane_constraint_detection/rules/min_max_rules.h"

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/rules/algebra_terms.h"
#include "corvane_constraint_detection/rules/operator_laws.h"
#include "corvane_constraint_detection/rules/rule_commands.h"

namespace corvane::detection {

namespace {

using namespace algebra_terms;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The identity of each operator: max(a, -inf) is a, min(a, inf) is a.
struct Lattice {
  MathBinOp op;
  double identity;
};
constexpr std::array<Lattice, 2> kLattices = {{{MathBinOp::Max, -kInf}, {MathBinOp::Min, kInf}}};

}  // namespace

sarvik_conversion::DeclareResult declare_min_max_rules(sarvik::EGraph& egraph) {
  RuleSetWriter rules(egraph, kBasicAlgebraicRules);
  const Expr a = var("a");
  const Expr b = var("b");
  const Expr c = var("c");
  constexpr MathBinOp kMax = MathBinOp::Max;
  constexpr MathBinOp kMin = MathBinOp::Min;
  for (const Lattice& l : kLattices) {
    const MathBinOp op = l.op;
    // The condition is on a itself: the rule fires only where a's class
    // already holds the identity literal, so the node of any other a keeps
    // its form.
    CORVANE_TRY(rules.rewrite(bin(a, op, scalar(l.identity)), a, {same(a, scalar(l.identity))}));
    CORVANE_TRY(commutative_associative(rules, op));
    CORVANE_TRY(rules.rewrite(bin(a, op, a), a));
  }
  CORVANE_TRY(rules.birewrite(bin(a, kMin, bin(b, kMax, c)), bin(bin(a, kMin, b), kMax, bin(a, kMin, c))));
  CORVANE_TRY(rules.birewrite(bin(a, kMax, bin(b, kMin, c)), bin(bin(a, kMax, b), kMin, bin(a, kMax, c))));
  CORVANE_TRY(rules.rewrite(bin(a, kMin, bin(a, kMax, b)), a));
  CORVANE_TRY(rules.rewrite(bin(a, kMax, bin(a, kMin, b)), a));
  // The absorbing bounds.
  CORVANE_TRY(rules.rewrite(bin(a, kMin, scalar(-kInf)), scalar(-kInf)));
  return rules.rewrite(bin(a, kMax, scalar(kInf)), scalar(kInf));
}

}  // namespace corvane::detection
