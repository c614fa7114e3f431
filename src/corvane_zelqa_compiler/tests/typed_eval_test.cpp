// Typed evaluation: the subtype check before evaluation, naturals, the
// frames a failure gathers, single decision variables, the list
// evaluators and the sizes the dimensions of array types fix.
#include <gtest/gtest.h>

#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/tests/typed_eval_fixture.h"

namespace corvane::compiler {
namespace typed_eval_test {

using namespace typed_testing;

// N = 3; `neg` a natural holding -1 and `three` one holding 3.0 (data that
// break or stretch the declared type); `flag` a binary 1; `i` an int and
// `F` a float with no data; `k` = 5; `b` naturals [1, 2, 3]; decision
// variables y (id 0) and x of shape [3] (ids 1 to 3).
TestCompiler make_compiler() {
  TestCompiler t;
  t.scalar("N", nat(), ast::Number(3));
  t.scalar("neg", nat(), ast::Number(-1));
  t.scalar("three", nat(), ast::Number(3.0));
  t.scalar("flag", bin(), ast::Number(1));
  t.scalar("k", nat(), ast::Number(5));
  t.declare("i", int_());
  t.declare("F", flt());
  t.integers("b", vec_n(nat()), {1, 2, 3});
  t.variable("y", dyn(ScalarKind::Float), {});
  t.variable("x", vec_n(dyn(ScalarKind::Float)), {3});
  return t;
}

TEST(TypedEval, NaturalsOfTheExpectedTypeAndItsSubtypes) {
  TestCompiler t = make_compiler();
  struct Row {
    const char* name;
    std::uint64_t expected;
  };
  // Equal types pass, a binary is a natural, and an integral float held
  // where a natural is declared reads as that natural.
  for (const Row& row : {Row{"N", 3}, Row{"flag", 1}, Row{"three", 3}}) {
    SCOPED_TRACE(row.name);
    const LExpr e = t.typed(u_var(row.name));
    EXPECT_EQ(value_of(eval_expr_as_natural(*t.compiler, e)), row.expected);
    EXPECT_EQ(value_of(eval_param_expr_as_natural(*t.compiler, e)), row.expected);
  }
  EXPECT_EQ(value_of(eval_expr_as_natural(*t.compiler, t.typed(at("b", u_int(2))))), 3u);
}

TEST(TypedEval, WiderTypesAreRefusedBeforeEvaluation) {
  TestCompiler t = make_compiler();
  struct Row {
    const char* name;
    const char* type;
  };
  // `i` and `F` have no data: evaluating them would fail differently.
  for (const Row& row : {Row{"i", "int"}, Row{"F", "float"}}) {
    SCOPED_TRACE(row.name);
    const LExpr e = t.typed(u_var(row.name));
    const CompileError error = failure_of(eval_expr_as_natural(*t.compiler, e));
    const std::string prefix = std::string("Inconsistent types! Expression expected to be natural, but got type ") +
                               row.type + "; expression: Located { inner: ";
    EXPECT_EQ(impossible_text(error).substr(0, prefix.size()), prefix);
    EXPECT_EQ(impossible_text(error), std::string("Inconsistent types! Expression expected to be natural, but got type ") +
                                          row.type + "; expression: " + ast::debug(e));
    // The refusal's own EvalExprAs, and the natural evaluator's.
    EXPECT_EQ(frame_names(error), (std::vector<std::string>{"EvalExprAs", "EvalExprAs"}));
  }
  // As a float! the float is accepted (and then fails for want of data).
  const CompileError no_data =
      failure_of(eval_expr_as_type(*t.compiler, t.typed(u_var("F")), dyn(ScalarKind::Float)));
  EXPECT_EQ(impossible_text(no_data), "");
  EXPECT_EQ(frame_names(no_data), (std::vector<std::string>{"EvalExpr", "EvalExprAs"}));
}

TEST(TypedEval, ValueThatIsNoNaturalKeepsOnlyItsText) {
  TestCompiler t = make_compiler();
  const CompileError error = failure_of(eval_expr_as_natural(*t.compiler, t.typed(u_var("neg"))));
  EXPECT_EQ(impossible_text(error), "Must be natural, but got Constant(Integer(-1))");
  EXPECT_EQ(frame_names(error), (std::vector<std::string>{"EvalExprAs"}));
  EXPECT_EQ(error.error.message(), "Internal error: Must be natural, but got Constant(Integer(-1)).");
}

TEST(TypedEval, EvaluationFailureGainsEvalExprThenTwoEvalExprAs) {
  TestCompiler t = make_compiler();
  const LExpr e = t.typed(at("b", u_var("k")));
  const CompileError error = failure_of(eval_expr_as_natural(*t.compiler, e));
  EXPECT_EQ(error.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
  const auto names = frame_names(error);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"EvalExpr", "EvalExprAs", "EvalExprAs"}));
  const auto texts = frame_texts(error);
  EXPECT_EQ(texts.back(), "evaluating expression `b[k]` as type `natural`");
  EXPECT_EQ(texts[texts.size() - 3], "evaluating expression `b[k]`");
  const auto& as = std::get<compiler_frame::EvalExprAs>(error.call_stack.frames.back());
  EXPECT_EQ(as.expr, e);
}

