// Conversion of arithmetic functions into instance functions: the node
// rules, the symbolic powers and every failure text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/tests/general_paths.h"

namespace corvane::compiler {
namespace function_conversion_test {

using AF = ArithmeticFunction;
using ast::BinaryNumericOp;
using ast::UnaryNumericOp;
using zelqa::Function;

// Converts hand-built arithmetic functions with into_zelqa_function and compares the result with a
// function assembled directly through zelqa::Function, or with an exact error kind and message.
// Sums grown by add_in_place are also compared with an explicit Add node over the same operands;
// exact_outcome renders both results so that a change in term order or in the last bit is a
// difference. A GeneralPaths object in a nested block selects the general conversion until the
// block ends, so its place among the statements matters. The last tests wrap a failure as a
// CompileError and call function_power directly.
AF x(std::uint64_t id = 1) { return AF::dec_var(DecisionVarId(id)); }
AF c(std::int64_t i) { return AF::constant(Number(i)); }
// Kept apart from c so that a row chooses between an integer and a float Number: c(2) and f(2.0)
// are different inputs.
AF f(double d) { return AF::constant(Number(d)); }
AF bin(BinaryNumericOp op, AF a, AF b) { return AF::assoc_op(op, std::move(a), std::move(b)); }
AF un(UnaryNumericOp op, AF a) { return AF::unary(op, std::move(a)); }

Function var(std::uint64_t id = 1) { return Function::variable(zelqa::VariableID(id)); }
// The result is unwrapped without a check, so pass only numbers that the instance format accepts.
// An expected zero is written Function::zero() instead.
Function konst(double v) { return Function::try_from_f64(v).value(); }
Function times(Function a, Function b) { return Function::mul(std::move(a), std::move(b)).value(); }
Function plus(Function a, Function b) { return Function::add(std::move(a), std::move(b)).value(); }

// This text and the next belong to CouldNotConvertValue: an operand had to be a plain number and
// was not. A number that was computed but cannot be stored gives ZelqaCoefficientError and
// coefficient_text.
constexpr const char* kNonConstant =
    "Could not convert value from an expression containing decision variables to a constant coefficient";
// Expected where an operand has already converted to Zero and therefore holds no coefficient to
// read, as in 2 ** 0, abs(0) or the left side of 0 % x.
constexpr const char* kConstantZero = "Could not convert value from the constant zero to a non-zero coefficient";

// The argument completes the first sentence, so it is a clause without a final period, such as
// "the coefficient is NaN".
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
  // Tiny constants fall on two sides of a threshold: 1e-17 counts as zero and 1e-15 is kept.
  // Exponents have a wider tolerance, so 2.00000000001 multiplies out as 2 and 1e-11 acts as 0,
  // giving 1. That last row succeeds where a literal exponent 0 fails, because 1e-11 still
  // converts to a non-zero constant. The remainder follows the dividend: -7 = -2 * 3 - 1, hence
  // -1. The largest int64 has no exact double and rounds to 2^63.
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
    // The value is read below, so a failed conversion has to stop the test here, with the row's
    // name and the error in the output.
    ASSERT_TRUE(r.ok()) << row.what << ": " << r.error().message();
    EXPECT_EQ(r.value(), row.expected) << row.what << ": got " << r.value().to_string();
    // The kind is checked on its own, since x - x must have the kind that Function::sub gives it
    // even though its terms cancel.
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
  // The kind shows where a conversion stopped. floor(0.5) starts from a valid constant and
  // computes zero, so the result is refused as a coefficient; abs(0) has a Zero operand and fails
  // before computing. A divisor of 1e-20 also becomes Zero, which is why its message prints `2 /
  // 0`. The computed divisor 2 ** -1074 is the smallest positive double; its reciprocal 2^1074
  // exceeds the largest double, just under 2^1024, and so is infinite.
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
    // A conversion that unexpectedly succeeds ends the test here, because the two checks below
    // read the error.
    ASSERT_FALSE(r.ok()) << row.what << ": got " << r.value().to_string();
    EXPECT_EQ(r.error().kind(), row.kind) << row.what;
    EXPECT_EQ(r.error().message(), row.message) << row.what;
  }
}

