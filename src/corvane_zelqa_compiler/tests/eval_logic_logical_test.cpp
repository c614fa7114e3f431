// Binary logical operators: short-circuit on booleans (the right operand is
// evaluated only when needed, through the evaluation context), lazy set
// values on sets, stuck operations on Neutral operands.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/logical_eval.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_logic_logical_test {

using namespace testing_values;
using namespace testing_eval;
using ast::BinaryLogicalOp;
using Op = BinaryLogicalOp;
using typing::BinaryLogicalDict;

CompileError boom() { return compile_error(CompilerError::impossible("Index out of bounds")); }
// Evaluating the right operand through this context gives an error, so a successful boolean result
// shows that the right operand was left alone.
FakeContext failing_rhs() { return FakeContext(err(boom())); }

// The static object keeps the returned reference valid between calls. It also gives each run() the
// same expression, which the equality checks on stuck operations rely on.
const ast::LExpr& rhs_expr() {
  static const ast::LExpr e = ast::make_fvar("x");
  return e;
}

// The context is taken by reference because the tests read its evaluation count afterwards.
EvalResult<EvalValue> run(BinaryLogicalDict d, Op op, EvalValue lhs, FakeContext& ctx) {
  return eval_binary_logical(d, op, std::move(lhs), rhs_expr(), ctx);
}

// Collecting forces the lazy set to its end. Order and repeated elements are kept in the returned
// texts, so the expectations pin down both.
std::vector<std::string> elements(const EvalValue& v) {
  auto all = collect_set(v.as<ValueKind::Set>());
  EXPECT_TRUE(all.ok());
  std::vector<std::string> out;
  // EXPECT_TRUE does not leave the function, so the elements are read only after a second look at
  // ok().
  if (all.ok())
    for (const EvalValue& e : *all) out.push_back(text(e));
  return out;
}

EvalValue set_of(std::vector<EvalValue> items) {
  return EvalValue::set(set::from_tensor(TensorValue::from_vec(std::move(items))));
}

TEST(EvalLogicLogical, BooleanTruthTableAndWhenTheRightIsEvaluated) {
  struct Row {
    Op op;
    bool l;
    bool r;
    bool want;
    bool evaluates_right;
  };
  // Diff means left and not right, so a false left settles it, as it does for And; a true left
  // settles Or. Xor depends on the right whatever the left is, so none of its rows skips the
  // evaluation.
  const Row rows[] = {
      {Op::And, false, true, false, false}, {Op::And, true, true, true, true},   {Op::And, true, false, false, true},
      {Op::Or, true, false, true, false},   {Op::Or, false, true, true, true},   {Op::Or, false, false, false, true},
      {Op::Xor, false, true, true, true},   {Op::Xor, true, true, false, true},  {Op::Xor, true, false, true, true},
      {Op::Diff, false, false, false, false}, {Op::Diff, true, false, true, true}, {Op::Diff, true, true, false, true},
  };
  for (const Row& row : rows) {
    FakeContext ctx(EvalValue::boolean(row.r));
    auto r = run(BinaryLogicalDict::Bool, row.op, B(row.l), ctx);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(text(*r), row.want ? "Bool(true)" : "Bool(false)") << static_cast<int>(row.op) << row.l << row.r;
    // The exact count also rules out evaluating the right operand twice.
    EXPECT_EQ(ctx.evaluations, row.evaluates_right ? 1 : 0) << static_cast<int>(row.op) << row.l << row.r;
  }
}

TEST(EvalLogicLogical, FailingRightOperandIsSkippedByShortCircuit) {
  struct Row {
    Op op;
    bool l;
    bool fails;
  };
  const Row rows[] = {{Op::And, false, false}, {Op::Or, true, false},  {Op::Diff, false, false},
                      {Op::And, true, true},   {Op::Or, false, true},  {Op::Xor, false, true},
                      {Op::Xor, true, true},   {Op::Diff, true, true}};
  for (const Row& row : rows) {
    FakeContext ctx = failing_rhs();
    auto r = run(BinaryLogicalDict::Bool, row.op, B(row.l), ctx);
    ASSERT_EQ(r.ok(), !row.fails);
    // Rows that short-circuit hold no error to inspect, so they end here.
    if (!row.fails) continue;
    EXPECT_EQ(r.error().error.message(), "Internal error: Index out of bounds.");
    // The right operand's evaluation frame is on the stack.
    EXPECT_EQ(r.error().call_stack.frames.size(), 1u);
  }
}

TEST(EvalLogicLogical, BooleanConversionFailures) {
  // A right operand that is a number, or stuck, is not a boolean.
  FakeContext number(I(3));
  // And with a true left needs the right operand, and the number 3 is refused instead of being
  // taken as true.
  auto r = run(BinaryLogicalDict::Bool, Op::And, B(true), number);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "Could not convert value from integer to Bool");
  FakeContext stuck(Q(0));
  // A stuck right operand is a failure here, while a stuck left one gives a Neutral result, as the
  // next test shows. The boolean case does not treat its two sides alike.
  EXPECT_FALSE(run(BinaryLogicalDict::Bool, Op::Or, B(false), stuck).ok());

  // A left operand that does not convert: its error, right not evaluated.
  FakeContext ctx(B(true));
  auto l = run(BinaryLogicalDict::Bool, Op::And, F(1.5), ctx);
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.error().error.message(), "Could not convert value from float to Bool");
  // The context could answer true, so the zero count shows that the left operand is converted
  // before the right is touched.
  EXPECT_EQ(ctx.evaluations, 0);
  auto e = run(BinaryLogicalDict::Bool, Op::And, error_value(boom()), ctx);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().error.message(), "Internal error: Index out of bounds.");
  EXPECT_EQ(ctx.evaluations, 0);
}

