// Placeholder data read as evaluated values: elements convert by kind,
// containers share the stored data and convert elements when read.
#include "corvane_zelqa_compiler/values/placeholder_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_model/jagged_array.h"
#include "corvane_model/numeric_storage.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace eval_placeholder_data_test {

using namespace testing_values;
using model::DictKey;
using model::ElementValue;
using model::PlaceholderValue;
using model::PrimValue;
using EV = ElementValue;
using Path = std::vector<std::uint64_t>;

// Makes an integer scalar element; the float cases call EV::scalar directly, because this helper
// takes only integers.
EV num(std::int64_t i) { return EV::scalar(ast::Number(i)); }
// Makes a string label. Integer labels are built separately with PrimValue::integer, since the
// kind of the primitive decides what the label converts to.
EV label(std::string s) { return EV::label(PrimValue::string(std::move(s))); }

TEST(PlaceholderData, ElementsConvertByKind) {
  struct Row {
    EV stored;
    std::string expected;
  };
  // The integer label 3 must give the same text as the number 3, while the string label "red"
  // becomes a String value. Tuples convert their items at each level, and an empty tuple stays a
  // tuple with no items.
  const Row rows[] = {
      {num(3), "Constant(Integer(3))"},
      {EV::scalar(ast::Number(2.5)), "Constant(Float(2.5))"},
      {EV::label(PrimValue::integer(3)), "Constant(Integer(3))"},
      {label("red"), "String(\"red\")"},
      {EV::tuple({num(1), label("a"), EV::tuple({EV::scalar(ast::Number(-0.5))})}),
       "Tuple(Tuple([Constant(Integer(1)), String(\"a\"), Tuple(Tuple([Constant(Float(-0.5))]))]))"},
      {EV::tuple({}), "Tuple(Tuple([]))"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text(data_element_to_eval_value(r.stored)), r.expected);
    // A scalar placeholder wraps a single element, so converting it must agree with converting the
    // bare element from the same row.
    EXPECT_EQ(text(data_value_to_eval_value(PlaceholderValue::scalar(r.stored))), r.expected);
  }
}

