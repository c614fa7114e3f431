// The rule pattern builders, over the node layer's binary and call patterns.
#include "corvane_constraint_detection/patterns/rule_patterns.h"

#include <utility>
#include <vector>

#include "corvane_sarvik/node_patterns.h"

namespace corvane::detection {

namespace {

using sarvik_ast::MathBinOp;
using sarvik_conversion::bin_pattern;

}  // namespace

// Operand order is part of the pattern: e + v and v + e are different terms, and one matches the
// other's form only where a commutativity rule has joined them.
sarvik::Expr expr_add_var_pattern(sarvik::Expr e, Symbol v) { return bin_pattern(MathBinOp::Add, std::move(e), v); }
sarvik::Expr expr_sub_var_pattern(sarvik::Expr e, Symbol v) { return bin_pattern(MathBinOp::Sub, std::move(e), v); }
sarvik::Expr expr_mul_var_pattern(sarvik::Expr e, Symbol v) { return bin_pattern(MathBinOp::Mul, std::move(e), v); }
sarvik::Expr expr_div_var_pattern(sarvik::Expr e, Symbol v) { return bin_pattern(MathBinOp::Div, std::move(e), v); }
sarvik::Expr var_add_expr_pattern(Symbol v, sarvik::Expr e) { return bin_pattern(MathBinOp::Add, v, std::move(e)); }
sarvik::Expr var_mul_expr_pattern(Symbol v, sarvik::Expr e) { return bin_pattern(MathBinOp::Mul, v, std::move(e)); }

// The boolean is wrapped as a literal node, so the pattern matches an operand known to equal that
// constant, not an arbitrary boolean expression.
sarvik::Expr expr_xor_bool_pattern(sarvik::Expr e, bool b) {
  return bin_pattern(MathBinOp::Xor, std::move(e), sarvik_conversion::bool_pattern(b));
}

sarvik::Expr neg_pattern(sarvik::Expr e) {
  std::vector<sarvik::Expr> args;
  // Moved in by push_back, because a braced initializer list would copy the term.
  args.push_back(std::move(e));
  return sarvik_conversion::call_pattern(sarvik_ast::MathPrimOp::Neg, std::move(args));
}

}  // namespace corvane::detection
