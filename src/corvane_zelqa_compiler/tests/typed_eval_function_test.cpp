// Expressions as functions of decision variables: the instance function of
// an expression, the failures of its conversion and the frames of its
// evaluation, values that are no function, array elements read as
// functions, and generation failures as the compiler's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/generation/generation_failure.h"
#include "corvane_zelqa_compiler/operations/tensor_element_adaptor.h"
#include "corvane_zelqa_compiler/tests/typed_eval_fixture.h"

namespace corvane::compiler {
namespace typed_eval_function_test {

using namespace typed_testing;

// The shared model, plus one-element arrays holding NaN and infinity.
TestCompiler make_compiler() {
  // Adding data arrays registers no decision variable, so y keeps id 0 and x keeps ids 1 to 3. The
  // expected texts below name variables by these ids, so a variable registered earlier would shift
  // them.
  TestCompiler t = y_then_x_compiler();
  t.floats("nan", tensor({any_dim()}, flt()), {std::numeric_limits<double>::quiet_NaN()});
  t.floats("inf", tensor({any_dim()}, flt()), {std::numeric_limits<double>::infinity()});
  return t;
}
LExpr times(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Mul, std::move(a), std::move(b)); }
LExpr over(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Div, std::move(a), std::move(b)); }

TEST(EvalFunction, LinearTermsOfASumOverARange) {
  TestCompiler t = make_compiler();
  // sum(N, lambda i: v[i] * x[i])
  const LExpr sum = u_sum(u_map(u_lam(times(at("v", u_v()), at("x", u_v()))), u_to_set(u_var("N"))));
  // With N = 3 the index runs over 0, 1, 2 and v is [1.5, 0, -2]. Element x[i] has id i + 1, so
  // the terms are 1.5*x1, 0*x2 and -2*x3; the zero term must vanish from the result.
  const zelqa::Function f = value_of(eval_function(*t.compiler, t.typed(sum)));
  EXPECT_EQ(f.kind(), zelqa::Function::Kind::Linear);
  EXPECT_EQ(f.to_string(), "1.5*x1 - 2*x3");

  // An expression without decision variables still becomes a function, of the constant kind.
  const zelqa::Function constant = value_of(eval_function(*t.compiler, t.typed(u_float(2.5))));
  EXPECT_EQ(constant.kind(), zelqa::Function::Kind::Constant);
  EXPECT_EQ(constant.constant_value(), 2.5);
}

TEST(EvalFunction, ConversionFailuresCarryNoFrame) {
  TestCompiler t = make_compiler();
  // Tail shared by the messages for NaN and infinite coefficients; the rows differ just in the
  // words before it.
  const std::string coefficient_rest =
      ".\n\nThe instance format stores each coefficient as a finite, non-zero number.\n\nPossible fix: look for NaN "
      "or infinite values in the instance data, and for constant parts of the model's expressions that evaluate to "
      "NaN, infinity, or exactly zero.";
  struct Row {
    const char* what;
    LExpr expr;
    std::string message;
  };
  // Each expression passes type inference, because the offending number sits in the placeholder
  // data, not in the type: d is an ordinary float that happens to hold 0. The message prints y as
  // x0, its id.
  const Row rows[] = {
      {"division by zero data", over(u_var("y"), u_var("d")), "Division by zero: `x0 / 0`"},
      {"division by a variable", over(u_var("y"), at("x", u_int(0))),
       "Could not convert value from an expression containing decision variables to a constant coefficient"},
      {"a NaN coefficient", times(at("nan", u_int(0)), u_var("y")),
       "Invalid coefficient for the ZELQA instance: the coefficient is NaN" + coefficient_rest},
      {"an infinite coefficient", times(at("inf", u_int(0)), u_var("y")),
       "Invalid coefficient for the ZELQA instance: the coefficient is infinite" + coefficient_rest},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CompileError e = failure_of(eval_function(*t.compiler, t.typed(row.expr)));
    EXPECT_EQ(e.error.kind(), CompilerErrorKind::ConversionError);
    EXPECT_EQ(e.error.message(), row.message);
    // An empty stack separates these failures from those of evaluation, which record a frame for
    // each level they pass through, as the next test shows.
    EXPECT_TRUE(e.call_stack.frames.empty());
  }
}

