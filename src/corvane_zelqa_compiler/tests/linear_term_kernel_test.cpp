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
#include "corvane_zelqa_compiler/values/direct_elements.h"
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
  // Of a product of two variables, with or without a number.
  std::uint64_t second = 0;
};

Expected number(double d) { return {Shape::Constant, true, std::bit_cast<std::uint64_t>(d), 0}; }
Expected scaled(Shape shape, std::int64_t c, std::uint64_t id) {
  return {shape, false, std::bit_cast<std::uint64_t>(c), id};
}
Expected scaled(Shape shape, double c, std::uint64_t id) { return {shape, true, std::bit_cast<std::uint64_t>(c), id}; }
Expected pair(std::uint64_t first, std::uint64_t second) { return {Shape::VariablePair, false, 0, first, second}; }
Expected scaled_pair(Shape shape, std::int64_t c, std::uint64_t first, std::uint64_t second) {
  return {shape, false, std::bit_cast<std::uint64_t>(c), first, second};
}
Expected scaled_pair(Shape shape, double c, std::uint64_t first, std::uint64_t second) {
  return {shape, true, std::bit_cast<std::uint64_t>(c), first, second};
}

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
  if (e->shape() == Shape::VariablePair || e->is_scaled_pair()) {
    EXPECT_EQ(e->second_id().value, row.expected->second) << row.name;
  }
  if (e->shape() == Shape::VariablePair) return;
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

// Products of two variables are the pair AssocOp(Mul, [x, y]) in the order
// they came; with a number, the three-operand node assoc_op flattens them
// into, the number where it ends up among the operands.
TEST(LinearTermKernel, ProductsOfTwoVariablesAreTheEntriesOfTheGeneralPath) {
  const auto times = [](LinearTermKernel& k, const TensorValue& array) {
    k.push_argument();
    k.push_element(array, 1);
    k.push_multiply();
  };
  const std::vector<Case> rows = {
      {"a variable squared", [](LinearTermKernel& k, const Arrays& a) { product(k, a.x, a.x); }, 0, pair(10, 10)},
      // x[i] * z[i, 1]: the first factor's id comes first.
      {"two arrays of variables",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.x, 1);
         k.push_argument();
         ASSERT_TRUE(k.push_value(I(1)));
         k.push_element(a.z, 2);
         k.push_multiply();
       },
       2, pair(12, 121)},
      {"(v * x) * x, the number first",
       [&](LinearTermKernel& k, const Arrays& a) {
         data_times_var(k, a);
         times(k, a.x);
       },
       0, scaled_pair(Shape::PairCoefficientFirst, 1.5, 10, 10)},
      {"(x * v) * x, the number between",
       [&](LinearTermKernel& k, const Arrays& a) {
         var_times_data(k, a);
         times(k, a.x);
       },
       2, scaled_pair(Shape::PairCoefficientMiddle, std::int64_t{3}, 12, 12)},
      {"(x * x) * w, the number last",
       [&](LinearTermKernel& k, const Arrays& a) {
         product(k, a.x, a.x);
         times(k, a.w);
       },
       1, scaled_pair(Shape::PairCoefficientLast, std::int64_t{7}, 11, 11)},
      {"w * (x * x), the number first",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.w, 1);
         product(k, a.x, a.x);
         k.push_multiply();
       },
       0, scaled_pair(Shape::PairCoefficientFirst, std::int64_t{2}, 10, 10)},
      {"x * (v * x), the number between",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.x, 1);
         data_times_var(k, a);
         k.push_multiply();
       },
       1, scaled_pair(Shape::PairCoefficientMiddle, -0.0, 11, 11)},
      {"x * (x * v), the number last",
       [](LinearTermKernel& k, const Arrays& a) {
         k.push_argument();
         k.push_element(a.x, 1);
         var_times_data(k, a);
         k.push_multiply();
       },
       0, scaled_pair(Shape::PairCoefficientLast, 1.5, 10, 10)},
  };
  for (const Case& row : rows) check(row);
}

TEST(LinearTermKernel, LeavesProductsOfOtherShapesToTheGeneralPath) {
  const auto times = [](LinearTermKernel& k, const TensorValue& array) {
    k.push_argument();
    k.push_element(array, 1);
    k.push_multiply();
  };
  const std::vector<Case> rows = {
      {"three variables",
       [&](LinearTermKernel& k, const Arrays& a) {
         product(k, a.x, a.x);
         times(k, a.x);
       },
       0, std::nullopt},
      // ((x * x) * 2) * 3 is a four-operand product.
      {"two numbers after a pair",
       [&](LinearTermKernel& k, const Arrays& a) {
         product(k, a.x, a.x);
         ASSERT_TRUE(k.push_value(I(2)));
         k.push_multiply();
         ASSERT_TRUE(k.push_value(I(3)));
         k.push_multiply();
       },
       0, std::nullopt},
      {"two compact products",
       [](LinearTermKernel& k, const Arrays& a) {
         data_times_var(k, a);
         data_times_var(k, a);
         k.push_multiply();
       },
       0, std::nullopt},
      {"a pair read past the end", [](LinearTermKernel& k, const Arrays& a) { product(k, a.x, a.x); }, 3, std::nullopt},
      {"a pair with an element that is not a variable",
       [](LinearTermKernel& k, const Arrays& a) { product(k, a.x, a.odd); }, 1, std::nullopt},
  };
  for (const Case& row : rows) check(row);
}

