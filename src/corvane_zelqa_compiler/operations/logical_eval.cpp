// Binary logical operators: short-circuit on booleans, lazy set values on
// sets, stuck operations on Neutral operands.
#include "corvane_zelqa_compiler/operations/logical_eval.h"

#include <utility>

#include "corvane_ast/structural.h"
#include "corvane_zelqa_compiler/values/set_value.h"

namespace corvane::compiler {
namespace {

using ast::BinaryLogicalOp;

// Evaluates and, or, xor and difference on booleans or on sets, whichever the dictionary given to
// eval_binary_logical selects. The boolean path settles the left value first and evaluates the
// right expression only if the result still depends on it; with a Neutral left value it stores the
// expression unevaluated in a DeferredExpr. The set path evaluates the right expression in every
// case, then builds either a lazy set node or a stuck operation. Failures of evaluation and
// conversion return early through CORVANE_TRY.
class DeferredExpr final : public DeferredOperand {
 public:
  explicit DeferredExpr(ast::LExpr expr) : expr_(std::move(expr)) {}
  // An operand of another class gives a null cast and so compares unequal. Equality and hash both
  // read expr_.inner alone; they must keep using the same part, or equal operands could hash
  // differently.
  bool equals(const DeferredOperand& other) const override {
    const auto* o = dynamic_cast<const DeferredExpr*>(&other);
    return o != nullptr && ast::structural_eq(expr_.inner, o->expr_.inner);
  }
  void hash(Hasher& h) const override { ast::hash_into(h, expr_.inner); }
  void write_debug(ast::DebugOut& o) const override { ast::write_debug(o, expr_); }

 private:
  const ast::LExpr expr_;
};

EvalResult<bool> eval_right_bool(const ast::LExpr& rhs, EvalContext& ctx) {
  EvalValue r = CORVANE_TRY(ctx.eval_expr_traced(rhs));
  return into_bool(std::move(r));
}

EvalResult<EvalValue> eval_bool_case(BinaryLogicalOp op, EvalValue lhs, const ast::LExpr& rhs, EvalContext& ctx) {
  // Tested before into_bool, which is meant for decided values. The right expression is not
  // evaluated here, so a failure inside it does not show at this point.
  if (lhs.kind() == ValueKind::Neutral)
    return EvalValue::neutral(fv::logical_op(std::move(lhs), make_deferred_expr(rhs), op));
  const bool l = CORVANE_TRY(into_bool(std::move(lhs)));
  switch (op) {
    case BinaryLogicalOp::And:
      if (!l) return EvalValue::boolean(false);
      return EvalValue::boolean(CORVANE_TRY(eval_right_bool(rhs, ctx)));
    case BinaryLogicalOp::Or:
      if (l) return EvalValue::boolean(true);
      return EvalValue::boolean(CORVANE_TRY(eval_right_bool(rhs, ctx)));
    case BinaryLogicalOp::Xor:
      // Xor has no shortcut: with either value of l the result still depends on the right operand.
      return EvalValue::boolean(l != CORVANE_TRY(eval_right_bool(rhs, ctx)));
    // Difference means l and not r: true with true gives false, true with false gives true, and a
    // false left side decides without the right one.
    case BinaryLogicalOp::Diff:
      if (!l) return EvalValue::boolean(false);
      return EvalValue::boolean(!CORVANE_TRY(eval_right_bool(rhs, ctx)));
  }
  throw InternalError("unknown binary logical operator");
}

SetKind lazy_set_kind(BinaryLogicalOp op) {
  switch (op) {
    case BinaryLogicalOp::And:
      return SetKind::Intersect;
    case BinaryLogicalOp::Or:
      return SetKind::Union;
    case BinaryLogicalOp::Diff:
      return SetKind::Diff;
    case BinaryLogicalOp::Xor:
      return SetKind::SymmetricDiff;
  }
  throw InternalError("unknown binary logical operator");
}

// The right operand is evaluated first, so its failure wins over a left
// operand that is not a set.
EvalResult<EvalValue> eval_set_case(BinaryLogicalOp op, EvalValue lhs, const ast::LExpr& rhs, EvalContext& ctx) {
  EvalValue r = CORVANE_TRY(ctx.eval_expr_traced(rhs));
  // Both kinds are read before either value is moved from.
  const bool left_stuck = lhs.kind() == ValueKind::Neutral;
  const bool right_stuck = r.kind() == ValueKind::Neutral;
  if (left_stuck && right_stuck) return EvalValue::neutral(fv::set_op(Side::BothStuck, op, std::move(lhs), std::move(r)));
  if (left_stuck) {
    // The operand that is known is still converted, so a value that is not a set fails now instead
    // of staying hidden in the stuck operation.
    SetValue rs = CORVANE_TRY(into_set(std::move(r)));
    return EvalValue::neutral(fv::set_op(Side::LeftStuck, op, std::move(lhs), EvalValue::set(std::move(rs))));
  }
  if (right_stuck) {
    SetValue ls = CORVANE_TRY(into_set(std::move(lhs)));
    return EvalValue::neutral(fv::set_op(Side::RightStuck, op, EvalValue::set(std::move(ls)), std::move(r)));
  }
  SetValue ls = CORVANE_TRY(into_set(std::move(lhs)));
  SetValue rs = CORVANE_TRY(into_set(std::move(r)));
  return EvalValue::set(set::binary(lazy_set_kind(op), std::move(ls), std::move(rs)));
}

}  // namespace

Rc<const DeferredOperand> make_deferred_expr(ast::LExpr expr) {
  return Rc<const DeferredOperand>(new DeferredExpr(std::move(expr)));
}

EvalResult<EvalValue> eval_binary_logical(typing::BinaryLogicalDict dict, BinaryLogicalOp op, EvalValue lhs,
                                          const ast::LExpr& rhs, EvalContext& ctx) {
  if (dict == typing::BinaryLogicalDict::Bool) return eval_bool_case(op, std::move(lhs), rhs, ctx);
  return eval_set_case(op, std::move(lhs), rhs, ctx);
}

}  // namespace corvane::compiler