// A constant times a variable, held without an operand list, converts as
// the product node it stands for, alone and inside sums, failures included.
TEST(FunctionConversion, CompactProductsConvertAsTheirNodes) {
  const double inf = std::numeric_limits<double>::infinity();
  // Goes through AF::assoc with an explicit operand list, so this side is the full product node
  // that the result of AF::mul is measured against.
  auto node = [](AF a, AF b) {
    std::vector<AF> ops;
    ops.push_back(std::move(a));
    ops.push_back(std::move(b));
    return AF::assoc(AssocOpKind::Mul, std::move(ops));
  };
  // Success and failure both become text, so one comparison also covers the infinite factors,
  // which must be refused with the same message on both sides.
  auto outcome = [](const AF& a) -> std::string {
    auto r = into_zelqa_function(a);
    return r.ok() ? r.value().to_string() : "error: " + r.error().message();
  };
  // The number stands first in some pairs and second in others. 0 and 1e-300 are values that a
  // lone constant would turn into Zero, and the infinities must fail.
  const std::vector<std::pair<AF, AF>> factors = {
      {c(3), x(1)}, {x(2), f(0.5)}, {c(0), x(1)}, {f(1e-300), x(3)}, {x(1), f(inf)}, {f(-inf), x(2)}, {c(-1), x(1)},
  };
  for (const auto& [a, b] : factors) {
    // Both products need the same factors, so these are copied rather than moved out of the table.
    const AF compact = AF::mul(AF(a), AF(b));
    const AF full = node(AF(a), AF(b));
    EXPECT_EQ(outcome(compact), outcome(full)) << ast::debug(full);
    // A sum of several, each added after a linear sum has terms.
    AF sum_compact = AF::add(x(7), AF(compact));
    // x7 is already in the sum, so this addition must merge with it. For the pair 3 and x1 the
    // whole sum is x7 + 3 * x1 + 2 * x7 + 3 * x1, which comes to 3 * x7 + 6 * x1.
    sum_compact.add_in_place(AF::mul(c(2), x(7)));
    sum_compact.add_in_place(AF(compact));
    // The same additions in the same order as above, but with full nodes. Keep the two sequences
    // in step, or the texts differ for a reason unrelated to the product form.
    AF sum_full = AF::add(x(7), AF(full));
    sum_full = AF::add(std::move(sum_full), node(c(2), x(7)));
    sum_full = AF::add(std::move(sum_full), AF(full));
    EXPECT_EQ(outcome(sum_compact), outcome(sum_full)) << ast::debug(sum_full);
    // Here the product comes first and has no linear sum before it to merge into.
    AF lead_compact = AF::add(AF(compact), x(5));
    AF lead_full = AF::add(AF(full), x(5));
    EXPECT_EQ(outcome(lead_compact), outcome(lead_full)) << ast::debug(lead_full);
  }
}

// The outcome of a conversion to the last bit: the kind, then each term in
// storage order with its coefficient in hexadecimal, or the failure.
std::string exact_outcome(const FunctionConversionResult& r) {
  if (!r.ok()) return "error " + std::to_string(static_cast<int>(r.error().kind())) + ": " + r.error().message();
  const Function& fn = r.value();
  // The kind leads the text, so two results with the same terms but different kinds do not compare
  // equal.
  std::string out = std::to_string(static_cast<int>(fn.kind()));
  // Hexadecimal shows the stored bits, so a different order of addition is visible: (0.1 + 0.2) +
  // 0.3 and 0.1 + (0.2 + 0.3) differ in the last bit.
  if (fn.kind() == Function::Kind::Constant) return out + fmt::format(" {:a}", fn.constant_value());
  // The terms are deliberately not sorted: the order in which they are stored is part of what has
  // to match.
  if (const auto* terms = fn.as_linear()) {
    for (const auto& [key, coefficient] : *terms)
      out += fmt::format(" {}:{:a}", key.is_constant() ? "c" : std::to_string(key.id().value), coefficient);
    return out;
  }
  if (const auto* terms = fn.as_quadratic()) {
    for (const auto& [key, coefficient] : *terms)
      out += fmt::format(" {}:{}:{}:{:a}", static_cast<int>(key.tag()), key.lower().value, key.upper().value,
                         coefficient);
    return out;
  }
  // A result that is neither constant, linear nor quadratic falls back to its ordinary text, so
  // the bit-exact form does not extend to it.
  return out + " " + fn.to_string();
}

