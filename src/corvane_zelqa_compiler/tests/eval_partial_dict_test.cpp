// Dictionaries whose keys array lists keys outside their membership (the
// sum of two dictionaries when the right one lacks some keys of the left):
// printing, equality and hashing see only the entries they hold.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_partial_dict_test {

using namespace testing_values;
namespace bnd = typing::binary_numeric_dict;

EvalValue dict_of(std::vector<std::pair<std::int64_t, EvalValue>> entries) {
  std::vector<std::pair<model::DictKey, EvalValue>> pairs;
  for (auto& [k, v] : entries) pairs.emplace_back(model::DictKey::prim(model::PrimValue::integer(k)), std::move(v));
  return EvalValue::dict(DictValue::from_map(model::dict_map_from_entries(std::move(pairs))));
}

EvalValue constant_function(std::int64_t n) {
  return EvalValue::function(ArithmeticFunction::constant(ast::Number(n)));
}

// {1: 10, 2: 20, 3: 30} + {3: 3, 1: 1}: the keys array of the left, the
// entries 1 and 3.
EvalValue partial_sum() {
  const ast::LType scalar(ast::Type::make(ast::ty::Scalar{}));
  typing::BinaryNumericDict dict(
      bnd::TotalDictVsTotalDict{{scalar, scalar, typing::BinaryNumericDictBox(typing::BinaryNumericDict(bnd::Scalar{}))}});
  auto r = eval_binary_numeric(dict, ast::BinaryNumericOp::Add, dict_of({{1, I(10)}, {2, I(20)}, {3, I(30)}}),
                               dict_of({{3, I(3)}, {1, I(1)}}));
  if (!r.ok()) throw InternalError("the dictionary sum failed");
  return std::move(r).value();
}

TEST(EvalPartialDict, PrintsComparesAndHashesTheHeldEntries) {
  const EvalValue sum = partial_sum();
  const EvalValue held = dict_of({{1, constant_function(11)}, {3, constant_function(33)}});
  EXPECT_EQ(text(sum),
            "Dict({Subscript([Integer(1)]): Function(Constant(Integer(11))), "
            "Subscript([Integer(3)]): Function(Constant(Integer(33)))})");
  EXPECT_TRUE(value_eq(sum, held));
  EXPECT_TRUE(value_eq(held, sum));
  EXPECT_EQ(value_hash(sum), value_hash(held));

  const EvalValue other = dict_of({{1, constant_function(11)}, {2, constant_function(22)}});
  EXPECT_FALSE(value_eq(sum, other));
  const EvalValue shorter = dict_of({{1, constant_function(11)}});
  EXPECT_FALSE(value_eq(sum, shorter));
  EXPECT_FALSE(value_eq(shorter, sum));
}

}  // namespace eval_partial_dict_test
}  // namespace corvane::compiler
