// Conversion of arithmetic functions into instance functions: the node
// rules, the symbolic powers and every failure text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"

namespace corvane::compiler {
namespace function_conversion_test {

using AF = ArithmeticFunction;
using ast::BinaryNumericOp;
using ast::UnaryNumericOp;
using zelqa::Function;

AF x(std::uint64_t id = 1) { return AF::dec_var(DecisionVarId(id)); }
AF c(std::int64_t i) { return AF::constant(Number(i)); }
AF f(double d) { return AF::constant(Number(d)); }
AF bin(BinaryNumericOp op, AF a, AF b) { return AF::assoc_op(op, std::move(a), std::move(b)); }
AF un(UnaryNumericOp op, AF a) { return AF::unary(op, std::move(a)); }

Function var(std::uint64_t id = 1) { return Function::variable(zelqa::VariableID(id)); }
Function konst(double v) { return Function::try_from_f64(v).value(); }
Function times(Function a, Function b) { return Function::mul(std::move(a), std::move(b)).value(); }
Function plus(Function a, Function b) { return Function::add(std::move(a), std::move(b)).value(); }

constexpr const char* kNonConstant =
    "Could not convert value from an expression containing decision variables to a constant coefficient";
constexpr const char* kConstantZero = "Could not convert value from the constant zero to a non-zero coefficient";

std::string coefficient_text(const char* why) {
  return std::string("Invalid coefficient for the ZELQA instance: ") + why +
         ".\n\nThe instance format stores each coefficient as a finite, non-zero number.\n\nPossible fix: look for "
         "NaN or infinite values in the instance data, and for constant parts of the model's expressions that "
         "evaluate to NaN, infinity, or exactly zero.";
}

TEST(FunctionConversion, Successes) {
  struct Row {
    const char* what;
    AF input;
    Function expected;
  };
  Row rows[] = {
      {"a variable", x(), var()},
      {"x + 0 drops the zero", bin(BinaryNumericOp::Add, x(), c(0)), var()},
      {"x + 1e-17 drops the noise", bin(BinaryNumericOp::Add, x(), f(1e-17)), var()},
      {"1e-15 is a constant", bin(BinaryNumericOp::Add, x(), f(1e-15)), plus(var(), konst(1e-15))},
      {"x ** 2 is x * x", bin(BinaryNumericOp::Pow, x(), c(2)), times(var(), var())},
      {"an exponent near 2 expands", bin(BinaryNumericOp::Pow, x(), f(2.00000000001)), times(var(), var())},
      {"x ** 3", bin(BinaryNumericOp::Pow, x(), c(3)), times(var(), times(var(), var()))},
      {"x ** 1e-11 is 1", bin(BinaryNumericOp::Pow, x(), f(1e-11)), konst(1.0)},
      {"2 ** 0.5", bin(BinaryNumericOp::Pow, c(2), f(0.5)), konst(1.4142135623730951)},
      {"x * y is quadratic", bin(BinaryNumericOp::Mul, x(1), x(2)), times(var(1), var(2))},
      {"x - y", bin(BinaryNumericOp::Sub, x(1), x(2)), Function::sub(var(1), var(2)).value()},
      {"x - x cancels", bin(BinaryNumericOp::Sub, x(1), x(1)), Function::sub(var(1), var(1)).value()},
      {"x / 4 scales", bin(BinaryNumericOp::Div, x(), c(4)), times(var(), konst(0.25))},
      {"7 % 3 as floats", bin(BinaryNumericOp::Rem, c(7), c(3)), konst(1.0)},
      {"-7 % 3 keeps the dividend's sign", bin(BinaryNumericOp::Rem, c(-7), c(3)), konst(-1.0)},
      {"max of constants", bin(BinaryNumericOp::Max, bin(BinaryNumericOp::Max, c(1), f(4.5)), c(3)), konst(4.5)},
      {"min of constants", bin(BinaryNumericOp::Min, c(2), f(-1.5)), konst(-1.5)},
      {"sqrt of 4", un(UnaryNumericOp::Sqrt, c(4)), konst(2.0)},
      {"neg of a function", un(UnaryNumericOp::Neg, x()), Function::neg(var())},
      {"neg of zero is zero", un(UnaryNumericOp::Neg, c(0)), Function::zero()},
      {"abs of a constant", un(UnaryNumericOp::Abs, c(-3)), konst(3.0)},
      {"ceil stays a float", un(UnaryNumericOp::Ceil, f(1e300)), konst(1e300)},
      {"a large integer", c(std::numeric_limits<std::int64_t>::max()), konst(9223372036854775807.0)},
  };
  for (const auto& row : rows) {
    auto r = into_zelqa_function(row.input);
    ASSERT_TRUE(r.ok()) << row.what << ": " << r.error().message();
    EXPECT_EQ(r.value(), row.expected) << row.what << ": got " << r.value().to_string();
    EXPECT_EQ(r.value().kind(), row.expected.kind()) << row.what;
  }
}

TEST(FunctionConversion, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    AF input;
    typing::ConversionErrorKind kind;
    std::string message;
  };
  using K = typing::ConversionErrorKind;
  Row rows[] = {
      {"x / 0", bin(BinaryNumericOp::Div, x(), c(0)), K::DivideByZero, "Division by zero: `x1 / 0`"},
      {"a divisor that converts to Zero", bin(BinaryNumericOp::Div, c(2), f(1e-20)), K::DivideByZero,
       "Division by zero: `2 / 0`"},
      {"0 / 0 shows the zero dividend", bin(BinaryNumericOp::Div, c(0), c(0)), K::DivideByZero,
       "Division by zero: `0 / 0`"},
      {"x / y", bin(BinaryNumericOp::Div, x(1), x(2)), K::CouldNotConvertValue, kNonConstant},
      // A subnormal constant is Zero, but a computed one is a coefficient
      // whose reciprocal is infinite.
      {"a subnormal constant divisor", bin(BinaryNumericOp::Div, x(), f(1e-310)), K::DivideByZero,
       "Division by zero: `x1 / 0`"},
      {"a subnormal computed divisor", bin(BinaryNumericOp::Div, x(), bin(BinaryNumericOp::Pow, c(2), c(-1074))),
       K::ZelqaCoefficientError,
       coefficient_text("the coefficient is infinite")},
      {"x ** 0: the base is not constant", bin(BinaryNumericOp::Pow, x(), c(0)), K::CouldNotConvertValue,
       kNonConstant},
      {"2 ** 0: the exponent is zero", bin(BinaryNumericOp::Pow, c(2), c(0)), K::CouldNotConvertValue, kConstantZero},
      {"x ** 1001", bin(BinaryNumericOp::Pow, x(), c(1001)), K::CouldNotConvertValue, kNonConstant},
      {"x ** 2.5", bin(BinaryNumericOp::Pow, x(), f(2.5)), K::CouldNotConvertValue, kNonConstant},
      {"x ** -1", bin(BinaryNumericOp::Pow, x(), c(-1)), K::CouldNotConvertValue, kNonConstant},
      {"min(x, 1)", bin(BinaryNumericOp::Min, x(), c(1)), K::CouldNotConvertValue, kNonConstant},
      {"max(1, x) fails on x", bin(BinaryNumericOp::Max, c(1), x()), K::CouldNotConvertValue, kNonConstant},
      {"sqrt(-1)", un(UnaryNumericOp::Sqrt, c(-1)), K::ZelqaCoefficientError, coefficient_text("the coefficient is NaN")},
      {"floor(0.5)", un(UnaryNumericOp::Floor, f(0.5)), K::ZelqaCoefficientError,
       coefficient_text("the coefficient is zero")},
      {"abs(0)", un(UnaryNumericOp::Abs, c(0)), K::CouldNotConvertValue, kConstantZero},
      {"exp(x)", un(UnaryNumericOp::Exp, x()), K::CouldNotConvertValue, kNonConstant},
      {"a NaN constant", f(nan), K::ZelqaCoefficientError, coefficient_text("the coefficient is NaN")},
      {"an infinite constant", f(-INFINITY), K::ZelqaCoefficientError, coefficient_text("the coefficient is infinite")},
      {"4 % 2 is zero", bin(BinaryNumericOp::Rem, c(4), c(2)), K::ZelqaCoefficientError,
       coefficient_text("the coefficient is zero")},
      {"x % 2", bin(BinaryNumericOp::Rem, x(), c(2)), K::CouldNotConvertValue, kNonConstant},
      // The left side's failure is reported first.
      {"both sides fail", bin(BinaryNumericOp::Rem, c(0), x()), K::CouldNotConvertValue, kConstantZero},
      {"operands fail before the node", bin(BinaryNumericOp::Mul, x(), un(UnaryNumericOp::Sqrt, c(-1))),
       K::ZelqaCoefficientError, coefficient_text("the coefficient is NaN")},
      {"a product that overflows", bin(BinaryNumericOp::Mul, bin(BinaryNumericOp::Mul, x(), f(1e300)), f(1e300)),
       K::ZelqaCoefficientError, coefficient_text("the coefficient is infinite")},
  };
  for (const auto& row : rows) {
    auto r = into_zelqa_function(row.input);
    ASSERT_FALSE(r.ok()) << row.what << ": got " << r.value().to_string();
    EXPECT_EQ(r.error().kind(), row.kind) << row.what;
    EXPECT_EQ(r.error().message(), row.message) << row.what;
  }
}

// A constant times a variable, held without an operand list, converts as
// the product node it stands for, alone and inside sums, failures included.
TEST(FunctionConversion, CompactProductsConvertAsTheirNodes) {
  const double inf = std::numeric_limits<double>::infinity();
  auto node = [](AF a, AF b) {
    std::vector<AF> ops;
    ops.push_back(std::move(a));
    ops.push_back(std::move(b));
    return AF::assoc(AssocOpKind::Mul, std::move(ops));
  };
  auto outcome = [](const AF& a) -> std::string {
    auto r = into_zelqa_function(a);
    return r.ok() ? r.value().to_string() : "error: " + r.error().message();
  };
  const std::vector<std::pair<AF, AF>> factors = {
      {c(3), x(1)}, {x(2), f(0.5)}, {c(0), x(1)}, {f(1e-300), x(3)}, {x(1), f(inf)}, {f(-inf), x(2)}, {c(-1), x(1)},
  };
  for (const auto& [a, b] : factors) {
    const AF compact = AF::mul(AF(a), AF(b));
    const AF full = node(AF(a), AF(b));
    EXPECT_EQ(outcome(compact), outcome(full)) << ast::debug(full);
    // A sum of several, each added after a linear sum has terms.
    AF sum_compact = AF::add(x(7), AF(compact));
    sum_compact.add_in_place(AF::mul(c(2), x(7)));
    sum_compact.add_in_place(AF(compact));
    AF sum_full = AF::add(x(7), AF(full));
    sum_full = AF::add(std::move(sum_full), node(c(2), x(7)));
    sum_full = AF::add(std::move(sum_full), AF(full));
    EXPECT_EQ(outcome(sum_compact), outcome(sum_full)) << ast::debug(sum_full);
    AF lead_compact = AF::add(AF(compact), x(5));
    AF lead_full = AF::add(AF(full), x(5));
    EXPECT_EQ(outcome(lead_compact), outcome(lead_full)) << ast::debug(lead_full);
  }
}

TEST(FunctionConversion, ConversionFailureAsCompileError) {
  auto r = into_zelqa_function(bin(BinaryNumericOp::Div, x(), c(0)));
  ASSERT_FALSE(r.ok());
  CompileError e = from_conversion_error(r.error());
  EXPECT_TRUE(e.call_stack.frames.empty());
  EXPECT_EQ(e.error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(e.error.message(), "Division by zero: `x1 / 0`");
  EXPECT_EQ(ast::debug(e),
            "WithCallStack { error: ConversionError(DivideByZero { lhs: \"x1\" }), call_stack: CallStack([]) }");
  EXPECT_EQ(CompilerError::impossible("lost").message(), "Internal error: lost.");
  EXPECT_EQ(ast::debug(CompilerError::impossible("lost")), "Impossible { message: \"lost\" }");
}

TEST(FunctionPower, SmallPowersMultiplyOut) {
  EXPECT_EQ(function_power(var(), 0).value(), konst(1.0));
  EXPECT_EQ(function_power(var(), 1).value(), var());
  EXPECT_EQ(function_power(var(), 4).value(), times(times(var(), var()), times(var(), var())));
  EXPECT_EQ(function_power(konst(2.0), 10).value(), konst(1024.0));
  EXPECT_EQ(function_power(Function::zero(), 3).value(), Function::zero());
  auto overflow = function_power(konst(10.0), 400);
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error().message(), coefficient_text("the coefficient is infinite"));
}

}  // namespace function_conversion_test
}  // namespace corvane::compiler
