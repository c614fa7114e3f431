// The linear term kernel on one element: the entries it makes (shape,
// number kind and bits, variable, operand order) and every element it must
// leave to the general path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace linear_term_kernel_test {

using AF = ArithmeticFunction;
using Shape = AF::SumEntry::Shape;
using namespace testing_values;

EvalValue X(std::uint64_t id) { return EvalValue::function(AF::dec_var(DecisionVarId(id))); }

// v = [1.5, -0.0, 3], w = [2, 7] (integers), x = ids 10.., z[i, j] = id 100 + 10 i + j.
struct Arrays {
  TensorValue v = TensorValue::from_vec({F(1.5), F(-0.0), I(3)});
  TensorValue w = TensorValue::from_vec({I(2), I(7)});
  TensorValue x = TensorValue::from_vec({X(10), X(11), X(12)});
  TensorValue z = TensorValue::from_fn(model::ArrayDims{3, 2}, [](model::IndexView i) {
    return X(100 + 10 * i[0] + i[1]);
  });
  // Elements the kernel cannot take: a constant function, a string, a sum.
  TensorValue odd = TensorValue::from_vec({EvalValue::function(AF::constant(Number(std::int64_t{4}))), S("s"),
                                           EvalValue::function(AF::add(AF::dec_var(DecisionVarId(1)),
                                                                       AF::dec_var(DecisionVarId(2))))});
};

struct Expected {
  Shape shape;
  bool is_float;
  std::uint64_t bits;
  std::uint64_t id;
};

Expected number(double d) { return {Shape::Constant, true, std::bit_cast<std::uint64_t>(d), 0}; }
Expected scaled(Shape shape, std::int64_t c, std::uint64_t id) {
  return {shape, false, std::bit_cast<std::uint64_t>(c), id};
}
Expected scaled(Shape shape, double c, std::uint64_t id) { return {shape, true, std::bit_cast<std::uint64_t>(c), id}; }

struct Case {
  std::string name;
  std::function<void(LinearTermKernel&, const Arrays&)> build;
  std::int64_t argument;
  std::optional<Expected> expected;
};

void check(const Case& row) {
  Arrays a;
  LinearTermKernel k;
  row.build(k, a);
  ASSERT_TRUE(k.complete()) << row.name;
  const std::optional<AF::SumEntry> e = k.term(Number(row.argument));
  ASSERT_EQ(e.has_value(), row.expected.has_value()) << row.name;
  if (!e) return;
  EXPECT_EQ(e->shape(), row.expected->shape) << row.name;
  EXPECT_EQ(e->id().value, row.expected->id) << row.name;
  const Number n = e->number();
  EXPECT_EQ(!n.is_integer(), row.expected->is_float) << row.name;
  const std::uint64_t bits = n.is_integer() ? std::bit_cast<std::uint64_t>(std::get<std::int64_t>(n.value()))
                                            : std::bit_cast<std::uint64_t>(std::get<double>(n.value()));
  EXPECT_EQ(bits, row.expected->bits) << row.name;
}

// first[i] * second[i].
void product(LinearTermKernel& k, const TensorValue& first, const TensorValue& second) {
  k.push_argument();
  k.push_element(first, 1);
  k.push_argument();
  k.push_element(second, 1);
  k.push_multiply();
}
void data_times_var(LinearTermKernel& k, const Arrays& a) { product(k, a.v, a.x); }
void var_times_data(LinearTermKernel& k, const Arrays& a) { product(k, a.x, a.v); }

TEST(LinearTermKernel, EntriesAreTheLeavesOfTheGeneralPath) {
  const std::vector<Case> rows = {
      {"float data first", data_times_var, 0, scaled(Shape::CoefficientFirst, 1.5, 10)},
      // The sign of zero survives, and an integer element stays an integer.
      {"negative zero", data_times_var, 1, scaled(Shape::CoefficientFirst, -0.0, 11)},
      {"integer element", data_times_var, 2, scaled(Shape::CoefficientFirst, std::int64_t{3}, 12)},
      {"variable first", var_times_data, 0, scaled(Shape::VariableFirst, 1.5, 10)},
      {"variable alone",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.x, 1);
       },
       2, Expected{Shape::Variable, false, 0, 12}},
      // (w[i] * 2.5) * x[i]: the numbers fold first, as Number arithmetic.
      {"folded coefficient",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.w, 1);
         ASSERT_TRUE(k.push_value(F(2.5)));
         k.push_multiply();
         k.push_argument();
         k.push_element(a.x, 1);
         k.push_multiply();
       },
       1, scaled(Shape::CoefficientFirst, 17.5, 11)},
      // i * z[i, 1]: the index as the coefficient and as the first of two subscripts.
      {"two axes, one fixed",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_argument();
         ASSERT_TRUE(k.push_value(I(1)));
         k.push_element(a.z, 2);
         k.push_multiply();
       },
       2, scaled(Shape::CoefficientFirst, std::int64_t{2}, 121)},
      {"data alone",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.v, 1);
       },
       0, number(1.5)},
  };
  for (const Case& row : rows) check(row);
}

TEST(LinearTermKernel, LeavesToTheGeneralPathWhatItCannotTakeExactly) {
  const std::vector<Case> rows = {
      // Out of range, and a negative index (what a range past 2^63 wraps to).
      {"index past the end", data_times_var, 3, std::nullopt},
      {"negative index", data_times_var, -1, std::nullopt},
      {"two variables", [](LinearTermKernel& k, const Arrays& a) { product(k, a.x, a.x); }, 0, std::nullopt},
      // (v[i] * x[i]) * 2 is a three-operand product, not a leaf.
      {"product of a compact product",
       [](LinearTermKernel& k, const Arrays& a) {
         data_times_var(k, a);
         ASSERT_TRUE(k.push_value(I(2)));
         k.push_multiply();
       },
       0, std::nullopt},
      // A float subscript converts in the general path (or fails there with its text).
      {"float subscript",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.v, 1);
         k.push_element(a.x, 1);
       },
       0, std::nullopt},
  };
  for (const Case& row : rows) check(row);
  // Elements that are neither numbers nor variables, at each position.
  for (std::int64_t i = 0; i < 3; ++i) {
    check({"odd element " + std::to_string(i),
           [](LinearTermKernel& k, const Arrays& a) {
             k.push_argument();
             k.push_element(a.odd, 1);
           },
           i, std::nullopt});
  }
}

TEST(LinearTermKernel, RefusesStepsThatAreNotOneTerm) {
  Arrays a;
  // Values that are neither numbers nor variables are refused when pushed.
  LinearTermKernel refused;
  EXPECT_FALSE(refused.push_value(S("s")));
  EXPECT_FALSE(refused.push_value(EvalValue::function(AF::constant(Number(std::int64_t{1})))));
  // Fewer subscripts than axes, a product without two operands, two operands left.
  LinearTermKernel partial;
  partial.push_argument();
  partial.push_element(a.z, 1);
  EXPECT_FALSE(partial.complete());
  LinearTermKernel starved;
  starved.push_argument();
  starved.push_multiply();
  EXPECT_FALSE(starved.complete());
  LinearTermKernel two;
  two.push_argument();
  two.push_argument();
  EXPECT_FALSE(two.complete());
}

}  // namespace linear_term_kernel_test
}  // namespace corvane::compiler
