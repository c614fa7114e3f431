// Kind names and the conversions of evaluated values and numbers, with
// their exact error texts.
#include "corvane_zelqa_compiler/operations/value_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "corvane_ast/builders.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace value_conversions_test {

using namespace testing_values;

// Exercises the narrowing of evaluated values to numbers, ranged integers, containers and
// functions, and fixes the wording of their failures. Inputs come from the shared value builders
// and go through an into_ conversion; the result is then either unwrapped after an ok() assertion
// or reduced to a string by failure(). That string holds the message alone, so the test about call
// stacks reads the CompileError itself instead. The kind names checked first are the words that
// later reappear inside the conversion messages. The tests share no state and need no particular
// order.
std::string message_of(const CompileError& e) { return e.error.message(); }

// A success yields a marker string instead of a call to error() on a result that holds a value, so
// an unexpected success shows up as an ordinary text mismatch.
template <class T>
std::string failure(const EvalResult<T>& r) {
  if (r.ok()) return "<succeeded>";
  return message_of(r.error());
}

// Two calls with the same id compare equal, which the check on a function inside a
// zero-dimensional tensor relies on.
ArithmeticFunction var(std::uint64_t id) { return ArithmeticFunction::dec_var(DecisionVarId(id)); }

// Renaming a kind changes user-visible errors too: "integer" here is the same word as in "Could
// not convert value from integer to Bool" below.
TEST(ValueKindNames, NameEachVariantAsConversionErrorsReportIt) {
  EXPECT_EQ(I(3).kind_name(), "integer");
  EXPECT_EQ(F(3.0).kind_name(), "float");
  EXPECT_EQ(B(true).kind_name(), "boolean");
  EXPECT_EQ(identity_lambda().kind_name(), "lambda");
  EXPECT_EQ(S("a").kind_name(), "string");
  EXPECT_EQ(T({}).kind_name(), "tuple");
  EXPECT_EQ(EvalValue::comparison(I(1), ComparisonOp::Leq, I(2)).kind_name(), "comparison");
  EXPECT_EQ(vec({}).kind_name(), "tensor");
  EXPECT_EQ(EvalValue::jagged(JaggedValue::from_values({I(1)})).kind_name(), "jagged array");
  EXPECT_EQ(EvalValue::function(var(1)).kind_name(), "function of decision variable");
  EXPECT_EQ(EvalValue::slice(std::nullopt, std::nullopt, std::nullopt).kind_name(), "slice");
  EXPECT_EQ(EvalValue::set(set::range(0, 3)).kind_name(), "set");
  EXPECT_EQ(EvalValue::option(std::nullopt).kind_name(), "option");
  EXPECT_EQ(error_value(compile_error(CompilerError::impossible("x"))).kind_name(), "error");
  // A quoted variable includes its number in the name, so this kind has no single fixed text.
  EXPECT_EQ(Q(2).kind_name(), "quoted var(2)");
  // A stuck operation is named after what it would produce, not after being stuck: a filter reads
  // as a set, an addition as an arithmetic function and the rows of a value as a tensor.
  EXPECT_EQ(EvalValue::neutral(fv::filter(Side::RightStuck, identity_lambda(), Q(0))).kind_name(), "set");
  EXPECT_EQ(EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), I(1))).kind_name(),
            "arithmetic function");
  EXPECT_EQ(EvalValue::neutral(fv::unary_collection(FunctionValueKind::Rows, Q(0))).kind_name(), "tensor");
}

// A number is accepted from three holders: a plain constant, a tensor without axes and a constant
// function. The std::get calls also check that the numeric kind survives, since they throw if an
// integer came back as a double.
TEST(ValueConversions, NumbersFromConstantsTensorsAndFunctions) {
  auto n = into_number(F(2.5));
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::get<double>(n.value().value()), 2.5);
  // An empty shape still has one element, at the empty index, so the element function supplies the
  // 7.
  EvalValue scalar = EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return I(7); }));
  auto seven = into_number(scalar);
  ASSERT_TRUE(seven.ok());
  EXPECT_EQ(std::get<std::int64_t>(seven.value().value()), 7);
  auto four = into_number(EvalValue::function(ArithmeticFunction::constant(ast::Number(std::int64_t{4}))));
  ASSERT_TRUE(four.ok());
  EXPECT_EQ(std::get<std::int64_t>(four.value().value()), 4);

  // Having one element is not enough: this tensor has shape [1], and only a tensor with no axes
  // counts as a scalar.
  EXPECT_EQ(failure(into_number(vec({I(1)}))), "Could not convert value from non-scalar tensor to scalar");
  // Functions that are not constant are described by their outermost node and name the target
  // "Scalar", while values of other kinds, such as the set below, name it "Constant".
  EXPECT_EQ(failure(into_number(EvalValue::function(var(1)))), "Could not convert value from DecisionVar to Scalar");
  EXPECT_EQ(failure(into_number(EvalValue::function(ArithmeticFunction::add(var(1), var(2))))),
            "Could not convert value from associative operation to Scalar");
  EXPECT_EQ(failure(into_number(EvalValue::set(set::range(0, 3)))), "Could not convert value from set to Constant");
  // A zero-dimensional tensor of another kind fails as its element.
  EvalValue of_string = EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return S("a"); }));
  EXPECT_EQ(failure(into_number(of_string)), "Could not convert value from string to Constant");
}

