// CONSTANT_FOLDING: an operator node whose operands are literals gains the
// literal it evaluates to, computed by the engine's own primitives. The
// rules only add the literal to the node's e-class; the node itself stays,
// so a later rule may still match on its form.
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "corvane_constraint_detection/rules/algebra_terms.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/rules/rule_commands.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

using namespace algebra_terms;

struct BinaryFold {
  MathBinOp op;
  const char* primitive;
};

struct UnaryFold {
  MathPrimOp op;
  const char* primitive;
};

// Numeric results first, then comparisons. Inequality is left as written:
// no comparison primitive of the simplification layer decides it.
constexpr std::array<BinaryFold, 8> kNumericFolds = {{{MathBinOp::Add, "+"},
                                                 {MathBinOp::Sub, "-"},
                                                 {MathBinOp::Mul, "*"},
                                                 {MathBinOp::Div, "/"},
                                                 {MathBinOp::Rem, "%"},
                                                 {MathBinOp::Pow, "^"},
                                                 {MathBinOp::Max, "max"},
                                                 {MathBinOp::Min, "min"}}};
constexpr std::array<BinaryFold, 5> kComparisonFolds = {{{MathBinOp::Eql, "bool-="},
                                                     {MathBinOp::Lt, "bool-<"},
                                                     {MathBinOp::Leq, "bool-<="},
                                                     {MathBinOp::Gt, "bool->"},
                                                     {MathBinOp::Geq, "bool->="}}};
constexpr std::array<UnaryFold, 21> kUnaryFolds = {{{MathPrimOp::Abs, "abs"},     {MathPrimOp::Neg, "neg"},
                                               {MathPrimOp::Sin, "sin"},     {MathPrimOp::Cos, "cos"},
                                               {MathPrimOp::Tan, "tan"},     {MathPrimOp::Sqrt, "sqrt"},
                                               {MathPrimOp::Asin, "asin"},   {MathPrimOp::Acos, "acos"},
                                               {MathPrimOp::Atan, "atan"},   {MathPrimOp::Sinh, "sinh"},
                                               {MathPrimOp::Cosh, "cosh"},   {MathPrimOp::Tanh, "tanh"},
                                               {MathPrimOp::Asinh, "asinh"}, {MathPrimOp::Acosh, "acosh"},
                                               {MathPrimOp::Atanh, "atanh"}, {MathPrimOp::Exp, "exp"},
                                               {MathPrimOp::Ln, "ln"},       {MathPrimOp::Log2, "log2"},
                                               {MathPrimOp::Log10, "log10"}, {MathPrimOp::Ceil, "ceil"},
                                               {MathPrimOp::Floor, "floor"}}};

// (Bin (Scalar a) (OP) (Scalar b))
Expr scalar_operands(MathBinOp op) { return bin(scalar_of(var("a")), op, scalar_of(var("b"))); }
// (Bin (Bool a) (OP) (Bool b))
Expr bool_operands(MathBinOp op) { return bin(boolean_of(var("a")), op, boolean_of(var("b"))); }

// The result is computed in the rule's query, (= result (PRIM ...)), and
// the literal of it added: several primitives have no value for some
// operands (division by zero, the square root of zero, the logarithm of a
// negative number), and such a call in a query is a node that does not
// match, where in an action it would fail the whole run.
//
// Only a finite result is folded. Infinity absorbs every finite operand of
// a sum and NaN every operand of anything, so folding them would make one
// e-class of every sum with an infinite bound, and the algebraic rules,
// which match all the forms of a class together, then grow the e-graph
// without end.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

struct Folding {
  RuleSetWriter& rules;

  sarvik_conversion::DeclareResult to_scalar(Expr lhs, Expr computed, RuleWhere where = RuleWhere::current()) {
    // NaN orders above infinity, so the first bound excludes it too.
    std::vector<Fact> when = {same(var("result"), std::move(computed)),
                              Fact::fact(primitive("<", {var("result"), sarvik::prelude::float_lit(kUnbounded)})),
                              Fact::fact(primitive(">", {var("result"), sarvik::prelude::float_lit(-kUnbounded)}))};
    return rules.rewrite(std::move(lhs), scalar_of(var("result")), std::move(when), where);
  }
  sarvik_conversion::DeclareResult to_bool(Expr lhs, Expr computed, RuleWhere where = RuleWhere::current()) {
    return rules.rewrite(std::move(lhs), boolean_of(var("result")), {same(var("result"), std::move(computed))}, where);
  }
};

}  // namespace

sarvik_conversion::DeclareResult declare_constant_folding_rules(sarvik::EGraph& egraph) {
  RuleSetWriter rules(egraph, "CONSTANT_FOLDING");
  CORVANE_TRY(rules.declare());
  Folding fold{rules};
  const Expr a = var("a");
  const Expr b = var("b");
  for (const BinaryFold& f : kNumericFolds) {
    CORVANE_TRY(fold.to_scalar(scalar_operands(f.op), primitive(f.primitive, {a, b})));
  }
  for (const BinaryFold& f : kComparisonFolds) {
    CORVANE_TRY(fold.to_bool(scalar_operands(f.op), primitive(f.primitive, {a, b})));
  }
  for (const UnaryFold& f : kUnaryFolds) {
    CORVANE_TRY(fold.to_scalar(call1(f.op, scalar_of(a)), primitive(f.primitive, {a})));
  }
  CORVANE_TRY(fold.to_bool(call1(MathPrimOp::Not, boolean_of(a)), primitive("not", {a})));
  CORVANE_TRY(fold.to_bool(bool_operands(MathBinOp::And), primitive("and", {a, b})));
  CORVANE_TRY(fold.to_bool(bool_operands(MathBinOp::Or), primitive("or", {a, b})));
  CORVANE_TRY(fold.to_bool(bool_operands(MathBinOp::Xor), primitive("xor", {a, b})));
  // a and not b: set difference read on truth values.
  return fold.to_bool(bool_operands(MathBinOp::Diff), primitive("and", {a, primitive("not", {b})}));
}

}  // namespace corvane::detection
