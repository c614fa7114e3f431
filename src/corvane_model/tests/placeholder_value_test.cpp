// Stored placeholder data: copies and views share the storage, and
// dictionaries compare entry by entry in their order.
#include "corvane_model/placeholder_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "corvane_model/dict_equality.h"

namespace corvane::model {
namespace placeholder_value_test {

using EV = ElementValue;
using Path = std::vector<std::uint64_t>;

// Holds an integer number. A test that needs a floating value builds the scalar itself.
EV num(std::int64_t i) { return EV::scalar(ast::Number(i)); }
DictKey key(const char* s) { return DictKey::prim(PrimValue::string(s)); }

// Reference counts serve as evidence of sharing: a deep copy would leave the count of the original
// handle unchanged. Handles declared here stay alive to the end of the test, so each count
// includes all the earlier ones.
TEST(PlaceholderValue, CopiesAndViewsShareTheData) {
  auto storage = NumericStorage::floats(ArrayDims{2, 2}, {1.0, 2.0, 3.0, 4.5});
  ASSERT_TRUE(storage.ok());
  const PlaceholderValue numbers = PlaceholderValue::numeric_array(storage.value());
  // Taken after `numbers` exists, so the checks below measure only what is added: one reference
  // for the copy and one more for the view.
  const std::uint32_t before = storage.value().use_count();
  const PlaceholderValue copy = numbers;
  EXPECT_EQ(storage.value().use_count(), before + 1);
  const auto& array = std::get<PlaceholderValue::Array>(copy.v);
  DelayedArray<EV> view = array_view(array);
  EXPECT_EQ(storage.value().use_count(), before + 2);
  EXPECT_EQ(view.shape(), (ArrayDims{2, 2}));
  // Reads the last of the four floats back through the view as an element value.
  EXPECT_EQ(view.call_element(Path{1, 1}), EV::scalar(ast::Number(4.5)));

  auto elements = make_shared_value(ast::NdArray<EV>::from_shape_vec({2}, {num(1), EV::label(PrimValue::string("x"))}).value());
  const PlaceholderValue labels = PlaceholderValue::element_array(elements);
  // One reference is the local handle and the other is the stored value.
  EXPECT_EQ(elements->ref_count(), 2u);
  DelayedArray<EV> label_view = array_view(std::get<PlaceholderValue::Array>(labels.v));
  EXPECT_EQ(label_view.call_element(Path{1}), EV::label(PrimValue::string("x")));

  auto record = make_shared_value(JaggedArray::make(NestedVec<EV>::list({NestedVec<EV>::leaf(num(7))}), 1).value());
  const PlaceholderValue jagged = PlaceholderValue::jagged(record);
  const PlaceholderValue jagged_copy = jagged;
  EXPECT_EQ(jagged_copy.kind(), PlaceholderValue::Kind::JaggedArray);
  // The handle, the value and its copy make three.
  EXPECT_EQ(record->ref_count(), 3u);
  // The root is a list and so has no element of its own; the 7 sits in its first child.
  EXPECT_EQ(jagged_view(record).root_element(), std::nullopt);
  EXPECT_EQ(jagged_view(record).child(0)->root_element(), num(7));

  auto map = make_shared_value(dict_map_from_entries<EV>({{key("a"), num(1)}, {key("b"), num(2)}}));
  const PlaceholderValue dict = PlaceholderValue::dict(map);
  const PlaceholderValue dict_copy = dict;
  EXPECT_EQ(map->ref_count(), 3u);
  const DelayedDict<EV> d = dict_view(std::get<Shared<DictMap<EV>>>(dict_copy.v));
  EXPECT_EQ(d.get(key("b")), num(2));
  // The three references from before are joined by three more that the view holds while it lives.
  // A change in how the view captures the map changes this number even if its behaviour stays the
  // same.
  EXPECT_EQ(map->ref_count(), 6u);
}

TEST(DictEquality, EntriesInOrder) {
  auto dict = [](std::vector<std::pair<DictKey, EV>> entries) {
    return DelayedDict<EV>::from_map(dict_map_from_entries(std::move(entries)));
  };
  auto eq = [](const EV& a, const EV& b) { return a == b; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Equal entries in another order make the dictionaries unequal, because pairs are compared
  // position by position.
  EXPECT_FALSE(dicts_equal(dict({{key("a"), num(1)}, {key("b"), num(2)}}), dict({{key("b"), num(2)}, {key("a"), num(1)}}), eq));
  // Values are compared as numbers, so integer 1 equals floating 1.0.
  EXPECT_TRUE(dicts_equal(dict({{key("a"), num(1)}}), dict({{key("a"), EV::scalar(ast::Number(1.0))}}), eq));
  // NaN counts as equal to itself here, unlike with the built-in comparison of doubles.
  EXPECT_TRUE(dicts_equal(dict({{key("a"), EV::scalar(ast::Number(nan))}}), dict({{key("a"), EV::scalar(ast::Number(nan))}}), eq));
  // The shorter dictionary is a prefix of the longer one, so comparing just the shared positions
  // would wrongly succeed.
  EXPECT_FALSE(dicts_equal(dict({{key("a"), num(1)}}), dict({{key("a"), num(1)}, {key("b"), num(1)}}), eq));
  // The plain key 1 and the one-part tuple key (1) are different keys.
  EXPECT_FALSE(dicts_equal(dict({{DictKey::prim(PrimValue::integer(1)), num(1)}}),
                           dict({{DictKey::tuple({PrimValue::integer(1)}), num(1)}}), eq));
  EXPECT_TRUE(dicts_equal(dict({}), dict({}), eq));
}

}  // namespace placeholder_value_test
}  // namespace corvane::model