// A sum whose elements are constants, variables, constant multiples of
// variables and products of two variables grows as a flat buffer; it converts exactly as the AssocOp(Add)
// node it stands for, with the fast conversion and the general one, and as
// the node the general evaluation builds: same terms in the same order, the
// same last bits, and the same failure where a coefficient is refused.
TEST(FunctionConversion, SumBuffersConvertAsTheirNodes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A leaf: a constant (id 0), a variable (coefficient unset), a product
  // with the coefficient first or second, or a product of two variables.
  struct Leaf {
    // The names give the place of the number among the factors, because leaf_node multiplies in
    // just that order.
    enum { Const, Var, CoefX, XCoef, Pair, CoefXY, XCoefY, XYCoef } shape;
    double coefficient;
    std::uint64_t id;
    // Chooses between an integer and a float Number when leaf_node rebuilds the coefficient, which
    // is held as a double in either case.
    bool integer;
    // Read only for the shapes with two variables; the others leave it at 0.
    std::uint64_t second = 0;
  };
  auto k = [](double v) { return Leaf{Leaf::Const, v, 0, false}; };
  auto ki = [](std::int64_t v) { return Leaf{Leaf::Const, static_cast<double>(v), 0, true}; };
  auto v = [](std::uint64_t id) { return Leaf{Leaf::Var, 0, id, false}; };
  auto cx = [](double coef, std::uint64_t id) { return Leaf{Leaf::CoefX, coef, id, false}; };
  auto ix = [](std::int64_t coef, std::uint64_t id) { return Leaf{Leaf::CoefX, static_cast<double>(coef), id, true}; };
  auto xc = [](std::uint64_t id, double coef) { return Leaf{Leaf::XCoef, coef, id, false}; };
  auto xy = [](std::uint64_t a, std::uint64_t b) { return Leaf{Leaf::Pair, 0, a, false, b}; };
  // A number and two variables, the number first, between or last.
  auto cxy = [](double coef, std::uint64_t a, std::uint64_t b) { return Leaf{Leaf::CoefXY, coef, a, false, b}; };
  auto ixy = [](std::int64_t coef, std::uint64_t a, std::uint64_t b) {
    return Leaf{Leaf::CoefXY, static_cast<double>(coef), a, true, b};
  };
  auto xcy = [](std::uint64_t a, double coef, std::uint64_t b) { return Leaf{Leaf::XCoefY, coef, a, false, b}; };
  auto xyc = [](std::uint64_t a, std::uint64_t b, double coef) { return Leaf{Leaf::XYCoef, coef, a, false, b}; };
  struct Row {
    const char* what;
    std::vector<Leaf> leaves;
  };
  // Most rows begin with the constant 0, as a sum accumulated from zero does; two others start
  // from 1.5 and from a variable. When x1 cancels in 1.5 * x1 + x2 + 4 * x3 - 1.5 * x1, the last
  // term x3 takes the freed place, so storage order is not simply order of arrival. In the
  // overflow rows each 1e308 is finite and only their sum is infinite, so the refusal depends on
  // adding them up.
  const Row rows[] = {
      {"distinct terms", {ki(0), cx(2, 1), xc(2, 0.5), ix(3, 3), v(4)}},
      {"a variable repeated sums its coefficients in order", {ki(0), cx(0.1, 1), cx(0.2, 1), xc(1, 0.3), v(2), v(1)}},
      {"a cancelled term gives its place to the last one", {ki(0), cx(1.5, 1), v(2), cx(4, 3), cx(-1.5, 1), cx(1.5, 1)}},
      {"every term cancelled, then more", {ki(0), v(1), ix(-1, 1), cx(2, 2), v(3)}},
      {"zero coefficients add nothing", {ki(0), ix(0, 1), v(2), cx(0.0, 3), xc(4, -0.0), v(4)}},
      {"coefficients around the zero threshold",
       {ki(0), cx(1e-17, 1), v(2), cx(2.220446049250313e-16, 1), xc(3, 2.2e-16), cx(5e-324, 4)}},
      {"an infinite coefficient first", {ki(0), cx(inf, 1), v(2)}},
      {"an infinite coefficient after terms", {ki(0), v(1), xc(2, -inf)}},
      {"a NaN coefficient first", {ki(0), xc(1, nan)}},
      {"a NaN coefficient after terms", {ki(0), v(1), cx(nan, 2)}},
      {"a sum that overflows", {ki(0), cx(1e308, 1), xc(1, 1e308)}},
      {"constants among the terms", {ki(0), v(1), ki(5), cx(2, 2), k(2.5), ki(-5), k(-2.5), v(3)}},
      {"a constant that is NaN", {ki(0), v(1), k(nan)}},
      {"a start other than zero", {k(1.5), v(1), v(2)}},
      {"a variable first", {v(1), cx(-1, 1), v(2)}},
      {"an integer coefficient beyond 2^53", {ki(0), ix(9007199254740993, 1), v(2)}},
      {"products of two variables in both orders", {ki(0), xy(1, 2), xy(2, 1), xy(3, 3), xy(1, 2)}},
      {"linear terms before a product move behind it", {ki(0), cx(2, 1), v(2), xy(1, 2), cx(0.5, 1), v(3)}},
      {"a linear term cancelled in a quadratic sum", {ki(0), v(1), xy(1, 2), ix(-1, 1), v(3), xy(2, 2), v(1)}},
      {"constants and refused coefficients in a quadratic sum",
       {ki(0), xy(1, 2), ki(3), cx(1e-17, 1), ix(0, 2), k(0.25), xy(2, 1), ki(-3)}},
      {"an infinite coefficient in a quadratic sum", {ki(0), xy(1, 2), cx(inf, 1)}},
      {"a quadratic sum that overflows", {ki(0), xy(1, 2), cx(1e308, 1), xc(1, 1e308)}},
      {"products of a number and two variables, the number anywhere",
       {ki(0), cxy(2, 1, 2), xcy(2, 0.5, 1), xyc(3, 3, -2.5), xy(2, 1), ixy(-4, 3, 3), v(1)}},
      {"a three-operand product after linear terms", {ki(0), v(1), cx(2, 2), xyc(2, 1, 3), v(1), cxy(-3, 1, 2)}},
      {"refused numbers in three-operand products",
       {ki(0), xy(1, 2), cxy(1e-17, 1, 2), ixy(0, 2, 2), xyc(1, 2, -0.0), xcy(1, 5e-324, 1), v(3)}},
      {"an integer number beyond 2^53 in a three-operand product", {ki(0), xy(1, 2), ixy(9007199254740993, 2, 3)}},
      {"a NaN number in a three-operand product", {ki(0), xy(1, 2), xcy(1, nan, 2)}},
      {"an infinite number in the first three-operand product", {ki(0), xyc(1, 2, -inf), v(3)}},
      {"a three-operand product that overflows", {ki(0), xy(1, 2), cxy(1e308, 2, 1), xyc(1, 2, 1e308)}},
  };
  auto leaf_node = [](const Leaf& l) {
    // ix(3, 3) holds 3.0 with the integer flag set and becomes the integer 3 again here, while
    // cx(2, 1) stays a float.
    const Number n = l.integer ? Number(static_cast<std::int64_t>(l.coefficient)) : Number(l.coefficient);
    // The nesting fixes where the number enters a three-factor product: XCoefY is (x * n) * y, so
    // the number is met before the second variable.
    switch (l.shape) {
      case Leaf::Const: return AF::constant(n);
      case Leaf::Var: return x(l.id);
      case Leaf::CoefX: return AF::mul(AF::constant(n), x(l.id));
      case Leaf::XCoef: return AF::mul(x(l.id), AF::constant(n));
      case Leaf::Pair: return AF::mul(x(l.id), x(l.second));
      case Leaf::CoefXY: return AF::mul(AF::mul(AF::constant(n), x(l.id)), x(l.second));
      case Leaf::XCoefY: return AF::mul(AF::mul(x(l.id), AF::constant(n)), x(l.second));
      case Leaf::XYCoef: return AF::mul(AF::mul(x(l.id), x(l.second)), AF::constant(n));
    }
    // Reached only if the shape matches none of the cases; the function still has to return a
    // value.
    return AF();
  };
  for (const Row& row : rows) {
    // Leaf 0 seeds both the growing sum and the operand list, so the loop starts at 1 and both see
    // the leaves in the same order.
    AF buffer = leaf_node(row.leaves[0]);
    std::vector<AF> operands{leaf_node(row.leaves[0])};
    for (std::size_t i = 1; i < row.leaves.size(); ++i) {
      buffer.add_in_place(leaf_node(row.leaves[i]));
      operands.push_back(leaf_node(row.leaves[i]));
    }
    // Without this check the test could compare one node with another and pass without touching
    // the flat buffer.
    ASSERT_NE(buffer.as_sum_buffer(), nullptr) << row.what;
    const AF node = AF::assoc(AssocOpKind::Add, std::move(operands));
    // The explicit node sets the expected text, even for rows that must fail, so the error kind
    // and message are compared as well.
    const std::string expected = exact_outcome(into_zelqa_function(node));
    EXPECT_EQ(exact_outcome(into_zelqa_function(buffer)), expected) << row.what;
    {
      // In force until the closing brace. The existing buffer is converted under it first, and
      // then the sum is built again from its leaves.
      GeneralPaths general;
      EXPECT_EQ(exact_outcome(into_zelqa_function(buffer)), expected) << row.what;
      AF built = leaf_node(row.leaves[0]);
      for (std::size_t i = 1; i < row.leaves.size(); ++i) built.add_in_place(leaf_node(row.leaves[i]));
      // Under the general paths add_in_place must not produce a flat buffer, which shows that the
      // switch also affects how a sum is built, not just how it is converted.
      EXPECT_EQ(built.as_sum_buffer(), nullptr) << row.what;
      EXPECT_EQ(exact_outcome(into_zelqa_function(built)), expected) << row.what;
    }
    // Inside another node, and once any other reader has turned it into
    // its node, it still converts the same.
    const AF scaled = AF::mul(c(3), AF(buffer));
    // Works on a copy, because node itself is still needed for the equality check below.
    const AF scaled_node = AF::mul(c(3), AF(node));
    EXPECT_EQ(exact_outcome(into_zelqa_function(scaled)), exact_outcome(into_zelqa_function(scaled_node)))
        << row.what;
    // The order matters: comparing reads the buffer as a node and turns it into one, as the next
    // check confirms. Checks that need the flat form have to come before this line.
    EXPECT_EQ(buffer, node) << row.what;
    EXPECT_EQ(buffer.as_sum_buffer(), nullptr) << row.what;
    EXPECT_EQ(exact_outcome(into_zelqa_function(buffer)), expected) << row.what;
  }
}

