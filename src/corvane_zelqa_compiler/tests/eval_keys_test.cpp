// Dictionary keys from evaluated values: component conversion, key
// collection in first-insertion order, value-set collection that stops at
// the first Error element, and lookup of instance dictionaries by a
// component list.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace eval_keys_test {

using namespace testing_values;
using model::DictKey;
using model::PrimValue;

DictKeyItem KI(std::int64_t i) { return PrimValue::integer(i); }
DictKeyItem KS(std::string s) { return PrimValue::string(std::move(s)); }

// Strings are shown in quotes, so the integer key (1) and the string key ("1") stay distinct in
// the comparisons. An empty key reads "()", and a key of one component has no trailing comma.
std::string key_text(const DictKeyComponents& key) {
  std::string out = "(";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) out += ", ";
    out += key[i].display();
  }
  return out + ")";
}

// A stream over the values, in order.
SetIterator stream_of(std::vector<EvalValue> values) {
  auto it = iter(set::from_tensor(TensorValue::from_vec(std::move(values))));
  // Starting the iterator returns a result, and this turns an unexpected failure into an exception
  // so that callers can use the stream directly.
  if (!it.ok()) throw InternalError("a tensor set cannot fail to start");
  return std::move(it).value();
}

// The single frame is a marker. A test that finds one frame on a returned error knows the
// element's own error came through, since a conversion failure made during collection has an empty
// call stack.
CompileError error_with_frame(std::string message) {
  CompileError e = compile_error(CompilerError::impossible(std::move(message)));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  return e;
}

TEST(DictKeyValues, ValuesBecomeKeysOrFailWithTheirKind) {
  struct Case {
    const char* name;
    EvalValue value;
    std::string expected;  // the key, or the failure's message
  };
  // Conversion goes one tuple level deep: a pair becomes two components, but a tuple inside a
  // tuple is refused. A zero-dimensional tensor counts as its element, while a one-axis tensor is
  // refused even with a single item. The float 9223372036854775808.0 is 2 to the power 63,
  // integral but one more than the largest 64-bit signed integer.
  const std::vector<Case> cases = {
      {"string", S("a"), "(\"a\")"},
      {"integer", I(-7), "(-7)"},
      {"integral float", F(3.0), "(3)"},
      {"zero-dimensional tensor", EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return I(4); })),
       "(4)"},
      {"pair", T({I(1), S("a")}), "(1, \"a\")"},
      {"empty tuple", T({}), "()"},
      {"fractional float", F(2.5), "Could not convert value from float to subscript item"},
      {"boolean", B(true), "Could not convert value from boolean to subscript item"},
      {"nested tuple", T({I(1), T({I(2), I(3)})}), "Could not convert value from tuple to subscript item"},
      {"one-axis tensor", vec({I(1)}), "Could not convert value from tensor to subscript item"},
      {"set", EvalValue::set(set::range(0, 3)), "Could not convert value from set to subscript item"},
      {"float out of range", F(9223372036854775808.0), "Could not convert value from float to subscript item"},
      {"error", error_value(error_with_frame("boom")), "Could not convert value from error to subscript item"},
  };
  for (const Case& c : cases) {
    auto key = dict_key_of_value(c.value);
    const std::string got = key.ok() ? key_text(key.value()) : key.error().message();
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(DictKeyValues, AStuckValueIsNoKeyComponent) {
  auto key = dict_key_component(Q(0));
  ASSERT_FALSE(key.ok());
  // std::get throws if the error holds another alternative, so this line also checks which
  // conversion failure was reported.
  const auto& e = std::get<typing::conv::CouldNotConvertValue>(key.error().v);
  EXPECT_EQ(e.from, Q(0).kind_name());
  EXPECT_EQ(e.to, "subscript item");
}

TEST(DictKeyValues, CollectedKeysKeepTheirFirstPosition) {
  DictKeySet keys;
  // The float 1.0 converts to the key (1) and the one-item tuple to (2). Both are already present,
  // as is the final 2, so six values leave three keys in the order of their first appearance.
  auto r = collect_dict_keys(stream_of({I(1), I(2), F(1.0), T({I(2)}), S("b"), I(2)}), keys);
  ASSERT_TRUE(r.ok());
  std::vector<std::string> got;
  for (const DictKeyComponents& k : keys) got.push_back(key_text(k));
  // A one-item tuple is a key of one component: the same key as its item.
  EXPECT_EQ(got, (std::vector<std::string>{"(1)", "(2)", "(\"b\")"}));
}

TEST(DictKeyValues, KeyCollectionStopsAtTheFirstValueThatIsNoKey) {
  // The counter is shared with the element function, so it shows how many elements were computed,
  // not just which keys came out.
  auto reads = std::make_shared<int>(0);
  auto values = TensorValue::from_fn({4}, [reads](model::IndexView index) {
    ++*reads;
    const std::vector<EvalValue> items = {I(1), B(false), F(0.5), I(2)};
    return items[index[0]];
  });
  auto it = iter(set::from_tensor(values));
  ASSERT_TRUE(it.ok());
  DictKeySet keys;
  auto r = collect_dict_keys(std::move(it).value(), keys);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(r.error().error.message(), "Could not convert value from boolean to subscript item");
  // The failure arises in the collector and not in an element, so it carries no frames.
  EXPECT_TRUE(r.error().call_stack.frames.empty());
  // The output set is not rolled back on failure: the key collected before the boolean stays in
  // it.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(key_text(*keys.begin()), "(1)");
  // Reading 1 and then the boolean makes two reads; the 0.5 and the 2 after them are not computed.
  EXPECT_EQ(*reads, 2);
}

// As in value collection and dictionary subscripts, an Error element stops
// the collection with its own error and frames, not a conversion failure.
TEST(DictKeyValues, KeyCollectionStopsAtAnErrorElementWithItsOwnFailure) {
  DictKeySet keys;
  auto r = collect_dict_keys(stream_of({S("a"), error_value(error_with_frame("bad key")), S("b")}), keys);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "Internal error: bad key.");
  // This is the frame pushed by error_with_frame, so the error arrives with its call stack intact.
  EXPECT_EQ(r.error().call_stack.frames.size(), 1u);
  // The "a" ahead of the Error element has been collected, and the "b" behind it has not.
  EXPECT_EQ(keys.size(), 1u);
}