// Each pass of the building loop wraps the previous value in a one-item tuple, so the number 7
// ends up under `depth` tuples. A conversion that spent a call frame on each level could run out
// of stack here.
TEST(PlaceholderData, DeeplyNestedTupleConvertsWithoutRecursion) {
  const int depth = corvane::testing::deep_test_depth();
  EV nested = num(7);
  for (int i = 0; i < depth; ++i) {
    std::vector<EV> items;
    // The item is moved in with push_back because a braced initializer list would copy the nested
    // value instead of moving it.
    items.push_back(std::move(nested));
    nested = EV::tuple(std::move(items));
  }
  EvalValue v = data_element_to_eval_value(nested);
  // Points into v and moves one level down per pass, so v must stay alive and unchanged during the
  // walk. The loop ends at the first value that is not a tuple.
  const EvalValue* at = &v;
  int levels = 0;
  while (const TupleValue* t = at->get_if<ValueKind::Tuple>()) {
    // Stops the test before items()[0] is read from a tuple with no items.
    ASSERT_EQ(t->items().size(), 1u);
    at = &t->items()[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  EXPECT_TRUE(value_eq(*at, I(7)));
}

TEST(PlaceholderData, NumericArraysShareTheStorageAndReadLazily) {
  auto storage = model::NumericStorage::integers(model::ArrayDims{2, 2}, {1, 2, 3, 4});
  ASSERT_TRUE(storage.ok());
  const PlaceholderValue stored = PlaceholderValue::numeric_array(storage.value());
  // Taken after `stored` is built, so the share it holds is already counted and the difference
  // measured below comes from the two conversions alone.
  const std::uint32_t before = storage.value().use_count();

  const EvalValue first = data_value_to_eval_value(stored);
  const EvalValue second = data_value_to_eval_value(stored);
  // Each reference is one more share of the buffer, never a copy.
  EXPECT_EQ(storage.value().use_count(), before + 2);
  const TensorValue& t = first.as<ValueKind::Tensor>();
  EXPECT_EQ(t.shape(), (model::ArrayDims{2, 2}));
  // Storage is row by row: index {1, 0} in a 2 x 2 array is position 1 * 2 + 0 = 2, which holds 3.
  EXPECT_EQ(text(t.call_element(Path{1, 0})), "Constant(Integer(3))");
  EXPECT_TRUE(value_eq(first, second));

  // Dimensions 2 x 0 call for 2 * 0 = 0 numbers, so the empty data list fits. The converted tensor
  // must keep the full shape {2, 0} and not collapse to a plain empty one.
  auto floats = model::NumericStorage::floats(model::ArrayDims{2, 0}, {});
  ASSERT_TRUE(floats.ok());
  const EvalValue empty = data_value_to_eval_value(PlaceholderValue::numeric_array(floats.value()));
  EXPECT_EQ(empty.as<ValueKind::Tensor>().shape(), (model::ArrayDims{2, 0}));
  EXPECT_TRUE(empty.as<ValueKind::Tensor>().is_empty());
}

TEST(PlaceholderData, ElementArraysConvertEachReadElement) {
  auto elements = model::make_shared_value(
      ast::NdArray<EV>::from_shape_vec({3}, {label("red"), EV::label(PrimValue::integer(4)),
                                             EV::tuple({num(1), label("b")})})
          .value());
  const EvalValue v = data_value_to_eval_value(PlaceholderValue::element_array(elements));
  // One share belongs to `elements` and one to the converted value. The placeholder was a
  // temporary and gave its share back at the end of the previous statement.
  EXPECT_EQ(elements->ref_count(), 2u);
  const TensorValue& t = v.as<ValueKind::Tensor>();
  EXPECT_EQ(text(t.call_element(Path{0})), "String(\"red\")");
  EXPECT_EQ(text(t.call_element(Path{1})), "Constant(Integer(4))");
  EXPECT_EQ(text(t.call_element(Path{2})), "Tuple(Tuple([Constant(Integer(1)), String(\"b\")]))");
  // Reading again converts again and gives an equal value.
  EXPECT_TRUE(value_eq(t.call_element(Path{0}), S("red")));
}

TEST(PlaceholderData, JaggedArraysAnswerFromTheStoredNesting) {
  using NV = model::NestedVec<EV>;
  // The stored nesting is [[1], [2, "c"]]: two levels deep, with rows of length 1 and 2.
  auto record = model::make_shared_value(
      model::JaggedArray::make(NV::list({NV::list({NV::leaf(num(1))}), NV::list({NV::leaf(num(2)), NV::leaf(label("c"))})}),
                               2)
          .value());
  const EvalValue v = data_value_to_eval_value(PlaceholderValue::jagged(record));
  const JaggedValue& j = v.as<ValueKind::JaggedArray>();
  EXPECT_EQ(j.dim(), 2u);
  struct Row {
    Path path;
    model::JaggedNode node;
  };
  // A path that stops early reports its number of children: {} has 2 rows and {1} has 2 leaves. A
  // full path such as {1, 1} is a leaf. Paths that leave the nesting are empty instead of failing:
  // {0, 1} is past the end of the one-leaf row 0, {2} is past the last row, and {1, 1, 0} goes
  // below a leaf.
  const Row rows[] = {
      {{}, model::JaggedNode::node(2)},   {{1}, model::JaggedNode::node(2)},  {{1, 1}, model::JaggedNode::leaf()},
      {{0, 1}, model::JaggedNode::empty()}, {{2}, model::JaggedNode::empty()}, {{1, 1, 0}, model::JaggedNode::empty()},
  };
  for (const Row& r : rows) EXPECT_EQ(j.node_at(r.path), r.node) << r.path.size();
  // Both paths have the full length 2 and lie inside row 1, so an element exists and the result
  // can be dereferenced.
  EXPECT_EQ(text(*j.element_at(Path{1, 0})), "Constant(Integer(2))");
  EXPECT_EQ(text(*j.element_at(Path{1, 1})), "String(\"c\")");
}

TEST(PlaceholderData, DictionariesReadTheStoredMapWithoutCopyingIt) {
  auto key = [](std::int64_t i, const char* s) {
    return DictKey::tuple({PrimValue::integer(i), PrimValue::string(s)});
  };
  auto map = model::make_shared_value(model::dict_map_from_entries<EV>(
      {{key(0, "a"), num(10)}, {key(1, "b"), EV::tuple({num(2), label("x")})}}));
  const PlaceholderValue stored = PlaceholderValue::dict(map);
  // Already includes the shares of `map` and `stored`, so later growth comes from converted values
  // only.
  const std::uint32_t before = map->ref_count();

  const EvalValue v = data_value_to_eval_value(stored);
  const DictValue& d = v.as<ValueKind::Dict>();
  // The dictionary's callables hold the stored map itself.
  EXPECT_GT(map->ref_count(), before);
  ASSERT_EQ(d.keys().shape(), (model::ArrayDims{2}));
  // The keys array follows the order in which the entries were given.
  EXPECT_EQ(d.keys().call_element(Path{0}), key(0, "a"));
  EXPECT_EQ(d.keys().call_element(Path{1}), key(1, "b"));
  EXPECT_TRUE(d.contains_key(key(1, "b")));
  EXPECT_FALSE(d.contains_key(key(2, "c")));
  EXPECT_EQ(text(d.get(key(0, "a"))), "Constant(Integer(10))");
  EXPECT_EQ(text(d.get(key(1, "b"))), "Tuple(Tuple([Constant(Integer(2)), String(\"x\")]))");
  EXPECT_EQ(text(v), "Dict({Subscript([Integer(0), String(\"a\")]): Constant(Integer(10)), "
                     "Subscript([Integer(1), String(\"b\")]): Tuple(Tuple([Constant(Integer(2)), String(\"x\")]))})");

  // Every reference adds the same few shares of the stored map, whatever
  // its size, and gives them back when released.
  const std::uint32_t one = map->ref_count();
  {
    // Lives in its own block so that its shares are returned at the closing brace, before the
    // count is read again.
    const EvalValue again = data_value_to_eval_value(stored);
    // `one - before` is what the first value v added. If that is n, the count must now have grown
    // by n once more.
    EXPECT_EQ(map->ref_count() - one, one - before);
    EXPECT_TRUE(value_eq(again, v));
  }
  EXPECT_EQ(map->ref_count(), one);
  // The stored map still holds both entries, so converting and reading did not move anything out
  // of it.
  EXPECT_EQ(map->value.size(), 2u);
}

TEST(PlaceholderData, DictionaryLookupsByComponentListFindEitherStoredForm) {
  // One component finds a single stored key or a one-component tuple;
  // two components find a tuple.
  auto stored_single = model::make_shared_value(model::dict_map_from_entries<EV>(
      {{DictKey::prim(PrimValue::integer(1)), num(10)}, {DictKey::prim(PrimValue::string("a")), num(11)}}));
  auto stored_tuple = model::make_shared_value(model::dict_map_from_entries<EV>(
      {{DictKey::tuple({PrimValue::integer(1)}), num(20)},
       {DictKey::tuple({PrimValue::integer(1), PrimValue::string("b")}), num(21)}}));
  const EvalValue single = data_value_to_eval_value(PlaceholderValue::dict(stored_single));
  const EvalValue tuple = data_value_to_eval_value(PlaceholderValue::dict(stored_tuple));
  const DictKeyComponents one = {PrimValue::integer(1)};
  const DictKeyComponents pair = {PrimValue::integer(1), PrimValue::string("b")};
  // The same list {1} gives 10 here, where the key is the single primitive 1, and 20 from the
  // other dictionary, where the key is the one-component tuple (1).
  EXPECT_EQ(text(*dict_get_key(single.as<ValueKind::Dict>(), one)), "Constant(Integer(10))");
  EXPECT_EQ(text(*dict_get_key(tuple.as<ValueKind::Dict>(), one)), "Constant(Integer(20))");
  EXPECT_EQ(text(*dict_get_key(tuple.as<ValueKind::Dict>(), pair)), "Constant(Integer(21))");
  // Two components can match only a tuple key, and this dictionary holds single keys.
  EXPECT_FALSE(dict_contains_key(single.as<ValueKind::Dict>(), pair));
  EXPECT_FALSE(dict_contains_key(single.as<ValueKind::Dict>(), {PrimValue::integer(2)}));
  // Components match by kind as well as by content: the string "1" does not find the integer key
  // 1, and the lookup reports this as no value.
  EXPECT_FALSE(dict_get_key(single.as<ValueKind::Dict>(), {PrimValue::string("1")}).has_value());
}

}  // namespace eval_placeholder_data_test
}  // namespace corvane::compiler