// Long sums take their runs of new variables in one go; a run that holds a
// variable already in the sum, or twice, falls back to adding term by term.
// Either way they convert as the general path does, to the last bit.
TEST(FunctionConversion, LongSumBuffersConvertAsTheGeneralPath) {
  // Also serves as an offset: the pair rows join x(i) with x(i + n), and since i stays below n,
  // the first and second variables come from separate id ranges.
  constexpr std::uint64_t n = 40000;
  struct Row {
    const char* what;
    std::function<AF(std::uint64_t)> element;  // element i of the sum, i >= 1
  };
  // Each element function departs from its regular pattern at chosen positions. In the second row
  // the last element, i = 39999, is -2 * x0, which cancels the 2 * x0 that starts the sum. In the
  // third, i = 30000 brings -1.5 * x77 against the 1.5 * x77 added at i = 77. In the fourth, x5
  // returns at i = 39000 and ends with coefficient 2.
  const Row rows[] = {
      {"distinct variables", [](std::uint64_t i) { return AF::mul(f(static_cast<double>(i) * 0.5), x(i)); }},
      {"the first variable again at the end",
       [](std::uint64_t i) { return i + 1 == n ? AF::mul(c(-2), x(0)) : AF::mul(x(i), f(0.25)); }},
      {"a variable twice in the run, cancelling",
       [](std::uint64_t i) { return i == 30000 ? AF::mul(f(-1.5), x(77)) : AF::mul(f(1.5), x(i)); }},
      {"a constant splits the run, a repeat after it",
       [](std::uint64_t i) { return i == 20000 ? c(3) : i == 39000 ? x(5) : x(i); }},
      {"a product of two variables late in the sum",
       [](std::uint64_t i) { return i == 25000 ? AF::mul(x(1), x(2)) : AF::mul(c(2), x(i)); }},
      {"distinct pairs", [](std::uint64_t i) { return AF::mul(x(i), x(i + n)); }},
      {"pairs with a number, one key twice, cancelling",
       [](std::uint64_t i) {
         // At i = 7 the sum received 1.5 * x7 * x40007, so this element brings that key to zero
         // long after it was added.
         return i == 30000 ? AF::mul(AF::mul(f(-1.5), x(7)), x(7 + n)) : AF::mul(AF::mul(f(1.5), x(i)), x(i + n));
       }},
      {"a pair again in the other order, and a linear term among the pairs",
       [](std::uint64_t i) {
         // At i = 100 the pair came in as 3 * x100 * x40100. Here it returns with its variables
         // swapped and no number, and must merge into the same key for a total of 4.
         return i == 35000 ? AF::mul(x(100 + n), x(100)) : i == 20000 ? x(3) : AF::mul(x(i), AF::mul(x(i + n), c(3)));
       }},
  };
  for (const Row& row : rows) {
    // Variable 0 starts the sum and the loop begins at 1, so x0 can only reappear where a row
    // brings it back on purpose.
    AF buffer = AF::mul(c(2), x(0));
    for (std::uint64_t i = 1; i < n; ++i) buffer.add_in_place(row.element(i));
    // Confirms that the sum is still flat after 39999 additions; otherwise the comparison below
    // would not exercise the long runs.
    ASSERT_NE(buffer.as_sum_buffer(), nullptr) << row.what;
    // Declared outside the block so that the text outlives the GeneralPaths object, whose end lets
    // the last conversion take the fast path.
    std::string general;
    {
      GeneralPaths paths;
      general = exact_outcome(into_zelqa_function(buffer));
    }
    // The same buffer is converted a second time, so the two texts can differ only through the
    // path taken.
    EXPECT_EQ(exact_outcome(into_zelqa_function(buffer)), general) << row.what;
  }
}