TEST(DictKeyValues, ValueCollectionStopsAtTheFirstErrorWithItsOwnFailure) {
  auto reads = std::make_shared<int>(0);
  auto values = TensorValue::from_fn({5}, [reads](model::IndexView index) {
    ++*reads;
    // Position 3 returns the Error element before the list is consulted, so the 0 stored there is
    // not used.
    if (index[0] == 3) return error_value(error_with_frame("bad element"));
    const std::vector<EvalValue> items = {I(1), F(1.0), S("1"), I(0), I(9)};
    return items[index[0]];
  });
  auto it = iter(set::from_tensor(values));
  ASSERT_TRUE(it.ok());
  ValueSet set;
  auto r = collect_value_set(std::move(it).value(), set);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "Internal error: bad element.");
  EXPECT_EQ(r.error().call_stack.frames.size(), 1u);
  // Positions 0 to 3 are read, the last being the Error element, and position 4 is not.
  EXPECT_EQ(*reads, 4);
  // 1 and 1.0 are one value; the string "1" is another.
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(I(1)));
  EXPECT_TRUE(set.contains(S("1")));
  // The 9 sits behind the Error element, so its absence confirms that collection ended there.
  EXPECT_FALSE(set.contains(I(9)));
}

TEST(DictKeyValues, ValueCollectionOfAFiniteStream) {
  ValueSet set;
  // Here 0.0, -0.0 and the integer 0 count as one value, which leaves two members together with
  // the string.
  ASSERT_TRUE(collect_value_set(stream_of({F(0.0), F(-0.0), S("x"), I(0)}), set).ok());
  EXPECT_EQ(set.size(), 2u);
}