// One table covers successes and failures, because each row runs a single conversion and compares
// either the decimal result or the message.
TEST(ValueConversions, IntegersNaturalsAndIndicesCheckEveryRange) {
  // Exactly representable as a double and one past the largest i64. That maximum itself is not
  // representable and rounds up to this value, so an upper check must exclude 2^63, while -2^63 is
  // the smallest i64 and must pass.
  const double two63 = 9223372036854775808.0;
  // One past the largest u64. Doubles just below it lie 2048 apart, so two64 - 2048.0 is the
  // largest double that still fits and must come out exactly as 18446744073709549568.
  const double two64 = 18446744073709551616.0;
  struct Row {
    EvalValue input;
    int target;  // 0 integer, 1 natural, 2 index
    std::string expected;  // the value in decimal, or the failure text
  };
  // Comparisons with NaN are false, so a check that merely rejects values below or above the
  // bounds would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Floats show in their shortest positional digits: 2^63 reads
  // 9223372036854776000.
  std::vector<Row> rows = {
      {F(3.0), 0, "3"},
      {F(3.5), 0, "Could not convert value from floating point number 3.5 to i64"},
      {F(nan), 0, "Could not convert value from floating point number NaN to i64"},
      {F(two63), 0, "Could not convert value from floating point number 9223372036854776000 to i64"},
      {F(-two63), 0, "-9223372036854775808"},
      {F(-inf), 0, "Could not convert value from floating point number -inf to i64"},
      {I(-5), 0, "-5"},
      {I(-3), 1, "Value `-3` is out of the valid range: non-negative integers"},
      {F(-1.0), 1, "Could not convert value from floating point number -1 to u64"},
      {F(-0.0), 1, "0"},
      {F(two64), 1, "Could not convert value from floating point number 18446744073709552000 to u64"},
      {F(two64 - 2048.0), 1, "18446744073709549568"},
      {F(nan), 1, "Could not convert value from floating point number NaN to u64"},
      {F(0.5), 1, "Could not convert value from floating point number 0.5 to u64"},
      {I(-2), 2, "Could not convert value from negative integer -2 to usize"},
      {F(two64), 2, "Could not convert value from floating point number 18446744073709552000 to usize"},
      {F(inf), 2, "Could not convert value from floating point number inf to usize"},
      {F(4.0), 2, "4"},
      {I(9), 2, "9"},
  };
  for (auto& row : rows) {
    // The three conversions return different integer types, so they meet as text. Going through
    // double instead would lose the low digits of values near the limits.
    std::string got;
    if (row.target == 0) {
      auto r = into_integer(row.input);
      got = r.ok() ? std::to_string(r.value()) : failure(r);
    } else if (row.target == 1) {
      // Negative input has two wordings here: I(-3) is a range failure, while F(-1.0) is a failed
      // conversion to u64. F(-0.0) equals zero and gives 0.
      auto r = into_natural(row.input);
      got = r.ok() ? std::to_string(r.value()) : failure(r);
    } else {
      // The index target names usize and words a negative integer in its own way: I(-2) reports
      // "negative integer -2", not the range text used for naturals.
      auto r = into_index(row.input);
      got = r.ok() ? std::to_string(r.value()) : failure(r);
    }
    EXPECT_EQ(got, row.expected) << text(row.input) << " as target " << row.target;
  }
}