TEST(FunctionConversion, ConversionFailureAsCompileError) {
  auto r = into_zelqa_function(bin(BinaryNumericOp::Div, x(), c(0)));
  ASSERT_FALSE(r.ok());
  // Wrapping keeps the message unchanged and starts with an empty call stack.
  CompileError e = from_conversion_error(r.error());
  EXPECT_TRUE(e.call_stack.frames.empty());
  EXPECT_EQ(e.error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(e.error.message(), "Division by zero: `x1 / 0`");
  // The debug form stores just the dividend, "x1"; the `/ 0` in the message is supplied by the
  // error kind.
  EXPECT_EQ(ast::debug(e),
            "WithCallStack { error: ConversionError(DivideByZero { lhs: \"x1\" }), call_stack: CallStack([]) }");
  // impossible() takes the bare text: the message adds the "Internal error: " prefix and the final
  // period, while the debug form shows the text as given.
  EXPECT_EQ(CompilerError::impossible("lost").message(), "Internal error: lost.");
  EXPECT_EQ(ast::debug(CompilerError::impossible("lost")), "Impossible { message: \"lost\" }");
}

TEST(FunctionPower, SmallPowersMultiplyOut) {
  // Called directly, power 0 gives 1 even for a variable. The failure of x ** 0 in the table above
  // therefore comes from the conversion of the Pow node, not from here.
  EXPECT_EQ(function_power(var(), 0).value(), konst(1.0));
  EXPECT_EQ(function_power(var(), 1).value(), var());
  // Equality has to hold against the product of two squares, however the power is multiplied out.
  EXPECT_EQ(function_power(var(), 4).value(), times(times(var(), var()), times(var(), var())));
  EXPECT_EQ(function_power(konst(2.0), 10).value(), konst(1024.0));
  EXPECT_EQ(function_power(Function::zero(), 3).value(), Function::zero());
  // 10^400 is beyond the largest double, about 1.8e308, so multiplying out meets an infinite
  // coefficient and must return an error rather than a value.
  auto overflow = function_power(konst(10.0), 400);
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error().message(), coefficient_text("the coefficient is infinite"));
}

}  // namespace function_conversion_test
}  // namespace corvane::compiler