// A body that sums terms adds their operands to the sum in order, as the
// general path's node AssocOp(Add, ...) of the same operators splices them
// into the sum: the same node, whichever element comes first.
TEST(LinearTermKernel, SumsInTheBodyAddTheOperandsOfTheGeneralPath) {
  const auto read = [](LinearTermKernel& k, const TensorValue& array) {
    k.push_argument();
    k.push_element(array, 1);
  };
  const auto var = [](std::uint64_t id) { return AF::dec_var(DecisionVarId(id)); };
  const auto num = [](const EvalValue& v) { return AF::constant(*v.get_if<ValueKind::Constant>()); };
  const auto op = [](BinaryNumericOp o, AF a, AF b) { return ArithmeticFunction::binary_op(o, std::move(a), std::move(b)).value(); };
  const auto mul = [&](AF a, AF b) { return op(BinaryNumericOp::Mul, std::move(a), std::move(b)); };
  const auto add = [&](AF a, AF b) { return op(BinaryNumericOp::Add, std::move(a), std::move(b)); };
  struct Row {
    std::string name;
    std::function<void(LinearTermKernel&, const Arrays&)> build;
    // The general path's value at i = 0 and 1 (x = ids 10.., v = [1.5, -0.0, 3], w = [2, 7]).
    std::function<AF(std::uint64_t)> general;
  };
  const Arrays arrays;
  const std::vector<Row> rows = {
      {"x * x + v * x",
       [&](LinearTermKernel& k, const Arrays& a) {
         product(k, a.x, a.x);
         data_times_var(k, a);
         k.push_add();
       },
       [&](std::uint64_t i) {
         return add(mul(var(10 + i), var(10 + i)), mul(num(arrays.v.call_element(model::IndexView(&i, 1))), var(10 + i)));
       }},
      {"w + (x + x * x), a number before a sum",
       [&](LinearTermKernel& k, const Arrays& a) {
         read(k, a.w);
         read(k, a.x);
         product(k, a.x, a.x);
         k.push_add();
         k.push_add();
       },
       [&](std::uint64_t i) {
         return add(num(arrays.w.call_element(model::IndexView(&i, 1))),
                    add(var(10 + i), mul(var(10 + i), var(10 + i))));
       }},
      {"(x + w) + (x + v), two sums",
       [&](LinearTermKernel& k, const Arrays& a) {
         read(k, a.x);
         read(k, a.w);
         k.push_add();
         read(k, a.x);
         read(k, a.v);
         k.push_add();
         k.push_add();
       },
       [&](std::uint64_t i) {
         return add(add(var(10 + i), num(arrays.w.call_element(model::IndexView(&i, 1)))),
                    add(var(10 + i), num(arrays.v.call_element(model::IndexView(&i, 1)))));
       }},
  };
  for (const Row& row : rows) {
    LinearTermKernel k;
    row.build(k, arrays);
    ASSERT_TRUE(k.complete()) << row.name;
    EXPECT_FALSE(k.term(Number(std::int64_t{0})).has_value()) << row.name;
    AF acc = AF::constant(Number(std::int64_t{0}));
    AF expected = AF::constant(Number(std::int64_t{0}));
    for (std::int64_t i = 0; i < 2; ++i) {
      ASSERT_TRUE(k.add_to(Number(i), acc)) << row.name;
      expected.add_in_place(row.general(static_cast<std::uint64_t>(i)));
    }
    EXPECT_NE(acc.as_sum_buffer(), nullptr) << row.name;
    EXPECT_EQ(ast::debug(acc), ast::debug(expected)) << row.name;
    EXPECT_TRUE(acc == expected) << row.name;
  }
  // A sum times a number is no sum entry; the sum is left as it was.
  LinearTermKernel refused;
  read(refused, arrays.x);
  read(refused, arrays.x);
  refused.push_add();
  ASSERT_TRUE(refused.push_value(I(2)));
  refused.push_multiply();
  ASSERT_TRUE(refused.complete());
  AF acc = AF::constant(Number(std::int64_t{0}));
  EXPECT_FALSE(refused.add_to(Number(std::int64_t{0}), acc));
  EXPECT_EQ(ast::debug(acc), ast::debug(AF::constant(Number(std::int64_t{0}))));
}

// Two arrays of variables numbered in order: the pairs are taken in one go
// up to the shorter length, each the entry term() gives.
TEST(LinearTermKernel, DirectPairsRunToTheShorterArray) {
  const TensorValue x = variable_run_array(model::ArrayDims{4}, DecisionVarId(10));
  const TensorValue y = variable_run_array(model::ArrayDims{3}, DecisionVarId(50));
  LinearTermKernel k;
  product(k, x, y);
  ASSERT_TRUE(k.complete());
  std::vector<AF::SumEntry> out;
  EXPECT_EQ(k.append_product_terms(1, 10, out), 3u);
  ASSERT_EQ(out.size(), 2u);
  for (std::uint64_t i = 1; i < 3; ++i) {
    const AF::SumEntry& e = out[i - 1];
    EXPECT_EQ(e.shape(), Shape::VariablePair);
    EXPECT_EQ(e.id().value, 10 + i);
    EXPECT_EQ(e.second_id().value, 50 + i);
    const std::optional<AF::SumEntry> one = k.term(Number(static_cast<std::int64_t>(i)));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->id().value, e.id().value);
    EXPECT_EQ(one->second_id().value, e.second_id().value);
  }
  EXPECT_FALSE(k.term(Number(std::int64_t{3})).has_value());
}

TEST(LinearTermKernel, LeavesToTheGeneralPathWhatItCannotTakeExactly) {
  const std::vector<Case> rows = {
      // Out of range, and a negative index (what a range past 2^63 wraps to).
      {"index past the end", data_times_var, 3, std::nullopt},
      {"negative index", data_times_var, -1, std::nullopt},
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
