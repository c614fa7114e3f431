// Element conversion of instance data: the checks of every element type,
// tuples, and the refusal of naturals too large for the stored integer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_zelqa_compiler/construction/converted_value_source.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/tests/instance_data_test_util.h"

namespace corvane::compiler {
namespace instance_data_elements_test {

using namespace testing_data;
using ast::ScalarKind;
using model::ElementValue;
using model::PrimValue;

// Converts single elements with convert_element_value and compares the debug form or the error
// message with a fixed text. The tests go from plain numbers through category labels to tuples,
// which combine both, and then to tuples nested thousands of levels deep. The last test calls the
// number rules directly, without a data source.
std::string convert(const model::ResolvedDtype& type, Data d) {
  DataSource source(std::move(d), true);
  auto r = convert_element_value(type, source);
  if (!r.ok()) return r.error().message();
  return ast::debug(r.value());
}

TEST(InstanceDataElements, ScalarKindsAndRanges) {
  // 2^63 is exact as a double and one more than the largest signed 64-bit integer, so it is the
  // smallest power of two that must be refused.
  const double two63 = std::ldexp(1.0, 63);
  // Takes the text from the integer conversion itself, so the table checks that naturals and
  // ranges report the same error; the text is pinned after the loop.
  const std::string big_float = number_as_integer(ast::Number(two63)).error().message();
  struct Case {
    model::ResolvedDtype type;
    Data data;
    std::string want;
  };
  // Whole floats count as integers, so 1.0 is a valid binary value while 0.5 already fails as an
  // integer. -1 fails on its sign before the binary rule is reached. Half of 2^63 is 2^62 and
  // still fits. The large range ends at 2^63 + 5, so 2^63 lies inside it and only the storage
  // limit refuses it. A range of 0 accepts nothing, not even 0.
  const std::vector<Case> cases = {
      {kind(ScalarKind::Binary), I(1), "Scalar(Integer(1))"},
      {kind(ScalarKind::Binary), F(1.0), "Scalar(Integer(1))"},
      {kind(ScalarKind::Binary), I(0), "Scalar(Integer(0))"},
      {kind(ScalarKind::Binary), I(2), "Could not convert value from unsigned integer 2 to binary value"},
      {kind(ScalarKind::Binary), I(-1), "Value `-1` is out of the valid range: non-negative integers"},
      {kind(ScalarKind::Binary), F(0.5), "Could not convert value from floating point number 0.5 to u64"},
      {kind(ScalarKind::Float), I(3), "Scalar(Integer(3))"},
      {kind(ScalarKind::Float), F(2.5), "Scalar(Float(2.5))"},
      {kind(ScalarKind::Integer), F(4.0), "Scalar(Integer(4))"},
      {kind(ScalarKind::Integer), F(4.5), "Could not convert value from floating point number 4.5 to i64"},
      {kind(ScalarKind::Integer), I(-7), "Scalar(Integer(-7))"},
      {kind(ScalarKind::Natural), I(7), "Scalar(Integer(7))"},
      {kind(ScalarKind::Natural), F(two63 / 2), "Scalar(Integer(4611686018427387904))"},
      // Too large for the stored integer: refused, never wrapped negative.
      {kind(ScalarKind::Natural), F(two63), big_float},
      {range_type(std::uint64_t{1} << 63 | 5), F(two63), big_float},
      {range_type(5), I(4), "Scalar(Integer(4))"},
      {range_type(5), I(5), "Value `5` is out of the valid range: natural number less than 5"},
      {range_type(5), I(-1), "Value `-1` is out of the valid range: non-negative integers"},
      {range_type(0), I(0), "Value `0` is out of the valid range: natural number less than 0"},
      {kind(ScalarKind::Float), S("x"), "Could not convert value from Python object of type <class 'str'> to scalar"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.type, c.data), c.want) << ast::debug(c.type);
  // The message shows a rounded decimal form of the double, not the exact 9223372036854775808.
  EXPECT_EQ(big_float, "Could not convert value from floating point number 9223372036854776000 to i64");
}

TEST(InstanceDataElements, CategoryLabels) {
  // The label "1" is text, there to show that labels are compared by type as well as by content.
  auto def = label_def("C", {PrimValue::string("a"), PrimValue::string("b"), PrimValue::string("1")});
  const auto type = label_type(def);
  EXPECT_EQ(convert(type, S("a")), "CategoryLabel(String(\"a\"))");
  // The message lists the labels in the order in which they were defined.
  EXPECT_EQ(convert(type, S("c")),
            "Value `String(\"c\")` is out of the valid range: one of {String(\"a\"), String(\"b\"), String(\"1\")}");
  // The integer 1 is not the text 1.
  EXPECT_EQ(convert(type, I(1)),
            "Value `Integer(1)` is out of the valid range: one of {String(\"a\"), String(\"b\"), String(\"1\")}");
  // None cannot be a label value at all, so this is a conversion error and not a failed lookup
  // among the labels.
  EXPECT_EQ(convert(type, None()),
            "Could not convert value from Python object of type <class 'NoneType'> to category label value");
}

TEST(InstanceDataElements, Tuples) {
  auto def = label_def("C", {PrimValue::string("a")});
  const auto pair = tuple_type({kind(ScalarKind::Natural), label_type(def)});
  EXPECT_EQ(convert(pair, L({I(1), S("a")})), "Tuple([Scalar(Integer(1)), CategoryLabel(String(\"a\"))])");
  // The first two components are valid, so only the extra third one causes the error; it is not
  // silently dropped.
  EXPECT_EQ(convert(pair, L({I(1), S("a"), I(2)})), could_not("tuple of length 3", "tuple of length 2"));
  // Text of two characters is not taken as a sequence of two components.
  EXPECT_EQ(convert(pair, S("ab")), could_not("Python object of type <class 'str'>", "vector"));
  // The second component's failure, and nothing else.
  EXPECT_EQ(convert(pair, L({I(1), S("z")})), "Value `String(\"z\")` is out of the valid range: one of {String(\"a\")}");
  // A one-component tuple is still a tuple.
  EXPECT_EQ(convert(tuple_type({float_type()}), L({F(2.5)})), "Tuple([Scalar(Float(2.5))])");
  // A bare number is not wrapped into a tuple of one.
  EXPECT_EQ(convert(tuple_type({float_type()}), F(2.5)), could_not("Python object of type <class 'float'>", "vector"));
  // Tuples inside tuples, failing at the innermost leaf.
  const auto nested = tuple_type({tuple_type({kind(ScalarKind::Binary), float_type()}), float_type()});
  EXPECT_EQ(convert(nested, L({L({I(1), F(0.5)}), I(3)})),
            "Tuple([Tuple([Scalar(Integer(1)), Scalar(Float(0.5))]), Scalar(Integer(3))])");
  // The message is the same as for a lone binary value and does not say where in the tuple it
  // arose.
  EXPECT_EQ(convert(nested, L({L({I(3), F(0.5)}), I(3)})), could_not("unsigned integer 3", "binary value"));
  // The inner list has one item where its own tuple type has two, so the lengths reported belong
  // to the inner level.
  EXPECT_EQ(convert(nested, L({L({I(1)}), I(3)})), could_not("tuple of length 1", "tuple of length 2"));
  // A tuple type without components accepts an empty list and gives an empty tuple.
  EXPECT_EQ(convert(tuple_type({}), L({})), "Tuple([])");
}

// A tuple type nested many levels, with data to match, converts without
// recursing per level.
TEST(InstanceDataElements, DeepTupleWalksWithoutRecursion) {
  constexpr int kDepth = 2000;
  model::ResolvedDtype type = float_type();
  Data data = F(1.5);
  for (int i = 0; i < kDepth; ++i) {
    // Type and data gain one level in each pass, so their depths stay equal; a difference would
    // end in an error instead of a value.
    type = tuple_type({std::move(type)});
    data = L({std::move(data)});
  }
  DataSource source(std::move(data), true);
  auto r = convert_element_value(type, source);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // Points into r, which must stay alive while the loop steps down one tuple at a time.
  const ElementValue* at = &r.value();
  for (int i = 0; i < kDepth; ++i) {
    const auto& t = std::get<ElementValue::Tuple>(at->v);
    // Checked before items[0] is taken, so an empty tuple ends the test and is not read past its
    // end.
    ASSERT_EQ(t.items.size(), 1u);
    at = &t.items[0];
  }
  EXPECT_EQ(ast::debug(*at), "Scalar(Float(1.5))");
}

TEST(InstanceDataElements, NumberRulesAlone) {
  EXPECT_EQ(ast::debug(convert_number_element(kind(ScalarKind::Binary), ast::Number(1.0)).value()),
            "Scalar(Integer(1))");
  // A tuple type has no number rule. This is treated as a misuse by the caller and throws, whereas
  // bad data comes back as an error result.
  EXPECT_THROW((void)convert_number_element(tuple_type({}), ast::Number(1)), InternalError);
}

}  // namespace instance_data_elements_test
}  // namespace corvane::compiler