TEST(EvalFunction, EvaluationFailureFramesOutermostFirst) {
  TestCompiler t = make_compiler();
  // k holds 5 and v has three elements, so reading v[k] fails before any product with y can be
  // formed.
  const CompileError e = failure_of(eval_function(*t.compiler, t.typed(times(at("v", u_var("k")), u_var("y")))));
  EXPECT_EQ(e.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
  // Frames are stored innermost first. Reversing them lets the expected list read from the outer
  // call down to the failing subexpression: the whole product appears three times, once per
  // evaluation layer, and then v[k] alone.
  std::vector<std::string> texts = frame_texts(e);
  std::reverse(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "evaluating expression `v[k] * y` as a function",
                       "evaluating expression `v[k] * y` as type `float!`",
                       "evaluating expression `v[k] * y`",
                       "evaluating expression `v[k]`",
                   }));
}

TEST(EvalAsFunction, ValuesAndTheirFunctions) {
  TestCompiler t = make_compiler();
  // The type recorded with each value passed to ext below. Since ext pairs any value with any
  // type, a value can contradict its type here, which an inferred expression would not easily
  // allow.
  const Type number = dyn(ScalarKind::Float);
  const EvalValue seven = EvalValue::constant(ast::Number(7));
  // A number is a constant function; an array without axes stands for its
  // element.
  EXPECT_EQ(value_of(eval_as_function(*t.compiler, ext(seven, number))), ArithmeticFunction::constant(ast::Number(7)));
  const EvalValue zero_axes = EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) {
    return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(2)));
  }));
  EXPECT_EQ(value_of(eval_as_function(*t.compiler, ext(zero_axes, number))),
            ArithmeticFunction::dec_var(DecisionVarId(2)));

  // An array with axes where a number was typed: the internal error naming
  // the kind and the value, with the one frame of this level.
  const EvalValue pair = EvalValue::tensor(TensorValue::from_vec({seven, seven}));
  // The recorded type says number, so the type check lets the expression through and the mismatch
  // shows up once the value, an array of shape [2], is inspected.
  const CompileError refused = failure_of(eval_as_function(*t.compiler, ext(pair, number)));
  EXPECT_EQ(impossible_text(refused), "Inconsistent types! Expected a function, but got " + pair.kind_name() +
                                          " (Tensor(DelayedArray(shape=[2], [Constant(Integer(7)), "
                                          "Constant(Integer(7))])))");
  EXPECT_EQ(frame_names(refused), (std::vector<std::string>{"EvalAsFunction"}));

  // A failure carried as a value keeps its own error, also inside an array
  // without axes.
  const EvalValue failed = error_value(compile_error(CompilerError::index_out_of_bound(4, 0, 2)));
  const EvalValue failed_inside = EvalValue::tensor(TensorValue::from_fn({}, [failed](model::IndexView) {
    return failed;
  }));
  // Both forms must report the same error and the same single frame. The failure must not be
  // replaced by the "Expected a function" error, even when it first has to be read out of the
  // array.
  for (const EvalValue& v : {failed, failed_inside}) {
    const CompileError e = failure_of(eval_as_function(*t.compiler, ext(v, number)));
    EXPECT_EQ(e.error.message(), "Index 4 is out of bounds for axis 0, which has size 2");
    EXPECT_EQ(frame_names(e), (std::vector<std::string>{"EvalAsFunction"}));
  }

  // An expression typed as an array is refused before evaluation.
  const CompileError typed_array = failure_of(eval_as_function(*t.compiler, t.typed(u_var("v"))));
  // Innermost first: the refusal arises in the typed evaluation step, so its frame precedes that
  // of the function evaluation around it.
  EXPECT_EQ(frame_names(typed_array), (std::vector<std::string>{"EvalExprAs", "EvalAsFunction"}));
  // A find from the end limited to position 0 tests for a prefix, which leaves the printed array
  // type after it open.
  EXPECT_EQ(impossible_text(typed_array).rfind("Inconsistent types! Expression expected to be float!, but got type ", 0),
            0u);
}