TEST(TypedEval, SingleDecisionVariables) {
  TestCompiler t = make_compiler();
  struct Row {
    const char* what;
    LExpr expr;
    std::optional<std::uint64_t> id;
  };
  const Row rows[] = {
      {"a constant", u_float(1.5), std::nullopt},
      {"a scalar variable", u_var("y"), 0},
      {"an element", at("x", u_int(0)), 1},
      {"the last element", at("x", u_int(2)), 3},
      {"a sum of variables", u_arith(BinaryNumericOp::Add, at("x", u_int(0)), u_var("y")), std::nullopt},
      {"a variable times one", u_arith(BinaryNumericOp::Mul, u_var("y"), u_int(1)), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto id = value_of(eval_expr_as_decision_variable(*t.compiler, t.typed(row.expr)));
    ASSERT_EQ(id.has_value(), row.id.has_value());
    if (id) {
      EXPECT_EQ(id->value, *row.id);
    }
  }
  // A failure gets the evaluation frame and no typed one.
  const CompileError error = failure_of(eval_expr_as_decision_variable(*t.compiler, t.typed(at("b", u_var("k")))));
  EXPECT_EQ(frame_names(error).back(), "EvalExpr");
}

TEST(TypedEval, ListEvaluatorsStopAtTheFirstFailure) {
  TestCompiler t = make_compiler();
  EXPECT_TRUE(value_of(eval_exprs_as_naturals(*t.compiler, {})).empty());
  EXPECT_TRUE(value_of(eval_exprs_traced(*t.compiler, {})).empty());

  const std::vector<LExpr> sizes = {t.typed(u_var("N")), t.typed(u_var("flag"))};
  EXPECT_EQ(value_of(eval_exprs_as_naturals(*t.compiler, sizes)), (std::vector<std::uint64_t>{3, 1}));

  // The second element fails; the third, which would fail otherwise, is
  // never looked at.
  const std::vector<LExpr> failing = {t.typed(u_var("N")), t.typed(at("b", u_var("k"))), t.typed(u_var("neg"))};
  EXPECT_EQ(failure_of(eval_exprs_as_naturals(*t.compiler, failing)).error.message(),
            "Index 5 is out of bounds for axis 0, which has size 3");
  EXPECT_EQ(failure_of(eval_exprs_traced(*t.compiler, failing)).error.message(),
            "Index 5 is out of bounds for axis 0, which has size 3");

  const std::vector<LExpr> rows = {t.typed(u_var("b")), t.typed(u_var("b"))};
  const auto tensors = value_of(eval_exprs_as_tensors(*t.compiler, rows, vec_n(nat())));
  ASSERT_EQ(tensors.size(), 2u);
  EXPECT_EQ(tensors[1].shape(), model::ArrayDims{3});
  // A row that is no tensor fails the conversion.
  const std::vector<LExpr> scalars = {t.typed(u_var("N"))};
  EXPECT_EQ(failure_of(eval_exprs_as_tensors(*t.compiler, scalars, nat())).error.message(),
            "Could not convert value from integer to Tensor");
}

// --- Shape dimensions -------------------------------------------------------

TEST(ShapeDimensions, InferredAxesAreOpenRangeAxesAreSized) {
  TestCompiler t = make_compiler();
  const Type two_axes = tensor({any_dim(), dim("N")}, flt());
  EXPECT_EQ(value_of(eval_shape_dimensions(*t.compiler, two_axes)),
            (std::vector<std::optional<std::uint64_t>>{std::nullopt, 3}));
  // Jagged types are read alike.
  const Type jagged_type = jagged({dim("N"), any_dim()}, int_());
  EXPECT_EQ(value_of(eval_shape_dimensions(*t.compiler, jagged_type)),
            (std::vector<std::optional<std::uint64_t>>{3, std::nullopt}));
  EXPECT_TRUE(value_of(eval_shape_dimensions(*t.compiler, tensor(std::vector<ast::DimensionSpec>{}, flt()))).empty());
}

TEST(ShapeDimensions, IndexTypesOfADimension) {
  TestCompiler t = make_compiler();
  struct Row {
    Type type;
    const char* refusal;  // null: an open size
  };
  const Row rows[] = {
      {nat(), nullptr},
      {bin(), nullptr},
      {dyn(ScalarKind::Natural), "Inconsistent types! Dimension expected, but got type natural!"},
      {int_(), "Inconsistent types! Dimension expected, but got type int"},
      {flt(), "Inconsistent types! Dimension expected, but got type float"},
      {str(), "Inconsistent types! Dimension expected, but got type str"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ast::display(row.type));
    auto r = eval_shape_dimension(*t.compiler, row.type);
    if (row.refusal == nullptr) {
      EXPECT_EQ(value_of(std::move(r)), std::nullopt);
      continue;
    }
    const CompileError error = failure_of(std::move(r));
    EXPECT_EQ(impossible_text(error), row.refusal);
    EXPECT_TRUE(error.call_stack.frames.empty());
  }
}

TEST(ShapeDimensions, SizeExpressionFailures) {
  TestCompiler t = make_compiler();
  // A bound holding a negative number.
  const CompileError negative =
      failure_of(eval_shape_dimension(*t.compiler, rng(t.typed(u_var("neg")))));
  EXPECT_EQ(impossible_text(negative), "Must be natural, but got Constant(Integer(-1))");
  EXPECT_EQ(frame_names(negative), (std::vector<std::string>{"EvalExprAs"}));

  // The second axis fails after the first evaluated: its failure, unchanged.
  const Type second_fails = tensor({dim("N"), ast::DimensionSpec::specified(L(rng(t.typed(at("b", u_var("k"))))))}, flt());
  const CompileError error = failure_of(eval_shape_dimensions(*t.compiler, second_fails));
  EXPECT_EQ(error.error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
  const auto names = frame_names(error);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"EvalExpr", "EvalExprAs", "EvalExprAs"}));

  // A scalar type has no dimensions to read.
  EXPECT_NE(impossible_text(failure_of(eval_shape_dimensions(*t.compiler, flt()))), "");
}

}  // namespace typed_eval_test
}  // namespace corvane::compiler