EvalValue dict_of(std::vector<std::pair<DictKey, EvalValue>> entries) {
  return EvalValue::dict(DictValue::from_map(model::dict_map_from_entries(std::move(entries))));
}

TEST(DictKeyValues, LookupByComponentsMatchesEitherFormOfAOneComponentKey) {
  // The same component list can be stored as a single key or as a one-item tuple key. One
  // dictionary of each form is used, so a lookup that handled only one of them would fail.
  const EvalValue prim_keyed = dict_of({{DictKey::prim(KI(1)), S("one")}, {DictKey::prim(KS("p")), S("pee")}});
  const EvalValue tuple_keyed = dict_of({{DictKey::tuple({KI(1)}), S("one")},
                                         {DictKey::tuple({KI(2)}), S("two")}});
  const EvalValue pair_keyed = dict_of({{DictKey::tuple({KI(1), KS("a")}), S("1a")}});
  struct Case {
    const char* name;
    // Points at one of the dictionaries above, which must outlive the table.
    const EvalValue* dict;
    DictKeyComponents key;
    std::optional<std::string> expected;
  };
  // A match needs the same components in the same order and number: for the stored pair (1, "a"),
  // neither ("a", 1) nor the prefix (1) is found. An empty list finds nothing.
  const std::vector<Case> cases = {
      {"single key", &prim_keyed, {KI(1)}, "one"},
      {"single string key", &prim_keyed, {KS("p")}, "pee"},
      {"single key missing", &prim_keyed, {KI(2)}, std::nullopt},
      {"integer is not its text", &prim_keyed, {KS("1")}, std::nullopt},
      {"two components against single keys", &prim_keyed, {KI(1), KS("p")}, std::nullopt},
      {"one-item tuple key", &tuple_keyed, {KI(2)}, "two"},
      {"one-item tuple key missing", &tuple_keyed, {KI(3)}, std::nullopt},
      {"pair", &pair_keyed, {KI(1), KS("a")}, "1a"},
      {"pair in the other order", &pair_keyed, {KS("a"), KI(1)}, std::nullopt},
      {"prefix of a pair", &pair_keyed, {KI(1)}, std::nullopt},
      {"no components", &pair_keyed, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const DictValue& d = c.dict->as<ValueKind::Dict>();
    // The presence check and the fetch are separate functions, and both are held to the same
    // expectation so that they cannot drift apart.
    EXPECT_EQ(dict_contains_key(d, c.key), c.expected.has_value()) << c.name;
    std::optional<EvalValue> got = dict_get_key(d, c.key);
    // A fatal check, because the body below dereferences the expected text, which is empty for the
    // missing keys.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->as<ValueKind::String>(), *c.expected) << c.name;
    }
  }
}

TEST(DictKeyValues, KeysTravelBetweenStoredFormsComponentsAndValues) {
  EXPECT_EQ(key_text(dict_key_components(DictKey::prim(KI(3)))), "(3)");
  // The one-item tuple and the single key flatten to the same components, so the stored form
  // cannot be recovered from them.
  EXPECT_EQ(key_text(dict_key_components(DictKey::tuple({KI(3)}))), "(3)");
  EXPECT_EQ(key_text(dict_key_components(DictKey::tuple({KS("a"), KI(-1)}))), "(\"a\", -1)");

  // One component turns back into a bare value and not a one-item tuple; only the longer key here
  // becomes a tuple.
  EXPECT_EQ(text(dict_key_to_value({KI(3)})), text(I(3)));
  EXPECT_EQ(text(dict_key_to_value({KS("a")})), text(S("a")));
  EXPECT_EQ(text(dict_key_to_value({KI(1), KS("a")})), text(T({I(1), S("a")})));
  // A key read back as a value converts to the same key.
  for (const DictKeyComponents& k : {DictKeyComponents{KI(5)}, DictKeyComponents{KS("q"), KI(0), KI(-4)}}) {
    auto again = dict_key_of_value(dict_key_to_value(k));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), k);
  }
}

}  // namespace eval_keys_test
}  // namespace corvane::compiler