TEST(EvalLogicLogical, StuckLeftBooleanKeepsTheRightUnevaluated) {
  FakeContext ctx = failing_rhs();
  auto r = run(BinaryLogicalDict::Bool, Op::And, Q(0), ctx);
  ASSERT_TRUE(r.ok());
  // The context would have returned an error, so both the success above and this count show that
  // the stuck node keeps the right side as an expression.
  EXPECT_EQ(ctx.evaluations, 0);
  ASSERT_EQ(r->kind(), ValueKind::Neutral);
  const FunctionValueNode& n = node_of(r->as<ValueKind::Neutral>());
  EXPECT_EQ(n.kind, FunctionValueKind::LogicalOp);
  EXPECT_EQ(n.op, static_cast<std::uint8_t>(Op::And));
  // Two stuck operations over equal expressions are equal; another
  // expression or operator makes them differ.
  auto same = run(BinaryLogicalDict::Bool, Op::And, Q(0), ctx);
  auto other_op = run(BinaryLogicalDict::Bool, Op::Or, Q(0), ctx);
  // run() fixes the right expression, so the evaluator is called directly to supply a different
  // one.
  auto other_expr = eval_binary_logical(BinaryLogicalDict::Bool, Op::And, Q(0), ast::make_fvar("y"), ctx);
  EXPECT_TRUE(value_eq(*r, *same));
  // Values that compare equal must hash alike, or lookups in hashed containers would miss them.
  EXPECT_EQ(value_hash(*r), value_hash(*same));
  EXPECT_FALSE(value_eq(*r, *other_op));
  EXPECT_FALSE(value_eq(*r, *other_expr));
}

TEST(EvalLogicLogical, SetsGiveLazySetValues) {
  struct Row {
    Op op;
    std::vector<std::string> want;
  };
  // The left set is {1, 2} and the right is {2, 3}. Xor lists what remains of the left before what
  // remains of the right, hence 1 and then 3.
  const Row rows[] = {
      {Op::Diff, {"Constant(Integer(1))"}},
      {Op::Xor, {"Constant(Integer(1))", "Constant(Integer(3))"}},
      {Op::And, {"Constant(Integer(2))"}},
      // A union enumerates both operands in turn; nothing is removed.
      {Op::Or, {"Constant(Integer(1))", "Constant(Integer(2))", "Constant(Integer(2))", "Constant(Integer(3))"}},
  };
  for (const Row& row : rows) {
    FakeContext ctx(set_of({I(2), I(3)}));
    auto r = run(BinaryLogicalDict::Set, row.op, set_of({I(1), I(2)}), ctx);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->kind(), ValueKind::Set);
    EXPECT_EQ(elements(*r), row.want) << static_cast<int>(row.op);
    // The count is read after the elements were collected, so it also shows that walking the lazy
    // set does not evaluate the right operand again.
    EXPECT_EQ(ctx.evaluations, 1);
  }
  FakeContext ctx(set_of({I(2), I(3)}));
  auto d = run(BinaryLogicalDict::Set, Op::Diff, set_of({I(1), I(2)}), ctx);
  ASSERT_TRUE(d.ok());
  // The result is still a Diff node over its operands, not a finished list of elements.
  EXPECT_EQ(node_of(d->as<ValueKind::Set>()).kind, SetKind::Diff);
}

TEST(EvalLogicLogical, SetFailuresAndStuckSides) {
  // The right is evaluated first: its failure wins over a left that is not a set.
  FakeContext fails = failing_rhs();
  // Both sides are bad here, and the message shows which is reported first. The order is the
  // reverse of the boolean case, where the left is converted before the right is evaluated.
  auto r = run(BinaryLogicalDict::Set, Op::And, B(true), fails);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "Internal error: Index out of bounds.");

  FakeContext number(I(1));
  auto n = run(BinaryLogicalDict::Set, Op::Or, set_of({I(1)}), number);
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().error.message(), "Could not convert value from integer to Set");

  struct Row {
    EvalValue l;
    EvalValue r;
    Side side;
  };
  // The right operand has been evaluated by this point, so a stuck right can be recorded as well,
  // unlike in the boolean case.
  const Row rows[] = {{Q(0), set_of({I(1)}), Side::LeftStuck},
                      {set_of({I(1)}), Q(0), Side::RightStuck},
                      {Q(0), Q(1), Side::BothStuck}};
  for (const Row& row : rows) {
    FakeContext ctx(row.r);
    auto s = run(BinaryLogicalDict::Set, Op::Xor, row.l, ctx);
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s->kind(), ValueKind::Neutral);
    const FunctionValueNode& node = node_of(s->as<ValueKind::Neutral>());
    EXPECT_EQ(node.kind, FunctionValueKind::SetOp);
    EXPECT_EQ(node.side, row.side);
  }
  // A stuck left with a right that is not a set fails.
  FakeContext bad(B(true));
  // A stuck side does not excuse the other one: the right operand must still convert to a set
  // before a stuck operation is built.
  EXPECT_FALSE(run(BinaryLogicalDict::Set, Op::And, Q(0), bad).ok());
}

}  // namespace eval_logic_logical_test
}  // namespace corvane::compiler
