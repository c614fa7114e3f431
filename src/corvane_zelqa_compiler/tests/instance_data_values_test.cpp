// Converted values as a source: each reading of every kind of stored value,
// and converting stored values again (arrays, jagged arrays, dictionaries),
// which must give equal values or the readings' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/dict_equality.h"
#include "corvane_zelqa_compiler/construction/converted_value_source.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/tests/instance_data_test_util.h"

namespace corvane::compiler {
namespace instance_data_values_test {

using namespace testing_data;
using ast::ScalarKind;
using model::ElementValue;
using model::PlaceholderValue;
using model::PrimValue;

// Stored values made by small fixture functions are wrapped in a source again, and each reading or
// second conversion is compared with an expected text. The fixtures mostly go through the ordinary
// conversion from test data, so what they hold is what that conversion stores. One table checks
// the single readings, a second runs whole conversions through `reconvert`, which flattens the
// result to text, and a last test counts the owners of a numeric storage. The label table here
// stays empty, as label types carry their own definition.
const CategoryLabelTable kNoLabels;

// Throws when the conversion fails, so a broken fixture stops the test instead of passing an
// unintended value on to the comparisons.
PlaceholderValue convert(const PlaceholderValueSpec& spec, Data d) {
  auto r = convert_placeholder_value(spec, kNoLabels, DataSource::make(std::move(d)));
  if (!r.ok()) throw InternalError(r.error().message());
  return std::move(r).value();
}

PlaceholderValue number(double x) { return PlaceholderValue::scalar(ElementValue::scalar(ast::Number(x))); }
PlaceholderValue text_label(const std::string& s) { return PlaceholderValue::scalar(ElementValue::label(PrimValue::string(s))); }
// One integer and one float component, so the tests can see that each keeps its own number kind.
PlaceholderValue pair() {
  return PlaceholderValue::scalar(ElementValue::tuple(
      {ElementValue::scalar(ast::Number(std::int64_t{1})), ElementValue::scalar(ast::Number(2.5))}));
}
// The integers stay integers under the float element type, which is why the expected texts say
// Integer(1) and not Float(1).
PlaceholderValue grid() { return convert(array_spec(float_type(), free_axes(2)), L({L({I(1), I(2)}), L({I(3), I(4)})})); }
// The test source offers its compact array reading by default, so the result holds a numeric
// storage; the sharing test depends on that.
PlaceholderValue numeric_row() { return convert(array_spec(float_type(), free_axes(1)), NumF({2}, {1.5, 2.5})); }
// A shape without axes has one element, here 4.5. It is built directly from a storage, not by a
// conversion.
PlaceholderValue zero_axes() {
  auto s = model::NumericStorage::floats({}, {4.5});
  return PlaceholderValue::numeric_array(std::move(s).value());
}
PlaceholderValue jagged(ExpectedShape shape, Data d) { return convert(jagged_spec(float_type(), std::move(shape)), std::move(d)); }
// Row lengths 1 and 2, so no rectangular shape fits and the dense reading has to be absent.
PlaceholderValue ragged() { return jagged(free_axes(2), L({L({I(1)}), L({I(2), I(3)})})); }
// Both rows have length 2, so this jagged value can also be read as an array of shape [2, 2].
PlaceholderValue even() { return jagged(free_axes(2), L({L({I(1), I(2)}), L({I(3), I(4)})})); }
PlaceholderValue dict() {
  model::DictMap<ElementValue> m;
  m.emplace(model::DictKey::prim(PrimValue::integer(1)), ElementValue::scalar(ast::Number(0.5)));
  return PlaceholderValue::dict(model::make_shared_value(std::move(m)));
}

// Reduces a reading to "ok" or its message, so readings with different result types fit in one
// table of strings.
template <class T>
std::string outcome(const SourceResult<T>& r) {
  return r.ok() ? std::string("ok") : r.error().message();
}

TEST(InstanceDataValues, Readings) {
  // The four strings are the outcomes of the readings of the same name; `dense` and `jagged` say
  // whether `object_array()` and `jagged_array()` give a value. A plain number has both, as an
  // array without axes and as a jagged array of zero levels.
  struct Case {
    std::string name;
    PlaceholderValue value;
    std::string number, label, list, dict;
    bool dense, jagged;
  };
  // Names of the wanted forms as the messages spell them. The refused side varies by reading: a
  // number is a "scalar" to most of them but a "primitive value" to `dict()`.
  const std::string s = "scalar", l = "category label value", v = "vector", d = "dict";
  const std::vector<Case> cases = {
      {"number", number(2.5), "ok", could_not("scalar", l), could_not("scalar", v), could_not("primitive value", d), true, true},
      {"label", text_label("a"), could_not(l, s), "ok", could_not(l, v), could_not("primitive value", d), false, false},
      {"tuple", pair(), could_not("tuple", s), could_not("tuple", l), "ok", could_not("primitive value", d), false, false},
      {"grid", grid(), could_not("array", s), could_not("array", l), could_not("array of shape [2, 2]", v),
       could_not("array", d), true, false},
      {"row", numeric_row(), could_not("array", s), could_not("array", l), "ok", could_not("array", d), true, false},
      {"zero axes", zero_axes(), "ok", could_not("array", l), could_not("array of shape []", v), could_not("array", d),
       true, false},
      {"ragged", ragged(), could_not("jagged array", s), could_not("jagged array", l),
       could_not("jagged array of dimension 2", v), could_not("jagged array", d), false, true},
      {"even", even(), could_not("jagged array", s), could_not("jagged array", l),
       could_not("jagged array of dimension 2", v), could_not("jagged array", d), true, true},
      {"dict", dict(), could_not("dict", s), could_not("dict", l), could_not("dict", v), "ok", false, false},
  };
  for (const Case& c : cases) {
    // One source serves all six readings in turn, so a reading must leave the stored value usable:
    // the numeric row is read as a list first and must still give its dense form.
    ConvertedValueSource src(c.value);
    EXPECT_EQ(outcome(src.number()), c.number) << c.name;
    EXPECT_EQ(outcome(src.label()), c.label) << c.name;
    EXPECT_EQ(outcome(src.list()), c.list) << c.name;
    EXPECT_EQ(outcome(src.dict()), c.dict) << c.name;
    EXPECT_EQ(src.object_array().has_value(), c.dense) << c.name;
    EXPECT_EQ(src.jagged_array().has_value(), c.jagged) << c.name;
  }
  // An even jagged array reads as the dense array of its leaves.
  ConvertedValueSource even_source(even());
  auto dense = even_source.object_array();
  ASSERT_TRUE(dense.has_value());
  EXPECT_EQ(actual_shape_text(dense->shape), "[2, 2]");
  // The leaves of both rows in one flat sequence: 2 * 2 = 4.
  EXPECT_EQ(dense->items.size(), 4u);
  // A stored numeric array hands over its storage.
  ConvertedValueSource row_source(numeric_row());
  auto row = row_source.object_array();
  ASSERT_TRUE(row.has_value() && row->numbers.has_value());
  // The numbers travel in the storage, so no source is made for the single elements.
  EXPECT_TRUE(row->items.empty());
}

// Runs a stored value through the conversion a second time and gives one comparable text: the
// message on failure, otherwise a form that depends on the kind of the result.
std::string reconvert(const PlaceholderValueSpec& spec, PlaceholderValue value) {
  auto r = convert_placeholder_value(spec, kNoLabels, ConvertedValueSource::make(std::move(value)));
  if (!r.ok()) return r.error().message();
  const PlaceholderValue& out = r.value();
  // The index given to std::get follows the kind: 0 scalar, 1 array, 2 jagged array, 3 dict. A
  // mismatch would throw std::bad_variant_access.
  switch (out.kind()) {
    case PlaceholderValue::Kind::Scalar:
      return ast::debug(std::get<0>(out.v));
    case PlaceholderValue::Kind::Array: {
      auto view = model::array_view(std::get<1>(out.v));
      std::string text = actual_shape_text(view.shape());
      // The shape comes first and the elements follow in cursor order, so a grid gives "[2, 2]"
      // and then 1, 2, 3, 4. Two arrays with equal elements but different shapes thus give
      // different texts.
      for (model::IndexCursor c(view.shape()); !c.done(); c.advance()) text += " " + ast::debug(*view.get(c.index()));
      return text;
    }
    case PlaceholderValue::Kind::JaggedArray:
      return ast::debug(std::get<2>(out.v)->value);
    case PlaceholderValue::Kind::Dict:
      // Leaves the switch for the code below it, which handles only the dict.
      break;
  }
  std::string text = "{";
  for (const auto& [k, e] : std::get<3>(out.v)->value) text += k.display() + ": " + ast::debug(e) + ";";
  return text + "}";
}

// Covers results that keep their elements, shapes that do not fit and elements that the new type
// refuses. With binary elements the grid passes 1 and fails at 2; with integer elements 1.5 is
// refused and not rounded. Jagged values report their known lengths, so two rows against three
// declared ones read Some(2) against Some(3).
TEST(InstanceDataValues, ConvertingAgain) {
  struct Case {
    PlaceholderValueSpec spec;
    PlaceholderValue value;
    std::string want;
  };
  const std::vector<Case> cases = {
      {array_spec(float_type(), free_axes(2)), grid(),
       "[2, 2] Scalar(Integer(1)) Scalar(Integer(2)) Scalar(Integer(3)) Scalar(Integer(4))"},
      {array_spec(float_type(), {2, 3}), grid(), could_not("array of shape [2, 2]", "array of shape [Some(2), Some(3)]")},
      {array_spec(kind(ScalarKind::Binary), free_axes(2)), grid(), could_not("unsigned integer 2", "binary value")},
      {array_spec(kind(ScalarKind::Integer), free_axes(1)), numeric_row(),
       could_not("floating point number 1.5", "i64")},
      {array_spec(float_type(), free_axes(1)), number(2.5), could_not("array of shape []", "array of shape [None]")},
      {array_spec(float_type(), free_axes(2)), even(),
       "[2, 2] Scalar(Integer(1)) Scalar(Integer(2)) Scalar(Integer(3)) Scalar(Integer(4))"},
      {array_spec(float_type(), free_axes(2)), ragged(), could_not("jagged array of dimension 2", "vector")},
      {array_spec(label_type(label_def("C", {PrimValue::integer(1)})), free_axes(1)), numeric_row(),
       could_not("scalar", "category label value")},
      {jagged_spec(float_type(), {3, std::nullopt}), ragged(),
       could_not("jagged array of shape [Some(2), None]", "jagged array of shape [Some(3), None]")},
      {jagged_spec(float_type(), {2, std::nullopt}), ragged(),
       "JaggedArray { data: [[Scalar(Integer(1))], [Scalar(Integer(2)), Scalar(Integer(3))]], dim: 2 }"},
      {jagged_spec(float_type(), free_axes(3)), ragged(),
       could_not("jagged array of shape [Some(2), None]", "jagged array of shape [None, None, None]")},
      {jagged_spec(float_type(), free_axes(2)), grid(),
       "JaggedArray { data: [[Scalar(Integer(1)), Scalar(Integer(2))], [Scalar(Integer(3)), Scalar(Integer(4))]], "
       "dim: 2 }"},
      {jagged_spec(float_type(), free_axes(0)), number(2.5), "JaggedArray { data: Scalar(Float(2.5)), dim: 0 }"},
      {jagged_spec(kind(ScalarKind::Natural), free_axes(2)), jagged(free_axes(2), L({L({I(-1)})})),
       "Value `-1` is out of the valid range: non-negative integers"},
      {scalar_spec(tuple_type({kind(ScalarKind::Natural), float_type()})), pair(),
       "Tuple([Scalar(Integer(1)), Scalar(Float(2.5))])"},
      {scalar_spec(float_type()), pair(), could_not("tuple", "scalar")},
      {scalar_spec(float_type()), zero_axes(), "Scalar(Float(4.5))"},
      {PlaceholderValueSpec{PlaceholderValueSpec::PartialDict{
           model::PartialDictKeySpec::from_type(model::PartialKeyType::prim(model::PartialKeyElement{model::key::Scalar{model::KeyScalarKind::Natural}})),
           float_type()}},
       dict(), "{1: Scalar(Float(0.5));}"},
      {PlaceholderValueSpec{PlaceholderValueSpec::PartialDict{
           model::PartialDictKeySpec::from_type(model::PartialKeyType::prim(model::PartialKeyElement{model::key::String{}})),
           float_type()}},
       grid(), could_not("array", "dict")},
  };
  // The value is copied into `reconvert`, so the table stays intact.
  for (const Case& c : cases) EXPECT_EQ(reconvert(c.spec, c.value), c.want);
}

// Converting a stored numeric array again keeps the same storage when
// nothing changes.
TEST(InstanceDataValues, NumericStorageIsShared) {
  PlaceholderValue row = numeric_row();
  // Refers into `row`, which therefore has to live until the last count. std::get also demands the
  // numeric alternative and throws if the row was stored as single elements.
  const auto& before = std::get<model::NumericStorage>(std::get<1>(row.v).data);
  // Taken before the second conversion, as only the difference matters and not the absolute number
  // of owners.
  const std::uint32_t uses = before.use_count();
  auto again = convert_placeholder_value(array_spec(float_type(), free_axes(1)), kNoLabels,
                                         ConvertedValueSource::make(row));
  ASSERT_TRUE(again.ok());
  // The source's own copy ends with the statement that made it, so the one additional owner is the
  // result in `again`. A storage copied element by element would leave the count unchanged.
  EXPECT_EQ(before.use_count(), uses + 1);
}

}  // namespace instance_data_values_test
}  // namespace corvane::compiler
