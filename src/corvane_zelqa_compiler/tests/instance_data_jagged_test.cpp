// Jagged-array instance data: nested lists of any lengths at exactly the
// declared number of levels, object arrays checked as a whole, and the
// texts of their failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/jagged_array.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/tests/instance_data_test_util.h"

namespace corvane::compiler {
namespace instance_data_jagged_test {

using namespace testing_data;
using model::PlaceholderValue;

const CategoryLabelTable kNoLabels;

std::string show(const ConversionResult<PlaceholderValue>& r) {
  if (!r.ok()) return r.error().message();
  if (r.value().kind() != PlaceholderValue::Kind::JaggedArray) return "not jagged";
  return ast::debug(std::get<2>(r.value().v)->value);
}

std::string run(ExpectedShape shape, Data d) {
  return show(convert_placeholder_value(jagged_spec(float_type(), std::move(shape)), kNoLabels,
                                        DataSource::make(std::move(d))));
}

TEST(InstanceDataJagged, NestedLists) {
  struct Case {
    ExpectedShape shape;
    Data data;
    std::string want;
  };
  const std::vector<Case> cases = {
      {free_axes(2), L({L({I(1), I(2), I(3)}), L({I(4)})}),
       "JaggedArray { data: [[Scalar(Integer(1)), Scalar(Integer(2)), Scalar(Integer(3))], [Scalar(Integer(4))]], "
       "dim: 2 }"},
      {free_axes(2), L({L({I(1)}), I(2)}), could_not("Python object of type <class 'int'>", "vector")},
      // List lengths are not checked on this path.
      {{3, std::nullopt}, L({L({I(1)}), L({I(2)})}),
       "JaggedArray { data: [[Scalar(Integer(1))], [Scalar(Integer(2))]], dim: 2 }"},
      // Empty lists never decide the number of levels: it is the declared one.
      {free_axes(2), L({}), "JaggedArray { data: [], dim: 2 }"},
      {free_axes(3), L({L({}), L({L({I(1)})})}), "JaggedArray { data: [[], [[Scalar(Integer(1))]]], dim: 3 }"},
      {free_axes(1), L({}), "JaggedArray { data: [], dim: 1 }"},
      {free_axes(0), F(2.5), "JaggedArray { data: Scalar(Float(2.5)), dim: 0 }"},
      // An item at the last level is an element, never a list.
      {free_axes(1), L({L({I(1)})}), could_not("Python object of type <class 'list'>", "scalar")},
      {free_axes(2), S("ab"), could_not("Python object of type <class 'str'>", "vector")},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.shape, c.data), c.want) << expected_shape_text(c.shape);
}

TEST(InstanceDataJagged, ObjectArrays) {
  const Data grid = Obj({2, 3}, {I(1), I(2), I(3), I(4), I(5), I(6)});
  EXPECT_EQ(run({std::nullopt, 3}, grid),
            "JaggedArray { data: [[Scalar(Integer(1)), Scalar(Integer(2)), Scalar(Integer(3))], [Scalar(Integer(4)), "
            "Scalar(Integer(5)), Scalar(Integer(6))]], dim: 2 }");
  EXPECT_EQ(run(free_axes(3), grid), could_not("tensor of dimension 2", "jagged array of dimension 3"));
  EXPECT_EQ(run({std::nullopt, 4}, grid), could_not("tensor of shape [2, 3]", "jagged array of shape [None, Some(4)]"));
  // An object array as an item of a list is checked against the levels left.
  EXPECT_EQ(run(free_axes(2), L({Obj({2}, {I(1), I(2)}), L({I(3)})})),
            "JaggedArray { data: [[Scalar(Integer(1)), Scalar(Integer(2))], [Scalar(Integer(3))]], dim: 2 }");
  EXPECT_EQ(run(free_axes(2), L({grid})), could_not("tensor of dimension 2", "jagged array of dimension 1"));
  EXPECT_EQ(run(free_axes(2), Obj({2, 2}, {I(1), I(2), S("x"), I(4)})),
            could_not("Python object of type <class 'str'>", "scalar"));
}

TEST(InstanceDataJagged, LevelLimit) {
  // 1,000 levels are accepted, one more refused.
  Data deep = I(1);
  for (int i = 0; i < 1000; ++i) deep = L({std::move(deep)});
  EXPECT_NE(run(free_axes(1000), deep).find("dim: 1000 }"), std::string::npos);
  Data deeper = L({deep});
  EXPECT_EQ(run(free_axes(1001), deeper),
            could_not("jagged array of 1001 levels", "jagged array of at most 1000 levels"));
}

}  // namespace instance_data_jagged_test
}  // namespace corvane::compiler
