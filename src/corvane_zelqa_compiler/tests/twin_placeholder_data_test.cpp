// Placeholder data read as values: labels keep their integer or text kind,
// and an index outside the stored array is an internal error, never a read
// out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_model/numeric_storage.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "corvane_zelqa_compiler/values/placeholder_data.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace twin_placeholder_data_test {

using namespace testing_values;
using model::ElementValue;
using model::PlaceholderValue;
using model::PrimValue;
using EV = ElementValue;
using Path = std::vector<std::uint64_t>;

// Compares printed forms, not values: value equality counts 1 and 1.0 as one number, while the
// text spells out Integer, Float or String. The rows with integer 3 and string "3" show the label
// case, and the tuple rows show that kinds also survive nesting, down to an empty inner tuple.
TEST(TwinPlaceholderData, LabelsKeepTheirKind) {
  struct Row {
    EV stored;
    std::string expected;
  };
  const Row rows[] = {
      {EV::label(PrimValue::integer(3)), "Constant(Integer(3))"},
      {EV::label(PrimValue::string("3")), "String(\"3\")"},
      {EV::tuple({EV::tuple({EV::label(PrimValue::integer(1))}), EV::tuple({})}),
       "Tuple(Tuple([Tuple(Tuple([Constant(Integer(1))])), Tuple(Tuple([]))]))"},
      {EV::tuple({EV::scalar(ast::Number(2.5)), EV::label(PrimValue::string("red"))}),
       "Tuple(Tuple([Constant(Float(2.5)), String(\"red\")]))"},
  };
  for (const Row& r : rows) EXPECT_EQ(text(data_value_to_eval_value(PlaceholderValue::scalar(r.stored))), r.expected);
}

TEST(TwinPlaceholderData, AnIndexOutsideTheStoredArrayIsAnInternalError) {
  auto numbers = model::NumericStorage::integers(model::ArrayDims{2, 2}, {1, 2, 3, 4});
  ASSERT_TRUE(numbers.ok());
  const EvalValue n = data_value_to_eval_value(PlaceholderValue::numeric_array(numbers.value()));
  const TensorValue& nt = n.as<ValueKind::Tensor>();
  // Bounds hold for each axis separately, not for a flat offset. In a 2 by 2 array, {0, 2} would
  // flatten to 0*2+2 = 2, a stored element, yet it must throw just as {2, 0} does. A path with too
  // few indices throws as well.
  EXPECT_THROW(nt.call_element(Path{2, 0}), InternalError);
  EXPECT_THROW(nt.call_element(Path{0, 2}), InternalError);
  EXPECT_THROW(nt.call_element(Path{0}), InternalError);
  EXPECT_EQ(text(nt.call_element(Path{1, 1})), "Constant(Integer(4))");

  // Arrays of labels get the same checks as numeric ones: {2} is one past the end of two elements
  // and {0, 0} has one index too many. The last read shows that the integer label stays an integer
  // beside a string label.
  auto elements = model::make_shared_value(
      ast::NdArray<EV>::from_shape_vec({2}, {EV::label(PrimValue::string("a")), EV::label(PrimValue::integer(7))})
          .value());
  const EvalValue e = data_value_to_eval_value(PlaceholderValue::element_array(elements));
  const TensorValue& et = e.as<ValueKind::Tensor>();
  EXPECT_THROW(et.call_element(Path{2}), InternalError);
  EXPECT_THROW(et.call_element(Path{0, 0}), InternalError);
  EXPECT_EQ(text(et.call_element(Path{1})), "Constant(Integer(7))");
}

}  // namespace twin_placeholder_data_test
}  // namespace corvane::compiler
