// Dense-array and scalar instance data: object arrays, nested lists, the
// compact reading of arrays of numbers (which must agree with reading them
// as lists, values and errors alike), and the texts of every failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/delayed_array.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/tests/instance_data_test_util.h"

namespace corvane::compiler {
namespace instance_data_arrays_test {

using namespace testing_data;
using ast::ScalarKind;
using model::PlaceholderValue;

// Converts in-memory data with convert_placeholder_value and compares the outcome as text. run
// wraps the data in a source and show turns the result into either a shape with its elements or
// the error message, so successes and failures share the same tables. The compact reading of
// number arrays is checked by running the same data with the bridge flag on and off, and once by
// looking at the stored form. ChainSource stands in for the usual source where the nesting is too
// deep to build as data. No array here has a label element type, so the label table stays empty.
const CategoryLabelTable kNoLabels;

// The shape and the elements' debug forms of an array value, or the
// failure's message.
std::string show(const ConversionResult<PlaceholderValue>& r) {
  // The error is returned first because the value may be read only from a successful result.
  if (!r.ok()) return r.error().message();
  const PlaceholderValue& v = r.value();
  // The variant index has to match the kind, 0 for a scalar and 1 for an array, so kind() is
  // tested before each std::get; a mismatch would throw.
  if (v.kind() == PlaceholderValue::Kind::Scalar) return "scalar " + ast::debug(std::get<0>(v.v));
  if (v.kind() != PlaceholderValue::Kind::Array) return "not an array";
  auto view = model::array_view(std::get<1>(v.v));
  std::string out = actual_shape_text(view.shape()) + " [";
  bool first = true;
  // The cursor runs through the last axis fastest, so [2, 3] is listed row by row. An axis of
  // length 0 gives no index at all and the text ends in "[]".
  for (model::IndexCursor c(view.shape()); !c.done(); c.advance()) {
    if (!first) out += ", ";
    first = false;
    // The index comes from the view's own shape, so it lies inside the array and the result of get
    // can be dereferenced directly.
    out += ast::debug(*view.get(c.index()));
  }
  return out + "]";
}

// With bridge set, arrays of numbers can be read compactly; without it the same data is read as
// nested lists.
std::string run(const PlaceholderValueSpec& spec, Data d, bool bridge = true) {
  return show(convert_placeholder_value(spec, kNoLabels, DataSource::make(std::move(d), bridge)));
}

// Expected when rows differ in length, as with [1, 2] beside [3].
const std::string kIncompatible =
    "Invalid array shape while constructing an array: incompatible shapes.\n\nPossible fix: ensure the data matches "
    "the declared shape.";
// Expected when an empty list leaves the length of an inner axis unknown: with two free axes, no
// row exists to take the second length from.
const std::string kUnsupported =
    "Invalid array shape while constructing an array: unsupported operation.\n\nPossible fix: ensure the data "
    "matches the declared shape.";

TEST(InstanceDataArrays, NestedLists) {
  struct Case {
    ExpectedShape shape;
    Data data;
    std::string want;
  };
  // A length error names the axes still open at the level where it arises. Three items in a row
  // under [None, Some(2)] are reported against [Some(2)], but two rows where three are declared
  // are reported against the whole shape.
  const std::vector<Case> cases = {
      {{2, std::nullopt}, L({L({I(1), I(2), I(3)}), L({I(4), I(5), I(6)})}),
       "[2, 3] [Scalar(Integer(1)), Scalar(Integer(2)), Scalar(Integer(3)), Scalar(Integer(4)), "
       "Scalar(Integer(5)), Scalar(Integer(6))]"},
      {free_axes(2), L({L({I(1), I(2)}), L({I(3)})}), kIncompatible},
      {free_axes(1), L({}), "[0] []"},
      {free_axes(2), L({}), kUnsupported},
      {free_axes(2), L({L({}), L({})}), "[2, 0] []"},
      // An empty list takes the declared lengths of the axes further in.
      {{0, 3}, L({}), "[0, 3] []"},
      {{std::nullopt, 0, 2}, L({L({}), L({})}), "[2, 0, 2] []"},
      {{0, std::nullopt}, L({}), kUnsupported},
      {{1, 3}, L({}), could_not("list of length 0", "array of shape [Some(1), Some(3)]")},
      {{3, std::nullopt}, L({L({I(1), I(2)}), L({I(3), I(4)})}),
       could_not("list of length 2", "array of shape [Some(3), None]")},
      {{3, 2}, L({L({I(1), I(2)}), L({I(3), I(4)})}),
       could_not("list of length 2", "array of shape [Some(3), Some(2)]")},
      {{std::nullopt, 2}, L({L({I(1), I(2)}), L({I(3), I(4), I(5)})}),
       could_not("list of length 3", "array of shape [Some(2)]")},
      {free_axes(1), S("ab"), could_not("Python object of type <class 'str'>", "vector")},
      {free_axes(2), L({S("ab")}), could_not("Python object of type <class 'str'>", "vector")},
      {free_axes(1), F(1.5), could_not("Python object of type <class 'float'>", "vector")},
      // An element failure of a later row comes before the rows' shape
      // difference; the given length comes before any element.
      {free_axes(2), L({L({I(1), I(2)}), L({S("x")})}),
       could_not("Python object of type <class 'str'>", "scalar")},
      {{1}, L({S("x"), S("y")}), could_not("list of length 2", "array of shape [Some(1)]")},
      // No axes: exactly the scalar conversion.
      {{}, F(2.5), "scalar Scalar(Float(2.5))"},
      {{}, L({F(2.5)}), could_not("Python object of type <class 'list'>", "scalar")},
  };
  // The element type is float throughout, yet integers come out as Integer, since a float element
  // keeps the number in the form it was given.
  for (const Case& c : cases) EXPECT_EQ(run(array_spec(float_type(), c.shape), c.data), c.want) << expected_shape_text(c.shape);
}

TEST(InstanceDataArrays, ObjectArrays) {
  struct Case {
    ExpectedShape shape;
    Data data;
    std::string want;
  };
  // An object array brings its own shape along with a flat list of elements, so a mismatch is
  // reported with both full shapes. The number of axes must match exactly: three axes do not fit
  // two, and an array without axes does not fit one.
  const std::vector<Case> cases = {
      {free_axes(2), Obj({2, 2, 2}, std::vector<Data>(8, I(0))),
       could_not("array of shape [2, 2, 2]", "array of shape [None, None]")},
      {free_axes(1), Obj({}, {I(4)}), could_not("array of shape []", "array of shape [None]")},
      {{2, std::nullopt}, Obj({2, 1}, {I(1), I(2)}), "[2, 1] [Scalar(Integer(1)), Scalar(Integer(2))]"},
      {{3, std::nullopt}, Obj({2, 1}, {I(1), I(2)}), could_not("array of shape [2, 1]", "array of shape [Some(3), None]")},
      {free_axes(1), Obj({2}, {I(1), S("x")}), could_not("Python object of type <class 'str'>", "scalar")},
      // An object array as a row of a list.
      {free_axes(2), L({Obj({2}, {I(1), I(2)}), L({I(3), I(4)})}),
       "[2, 2] [Scalar(Integer(1)), Scalar(Integer(2)), Scalar(Integer(3)), Scalar(Integer(4))]"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(array_spec(float_type(), c.shape), c.data), c.want) << expected_shape_text(c.shape);
}

// Arrays of numbers read compactly give what reading them as nested lists
// gives: equal values, equal errors, in the same order of checks.
TEST(InstanceDataArrays, CompactNumbersAgreeWithLists) {
  // There is no expected text, because the list reading of the same data serves as the
  // expectation.
  struct Case {
    model::ResolvedDtype element;
    ExpectedShape shape;
    Data data;
  };
  // The rows of fives under Binary break two rules at once, a row length of 3 instead of 2 and
  // values that are not binary, so both readings must also agree on which error comes first.
  // Shapes with a zero are included because a list without rows cannot show how long its rows
  // would be.
  const std::vector<Case> cases = {
      {float_type(), free_axes(1), NumF({3}, {1.5, 0.0, -2.0})},
      {float_type(), free_axes(2), NumF({2, 3}, {1, 2, 3, 4, 5, 6})},
      {kind(ScalarKind::Integer), free_axes(2), NumI({2, 2}, {1, -2, 3, 4})},
      {kind(ScalarKind::Integer), free_axes(1), NumF({2}, {1.0, 2.0})},
      {kind(ScalarKind::Integer), free_axes(1), NumF({2}, {1.0, 2.5})},
      {kind(ScalarKind::Binary), free_axes(1), NumI({3}, {0, 2, 1})},
      {kind(ScalarKind::Binary), free_axes(1), NumF({2}, {1.0, 2.0})},
      {kind(ScalarKind::Natural), free_axes(1), NumI({2}, {1, -1})},
      {range_type(3), free_axes(1), NumI({3}, {0, 1, 3})},
      {float_type(), {3}, NumF({2}, {1, 2})},
      {float_type(), {std::nullopt, 3}, NumF({2, 2}, {1, 2, 3, 4})},
      {float_type(), {3, 4}, NumF({2, 2}, {1, 2, 3, 4})},
      {float_type(), free_axes(2), NumF({0, 3}, {})},
      {float_type(), {1, std::nullopt}, NumF({0, 3}, {})},
      {float_type(), free_axes(2), NumF({2, 0}, {})},
      {float_type(), free_axes(3), NumF({2, 0, 3}, {})},
      {kind(ScalarKind::Binary), {std::nullopt, 2}, NumI({2, 3}, {5, 5, 5, 5, 5, 5})},
      // Another number of axes than declared: read as lists either way.
      {float_type(), free_axes(1), NumF({2, 2}, {1, 2, 3, 4})},
      {float_type(), free_axes(2), L({NumF({2}, {1, 2}), NumF({2}, {3, 4})})},
      {float_type(), free_axes(2), L({NumF({2}, {1, 2}), NumF({3}, {3, 4, 5})})},
  };
  for (const Case& c : cases) {
    const auto spec = array_spec(c.element, c.shape);
    // The list reading is printed on failure, which tells which of the two outcomes was the
    // reference.
    EXPECT_EQ(run(spec, c.data, true), run(spec, c.data, false)) << expected_shape_text(c.shape) << " "
                                                                  << run(spec, c.data, false);
  }
  // Agreement alone would also hold if both readings were wrong in the same way, so one message is
  // pinned in full; the 2 in the middle is the first value refused.
  EXPECT_EQ(run(array_spec(kind(ScalarKind::Binary), free_axes(1)), NumI({3}, {0, 2, 1})),
            could_not("unsigned integer 2", "binary value"));
}

// The compact reading keeps the numbers compact: Float data is stored as
// given, integral data for integer kinds as integers.
TEST(InstanceDataArrays, CompactNumbersStayCompact) {
  auto r = convert_placeholder_value(array_spec(float_type(), free_axes(2)), kNoLabels,
                                     DataSource::make(NumF({2, 2}, {1, 2, 3, 4})));
  // Stops the test here on failure, as the lines below take the value out of the result.
  ASSERT_TRUE(r.ok());
  const auto& a = std::get<1>(r.value().v);
  // Fails the test cleanly if the numbers were unpacked into single elements; the std::get below
  // would throw instead.
  ASSERT_TRUE(std::holds_alternative<model::NumericStorage>(a.data));
  EXPECT_EQ(std::get<model::NumericStorage>(a.data).kind(), model::NumericStorage::Kind::Float);

  // The data is floating point but holds whole numbers, so for a natural element 1.0 and 2.0 must
  // end up in integer storage.
  auto n = convert_placeholder_value(array_spec(kind(ScalarKind::Natural), free_axes(1)), kNoLabels,
                                     DataSource::make(NumF({2}, {1, 2})));
  ASSERT_TRUE(n.ok());
  const auto& s = std::get<model::NumericStorage>(std::get<1>(n.value().v).data);
  EXPECT_EQ(s.kind(), model::NumericStorage::Kind::Integer);
  EXPECT_EQ(show(n), "[2] [Scalar(Integer(1)), Scalar(Integer(2))]");
}

// A list nested as many levels as declared axes, far more than a recursive
// walk could afford, converts on the walk's own stack.
class ChainSource final : public InstanceDataSource {
 public:
  // Two levels stand for [[7]]: a list holding a list holding the number.
  explicit ChainSource(std::size_t levels) : levels_(levels) {}
  SourceResult<ast::Number> number() override {
    // Only the innermost source answers as a number; one further out reports itself as a list.
    if (levels_ == 0) return ast::Number(std::int64_t{7});
    return err(typing::ConversionError::could_not_convert("list", "scalar"));
  }
  SourceResult<model::PrimValue> label() override {
    return err(typing::ConversionError::could_not_convert("list", "category label value"));
  }
  SourceResult<std::vector<SourcePtr>> list() override {
    // The number at the bottom refuses to be a list. A chain shorter than the declared axes runs
    // into this error.
    if (levels_ == 0) return err(typing::ConversionError::could_not_convert("number", "vector"));
    std::vector<SourcePtr> out;
    // The next level is made only when asked for and handed to the caller, so no source owns a
    // long chain whose destruction would itself recurse.
    out.push_back(std::make_unique<ChainSource>(levels_ - 1));
    return out;
  }
  SourceResult<std::vector<SourceDictEntry>> dict() override {
    return err(typing::ConversionError::could_not_convert("list", "dict"));
  }
  // Reports that the data is not an object array, which leaves list() as the way down.
  std::optional<SourceArray> object_array() override { return std::nullopt; }

 private:
  // Lists still to open before the number; 0 marks the number itself.
  std::size_t levels_;
};

TEST(InstanceDataArrays, DeepNestingUsesNoRecursion) {
  // A walk with one call frame per axis would need 100000 nested frames here.
  constexpr std::size_t kAxes = 100000;
  auto r = convert_placeholder_value(array_spec(float_type(), free_axes(kAxes)), kNoLabels,
                                     std::make_unique<ChainSource>(kAxes));
  ASSERT_TRUE(r.ok()) << r.error().message();
  auto view = model::array_view(std::get<1>(r.value().v));
  ASSERT_EQ(view.shape().size(), kAxes);
  // Each list has one item, so each axis has length 1 and the index of all zeros is the only one.
  EXPECT_EQ(ast::debug(*view.get(model::ArrayIndex(kAxes, 0))), "Scalar(Integer(7))");

  // One list too few: after 99999 lists the walk meets the number 7 while one axis is still open,
  // and asks it for a list.
  auto short_data = convert_placeholder_value(array_spec(float_type(), free_axes(kAxes)), kNoLabels,
                                              std::make_unique<ChainSource>(kAxes - 1));
  ASSERT_FALSE(short_data.ok());
  EXPECT_EQ(short_data.error().message(), could_not("number", "vector"));
}

TEST(InstanceDataArrays, ConvertingTwiceGivesEqualValues) {
  const auto spec = array_spec(float_type(), free_axes(2));
  const Data d = L({L({I(1), F(2.5)}), L({I(3), I(4)})});
  // run takes its data by value, so both calls start from the same unchanged d.
  EXPECT_EQ(run(spec, d), run(spec, d));
  // Equal results could still be equally wrong, so the text is pinned too; it also shows that
  // Integer and Float elements can sit in one array.
  EXPECT_EQ(run(spec, d), "[2, 2] [Scalar(Integer(1)), Scalar(Float(2.5)), Scalar(Integer(3)), Scalar(Integer(4))]");
}

}  // namespace instance_data_arrays_test
}  // namespace corvane::compiler
