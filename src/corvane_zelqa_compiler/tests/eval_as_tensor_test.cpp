// Constraint sides evaluated as arrays of functions of decision variables:
// elements read lazily, values that are no array, evaluation failures with
// their frames, and failures of single elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/tests/typed_eval_fixture.h"

namespace corvane::compiler {
namespace eval_as_tensor_test {

using namespace typed_testing;

// Reads one element of a one-axis array and expects it to succeed. The index is a list with one
// entry per axis, so the 2x2 case below has to call call_element itself, as does the test that
// expects a failing element.
ArithmeticFunction element(const model::DelayedArray<ArithmeticFunctionElement>& a, std::uint64_t i) {
  return value_of(a.call_element(std::vector<std::uint64_t>{i}));
}

TEST(EvalAsTensor, ElementsAsFunctions) {
  TestCompiler t = y_then_x_compiler();
  const auto vars = value_of(eval_as_tensor(*t.compiler, t.typed(u_var("x"))));
  EXPECT_EQ(vars.shape(), model::ArrayDims{3});
  // The variables of x start at id 1, so element i is variable i + 1. An id counted from the start
  // of x alone would be one too low and fail here.
  EXPECT_EQ(element(vars, 0), ArithmeticFunction::dec_var(DecisionVarId(1)));
  EXPECT_EQ(element(vars, 2), ArithmeticFunction::dec_var(DecisionVarId(3)));

  // Numbers of instance data become constant functions.
  const auto data = value_of(eval_as_tensor(*t.compiler, t.typed(u_var("v"))));
  EXPECT_EQ(element(data, 0), ArithmeticFunction::constant(ast::Number(1.5)));
  EXPECT_EQ(element(data, 2), ArithmeticFunction::constant(ast::Number(-2.0)));
}

TEST(EvalAsTensor, NoElementIsComputedBeforeItIsRead) {
  TestCompiler t = y_then_x_compiler();
  auto reads = std::make_shared<int>(0);
  // The element function holds its own pointer to the counter, so reads made later through the
  // converted array show up here. Each element's value is its flat position: (1, 0) gives 1 * 2 +
  // 0 = 2.
  const EvalValue counted = EvalValue::tensor(TensorValue::from_fn({2, 2}, [reads](model::IndexView i) {
    ++*reads;
    return EvalValue::constant(ast::Number(static_cast<std::int64_t>(i[0] * 2 + i[1])));
  }));
  const auto a = value_of(eval_as_tensor(*t.compiler, ext(counted, tensor({any_dim(), any_dim()}, flt()))));
  // This check has to come before the first call_element; it shows that converting the side and
  // knowing its shape need no element.
  EXPECT_EQ(*reads, 0);
  EXPECT_EQ(a.shape(), (model::ArrayDims{2, 2}));
  EXPECT_EQ(value_of(a.call_element(std::vector<std::uint64_t>{1, 0})), ArithmeticFunction::constant(ast::Number(2)));
  // Exactly one of the four elements was computed, so reading one does not fill in its neighbours.
  EXPECT_EQ(*reads, 1);
}

TEST(EvalAsTensor, ValuesThatAreNoArrayGiveTheTensorMessageWithoutFrames) {
  TestCompiler t = y_then_x_compiler();
  struct Row {
    const char* what;
    EvalValue value;
    std::string kind;
  };
  const Row rows[] = {
      {"an integer", EvalValue::constant(ast::Number(7)), "integer"},
      {"a float", EvalValue::constant(ast::Number(2.5)), "float"},
      {"a function", EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(0))),
       "function of decision variable"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one static type, so the kind named in the message has to come from the value
    // itself.
    const CompileError e = failure_of(eval_as_tensor(*t.compiler, ext(row.value, dyn(ScalarKind::Float))));
    EXPECT_EQ(impossible_text(e), "Inconsistent types! Expected a tensor, but got " + row.kind);
    // The full message puts a prefix in front of the text checked above and a period after it.
    EXPECT_EQ(e.error.message(), "Internal error: Inconsistent types! Expected a tensor, but got " + row.kind + ".");
    // The side did evaluate and just its value is unfit, so no expression frame is added, unlike
    // the failures in the next test.
    EXPECT_TRUE(e.call_stack.frames.empty());
  }
}

TEST(EvalAsTensor, EvaluationFailuresEndWithTheSidesFrame) {
  TestCompiler t = y_then_x_compiler();
  // v * v[k]: the subscript fails while the side is evaluated.
  const LExpr side = t.typed(u_arith(BinaryNumericOp::Mul, u_var("v"), at("v", u_var("k"))));
  const CompileError e = failure_of(eval_as_tensor(*t.compiler, side));
  EXPECT_EQ(e.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
  // At least two frames are required, not an exact count, because expressions between the
  // subscript and the whole side may add their own.
  ASSERT_GE(e.call_stack.frames.size(), 2u);
  // Frames run from the innermost outwards: v[k], where the index went out of range, is first and
  // the whole side is last.
  EXPECT_EQ(frame_texts(e).back(), "evaluating expression `v * v[k]`");
  EXPECT_EQ(frame_names(e).back(), "EvalExpr");
  EXPECT_EQ(frame_texts(e).front(), "evaluating expression `v[k]`");

  // A failure the side's value carries keeps its own error and frames.
  CompileError carried = compile_error(CompilerError::index_out_of_bound(4, 0, 2));
  // The carried error gets one frame of its own before it is wrapped as a value, so that it can be
  // told apart from the frame the evaluation adds.
  carried.push(compiler_frame::EvalExpr{t.typed(at("v", u_var("k")))});
  const CompileError from_value = failure_of(
      eval_as_tensor(*t.compiler, ext(error_value(carried), tensor({any_dim()}, flt()))));
  EXPECT_EQ(from_value.error.message(), "Index 4 is out of bounds for axis 0, which has size 2");
  // Two frames are expected: the one pushed above and one for the side. A single frame would mean
  // that one of them was lost.
  EXPECT_EQ(frame_names(from_value), (std::vector<std::string>{"EvalExpr", "EvalExpr"}));
}

TEST(EvalAsTensor, AFailingElementFailsOnlyWhenRead) {
  TestCompiler t = y_then_x_compiler();
  const EvalValue failed = error_value(compile_error(CompilerError::index_out_of_bound(9, 0, 3)));
  const EvalValue mixed = EvalValue::tensor(TensorValue::from_fn({2}, [failed](model::IndexView i) {
    return i[0] == 0 ? EvalValue::constant(ast::Number(1)) : failed;
  }));
  // The conversion succeeds although element 1 holds an error, so a caller must check each element
  // it reads and not just this result.
  const auto a = value_of(eval_as_tensor(*t.compiler, ext(mixed, tensor({any_dim()}, flt()))));
  EXPECT_EQ(element(a, 0), ArithmeticFunction::constant(ast::Number(1)));
  // The stored error comes back as the result of the read, with its message and code kept.
  const CompileError e = failure_of(a.call_element(std::vector<std::uint64_t>{1}));
  EXPECT_EQ(e.error.message(), "Index 9 is out of bounds for axis 0, which has size 3");
  EXPECT_EQ(e.error.code().text(), "E-CE0008");
}

}  // namespace eval_as_tensor_test
}  // namespace corvane::compiler