// Target names follow no common pattern ("Bool", "Lam", "arithmetic function"), so each has to be
// matched literally.
TEST(ValueConversions, ContainerConversionsNameTheirTargets) {
  EXPECT_EQ(failure(into_tensor(T({I(1)}))), "Could not convert value from tuple to Tensor");
  EXPECT_EQ(failure(into_bool(I(1))), "Could not convert value from integer to Bool");
  EXPECT_EQ(failure(into_lambda(S("f"))), "Could not convert value from string to Lam");
  EXPECT_EQ(failure(into_tuple(B(true))), "Could not convert value from boolean to Tuple");
  EXPECT_EQ(failure(into_jagged_array(vec({}))), "Could not convert value from tensor to JaggedArray");
  EXPECT_EQ(failure(into_dict(Q(0))), "Could not convert value from quoted var(0) to Dict");
  EXPECT_EQ(failure(into_set(F(1.0))), "Could not convert value from float to Set");
  EXPECT_EQ(failure(into_arithmetic_function(vec({}))), "Could not convert value from tensor to arithmetic function");
  // The same conversion names two targets: a tensor with axes fails as not being scalar, with
  // "zelqa function", and a string fails by its kind, with "Function".
  EXPECT_EQ(failure(into_zelqa_function(vec({I(1)}))), "Could not convert value from non-scalar tensor to zelqa function");
  EXPECT_EQ(failure(into_zelqa_function(S("a"))), "Could not convert value from string to Function");

  auto tuple = into_tuple(T({I(1), S("a")}));
  ASSERT_TRUE(tuple.ok());
  EXPECT_EQ(tuple.value().size(), 2u);
  auto b = into_bool(B(true));
  ASSERT_TRUE(b.ok());
  EXPECT_TRUE(b.value());
  auto set = into_set(EvalValue::set(set::range(1, 4)));
  ASSERT_TRUE(set.ok());
  // The end is still readable from the node, so the conversion hands over the range as a range and
  // not as a list of members.
  EXPECT_EQ(node_of(set.value()).end, 4u);

  // A zero-dimensional tensor of a constant or of a function converts.
  auto zero_d = [](EvalValue element) {
    // The element is captured by copy because the function is kept in the tensor and can run after
    // this call has returned.
    return EvalValue::tensor(TensorValue::from_fn({}, [element](model::IndexView) { return element; }));
  };
  auto c = into_zelqa_function(zero_d(I(5)));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.value(), ArithmeticFunction::constant(ast::Number(std::int64_t{5})));
  auto f = into_zelqa_function(zero_d(EvalValue::function(var(3))));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value(), var(3));
  // A bare constant is lifted to a constant function, and 1.5 stays a float.
  auto from_constant = into_arithmetic_function(F(1.5));
  ASSERT_TRUE(from_constant.ok());
  EXPECT_EQ(from_constant.value(), ArithmeticFunction::constant(ast::Number(1.5)));
}

// An error can stand where a value is expected. Converting it must report the stored failure, not
// a new message about the wrong kind, or the original cause would be lost.
TEST(ValueConversions, AnErrorValueGivesBackItsOwnErrorAndFrames) {
  CompileError original = compile_error(CompilerError::impossible("boom"));
  // Two different frames make a dropped, repeated or additional frame visible in the comparison.
  original.push(compiler_frame::EvalExpr{ast::make_int(1)});
  original.push(compiler_frame::EvalExpr{ast::make_int(2)});
  const EvalValue e = error_value(original);
  auto check = [&](const CompileError& got) {
    EXPECT_EQ(got.error.message(), "Internal error: boom.");
    // The debug text covers the contents of the frames as well; the message above would still
    // match if the call stack were lost.
    EXPECT_EQ(ast::debug(got), ast::debug(original));
    EXPECT_EQ(got.call_stack.frames.size(), 2u);
  };
  check(into_bool(e).error());
  check(into_lambda(e).error());
  check(into_tuple(e).error());
  check(into_tensor(e).error());
  check(into_jagged_array(e).error());
  check(into_dict(e).error());
  check(into_set(e).error());
  check(into_arithmetic_function(e).error());
  check(into_zelqa_function(e).error());
  check(into_number(e).error());
  check(into_integer(e).error());
  check(into_natural(e).error());
  check(into_index(e).error());
  // Also when the error sits inside a zero-dimensional tensor.
  EvalValue wrapped = EvalValue::tensor(TensorValue::from_fn({}, [e](model::IndexView) { return e; }));
  // The single element is taken out first and then treated like a direct input, so its error
  // passes through the tensor unchanged.
  check(into_number(wrapped).error());
}

// Only the outermost node decides the text: a product of two variables is an "associative
// operation" whatever its operands are. The uneven capitals are part of the expected strings.
TEST(ValueConversions, ArithmeticFunctionKindTexts) {
  EXPECT_EQ(arithmetic_function_kind_text(var(1)), "DecisionVar");
  EXPECT_EQ(arithmetic_function_kind_text(ArithmeticFunction::constant(ast::Number(1.0))), "Constant");
  EXPECT_EQ(arithmetic_function_kind_text(ArithmeticFunction::unary_op(var(1), ast::UnaryNumericOp::Abs)),
            "Unary operator");
  EXPECT_EQ(arithmetic_function_kind_text(
                ArithmeticFunction::non_assoc(NonAssocBinaryOp::Sub, var(1), var(2))),
            "binary operator");
  EXPECT_EQ(arithmetic_function_kind_text(ArithmeticFunction::mul(var(1), var(2))), "associative operation");
}

}  // namespace value_conversions_test
}  // namespace corvane::compiler