TEST(TensorElementAdaptor, ConvertsOnlyTheElementsRead) {
  // The counter is shared, so copies of the closure held by the tensor and its adaptor all add to
  // the same number.
  auto reads = std::make_shared<int>(0);
  const EvalValue failed = error_value(compile_error(CompilerError::impossible("element failed")));
  const TensorValue values = TensorValue::from_fn({4}, [reads, failed](model::IndexView i) {
    ++*reads;
    switch (i[0]) {
      case 0:
        return EvalValue::constant(ast::Number(1.5));
      case 1:
        return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(3)));
      case 2:
        return failed;
      default:
        return EvalValue::string("not a number");
    }
  });
  const auto functions = arithmetic_function_elements(values);
  // Neither building the adaptor nor asking for its shape may compute an element. Reading index 1
  // then raises the count to exactly 1, so its neighbours, including the two that cannot convert,
  // stay untouched.
  EXPECT_EQ(*reads, 0);
  EXPECT_EQ(functions.shape(), model::ArrayDims{4});
  EXPECT_EQ(value_of(functions.call_element(std::vector<std::uint64_t>{1})),
            ArithmeticFunction::dec_var(DecisionVarId(3)));
  EXPECT_EQ(*reads, 1);
  EXPECT_EQ(value_of(functions.call_element(std::vector<std::uint64_t>{0})),
            ArithmeticFunction::constant(ast::Number(1.5)));
  // The two bad elements fail differently: an Error value comes back as a failure with its own
  // message, while a string, being neither number nor function, throws an internal error.
  const CompileError e = failure_of(functions.call_element(std::vector<std::uint64_t>{2}));
  EXPECT_EQ(std::get<compiler_error::Impossible>(e.error.v).message, "element failed");
  EXPECT_THROW(functions.call_element(std::vector<std::uint64_t>{3}), InternalError);
}

TEST(GenerationFailure, FramesKeepTheirOrder) {
  GenerationFailure failure(InstanceGenerationError{
      instance_generation_error::EmptyCategoryLabelTypeInRandomGeneration{Symbol::intern("C")}});
  // Frames are pushed from the inside out, so the element frame is the inner one and the label
  // frame the outer one.
  failure.push(generation_frame::GenerateElement{model::ResolvedDtype{ast::ScalarKind::Float}});
  failure.push(generation_frame::GenerateCategoryLabel{"C"});
  // Taken before the failure is moved into the conversion, because the text can't be relied on
  // afterwards.
  const std::string message = failure.error.message();

  const CompileError e = generation_failure_to_compiler(std::move(failure));
  ASSERT_EQ(e.error.kind(), CompilerErrorKind::InstanceGenerationError);
  EXPECT_EQ(e.error.message(), message);
  EXPECT_EQ(e.error.code().text(), "E-IG0001");
  EXPECT_EQ(frame_names(e), (std::vector<std::string>{"InstanceGenerationCallstack", "InstanceGenerationCallstack"}));
  // Each generation frame is wrapped in a compiler frame of its own. Index 0 must hold the first
  // one pushed; a conversion that reversed the order would still pass the name check above, since
  // both wrappers share one name.
  const auto& inner = std::get<compiler_frame::InstanceGenerationCallstack>(e.call_stack.frames[0]).frame;
  const auto& outer = std::get<compiler_frame::InstanceGenerationCallstack>(e.call_stack.frames[1]).frame;
  EXPECT_TRUE(std::holds_alternative<generation_frame::GenerateElement>(inner));
  EXPECT_EQ(std::get<generation_frame::GenerateCategoryLabel>(outer).name, "C");

  // No frames: none added.
  const CompileError bare = generation_failure_to_compiler(GenerationFailure(InstanceGenerationError{
      instance_generation_error::EmptyCategoryLabelTypeInRandomGeneration{Symbol::intern("C")}}));
  EXPECT_TRUE(bare.call_stack.frames.empty());
}

}  // namespace typed_eval_function_test
}  // namespace corvane::compiler
