// Deep trees: a long operator chain evaluates from a thread with a small
// stack (the outermost call moves to a stack that fits), a failure at its
// innermost subscript carries one frame per level and is released without
// recursion, and a tree too deep for the largest stack stops with an
// internal error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "support/deep_stack.h"
#include "support/tests/deep_depth.h"
#include "corvane_zelqa_compiler/tests/expr_eval_test_util.h"

namespace corvane::compiler {
namespace expr_eval_deep_test {

using namespace expr_eval_testing;
using ast::BinaryNumericOp;

LExpr at(const char* name, std::int64_t i) { return u_subscript(u_var(name), {u_int(i)}); }

// The C++ chains are a tenth of the deep-input depth: 100,000 levels by
// default, 10,000 in sanitizer builds.
int chain_depth() { return std::max(corvane::testing::deep_test_depth() / 10, 1000); }

// Nested applications: each level instantiates the body below it, so the
// work grows with the square of the depth; a thousand levels suffice to
// show that no level is limited by the calling thread's stack.
int nested_depth() { return std::min(chain_depth(), 1000); }

Evaluator fixture() {
  Evaluator ev;
  ev.placeholder("v", sized_tensor(std::vector<std::int64_t>{3}, flt()), number_array({1.5, 0.0, -2.0}));
  ev.decision_variable("y", {});
  return ev;
}

// head + 1.0 + 1.0 + ..., `depth` additions, typed.
LExpr chain(const Evaluator& ev, LExpr head, int depth) {
  LExpr e = std::move(head);
  for (int i = 0; i < depth; ++i) e = u_arith(BinaryNumericOp::Add, std::move(e), u_float(1.0));
  return ev.typed(e);
}

TEST(ExprEvalDeep, AChainEvaluatesFromASmallStack) {
  const int depth = chain_depth();
  std::string result;
  const std::string outcome = on_small_stack([&] {
    Evaluator ev = fixture();
    const LExpr typed = chain(ev, u_var("y"), depth);
    const auto r = ev.eval_typed(typed);
    if (!r.ok()) throw InternalError(r.error().error.message());
    const ArithmeticFunction& f = r.value().as<ValueKind::Function>();
    result = f == ArithmeticFunction::dec_var(DecisionVarId(0)) ? "only y" : "y and a constant";
  });
  EXPECT_EQ(outcome, "returned");
  EXPECT_EQ(result, "y and a constant");
}

TEST(ExprEvalDeep, AFailureCarriesOneFramePerLevel) {
  const int depth = chain_depth();
  std::size_t frames = 0;
  std::string innermost;
  std::string message;
  const std::string outcome = on_small_stack([&] {
    Evaluator ev = fixture();
    const LExpr typed = chain(ev, at("v", 5), depth);
    const auto r = ev.eval_typed(typed);
    if (r.ok()) throw InternalError("the chain did not fail");
    message = r.error().error.message();
    frames = r.error().call_stack.frames.size();
    innermost = ast::display(std::get<compiler_frame::EvalExpr>(r.error().call_stack.frames.front()).expr);
    // The error, its frames and the tree are released here, on the small
    // stack: nothing of it may recurse per level.
  });
  EXPECT_EQ(outcome, "returned");
  EXPECT_EQ(message, "Index 5 is out of bounds for axis 0, which has size 3");
  // The subscript's frame and one per addition but the outermost, which
  // eval_expr does not trace.
  EXPECT_EQ(frames, static_cast<std::size_t>(depth));
  EXPECT_EQ(innermost, "v[5]");
}

TEST(ExprEvalDeep, NestedApplicationsEvaluate) {
  // (lambda a: (lambda a: ... (a + 1.0) ...)(a + 1.0))(0.0): every level
  // applies a lambda whose body holds the next one.
  const int depth = nested_depth();
  std::string result;
  const std::string outcome = on_small_stack([&] {
    Evaluator ev = fixture();
    LExpr body = u_arith(BinaryNumericOp::Add, u_v(), u_float(1.0));
    for (int i = 0; i < depth; ++i) body = u_app(u_lam(std::move(body)), u_arith(BinaryNumericOp::Add, u_v(), u_float(1.0)));
    const LExpr typed = ev.typed(u_app(u_lam(std::move(body)), u_float(0.0)));
    result = shown(ev.eval_typed(typed));
  });
  EXPECT_EQ(outcome, "returned");
  EXPECT_EQ(result, "Function(Constant(Float(" + std::to_string(depth + 1) + ".0)))");
}

TEST(ExprEvalDeep, AFailureInsideNestedApplicationsKeepsEveryBodysFrame) {
  // As above, with v[5] + a innermost: the failure passes through every
  // application once, gaining the frame of each instantiated body, and is
  // never boxed and copied out again on the way.
  const int depth = nested_depth();
  std::size_t frames = 0;
  std::string innermost;
  const std::string outcome = on_small_stack([&] {
    Evaluator ev = fixture();
    LExpr body = u_arith(BinaryNumericOp::Add, at("v", 5), u_v());
    for (int i = 0; i < depth; ++i) body = u_app(u_lam(std::move(body)), u_arith(BinaryNumericOp::Add, u_v(), u_float(1.0)));
    const auto r = ev.eval(u_app(u_lam(std::move(body)), u_float(0.0)));
    if (r.ok()) throw InternalError("the applications did not fail");
    frames = r.error().call_stack.frames.size();
    innermost = ast::display(std::get<compiler_frame::EvalExpr>(r.error().call_stack.frames[1]).expr);
  });
  EXPECT_EQ(outcome, "returned");
  // v[5], then one instantiated body per lambda, innermost first.
  EXPECT_EQ(frames, static_cast<std::size_t>(depth) + 2);
  EXPECT_EQ(innermost, "v[5] + Function(Constant(Float(" + std::to_string(depth) + ".0)))");
}

// 1.0 + (1.0 + (... + head)), `depth` additions nested to the right, typed.
LExpr right_chain(const Evaluator& ev, LExpr head, int depth) {
  LExpr e = std::move(head);
  for (int i = 0; i < depth; ++i) e = u_arith(BinaryNumericOp::Add, u_float(1.0), std::move(e));
  return ev.typed(e);
}

TEST(ExprEvalDeep, BeyondTheLargestStackTheResultIsAnInternalError) {
  // The left-nested chain level by level (the general path: the fast one
  // loops over a left spine without taking stack), and a right-nested one,
  // which every path evaluates by nesting.
  struct Case {
    const char* shape;
    bool reference;
  };
  for (const Case& c : {Case{"left-nested, general path", true}, Case{"right-nested", false}}) {
    SCOPED_TRACE(c.shape);
    const int depth = chain_depth();
    Evaluator ev = fixture();
    const LExpr typed = c.reference ? chain(ev, u_var("y"), depth) : right_chain(ev, u_var("y"), depth);
    // A stack far too small for the chain: the evaluator stops itself.
    const bool was = reference_evaluation();
    set_reference_evaluation(c.reference);
    const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{2} << 20);
    const std::string outcome = on_small_stack([&] { (void)ev.eval_typed(typed); });
    set_max_deep_stack_bytes_for_testing(previous);
    set_reference_evaluation(was);
    EXPECT_EQ(outcome, "internal error");
  }
}

}  // namespace expr_eval_deep_test
}  // namespace corvane::compiler
