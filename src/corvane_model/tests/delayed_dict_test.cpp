// Delayed dictionaries over a shared insertion-ordered map.
#include "corvane_model/delayed_dict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::model {
namespace delayed_dict_test {

// A number picks this overload and a quoted text the one below, so key(1) and key("1") are keys of
// different kinds.
DictKey key(std::int64_t i) { return DictKey::prim(PrimValue::integer(i)); }
DictKey key(std::string s) { return DictKey::prim(PrimValue::string(std::move(s))); }
// A list of one component still makes a tuple key, distinct from the bare component.
DictKey tuple_key(std::vector<PrimValue> c) { return DictKey::tuple(std::move(c)); }

// Reads the keys in the order of the keys array, so comparing the result checks positions as well
// as membership.
std::vector<DictKey> keys_of(const DelayedDict<int>& d) {
  std::vector<DictKey> out;
  d.keys().for_each([&](DictKey&& k) { out.push_back(std::move(k)); });
  return out;
}

TEST(DelayedDict, RepeatedKeysKeepTheirFirstPositionAndTakeTheLastValue) {
  // Key 2 is given first and third: it stays at position 0 with the value 30, and key 1 follows it
  // with 20.
  auto d = DelayedDict<int>::from_map(dict_map_from_entries<int>({{key(2), 10}, {key(1), 20}, {key(2), 30}}));
  EXPECT_EQ(keys_of(d), (std::vector<DictKey>{key(2), key(1)}));
  EXPECT_EQ(d.get(key(2)), 30);
  EXPECT_EQ(d.get(key(1)), 20);
  EXPECT_EQ(d.size(), 2u);
}

TEST(DelayedDict, KeysAreDistinctByKindAndArity) {
  auto d = DelayedDict<int>::from_map(dict_map_from_entries<int>(
      {{key(1), 1}, {key("a"), 2}, {tuple_key({PrimValue::integer(1), PrimValue::integer(2)}), 3}}));
  struct Case {
    DictKey k;
    bool contained;
  };
  const Case cases[] = {
      {key(1), true},
      {tuple_key({PrimValue::integer(1)}), false},  // (1,) is not 1
      {key("1"), false},                            // the text "1" is not the integer 1
      {key("a"), true},
      {tuple_key({PrimValue::integer(1), PrimValue::integer(2)}), true},
      {tuple_key({PrimValue::integer(2), PrimValue::integer(1)}), false},
  };
  // The displayed key names the failing case.
  for (const auto& c : cases) EXPECT_EQ(d.contains_key(c.k), c.contained) << c.k.display();
}

// A lookup of a missing key must throw without adding the key, unlike operator[] of a std::map.
// The key list is read again afterwards to show this.
TEST(DelayedDict, MissingKeyIsAFaultAndChangesNothing) {
  auto d = DelayedDict<int>::from_map(dict_map_from_entries<int>({{key(1), 5}}));
  try {
    (void)d.get(key(9));
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Dict key `9` was not found in the dict");
  }
  EXPECT_EQ(keys_of(d), std::vector<DictKey>{key(1)});
  EXPECT_EQ(d.get(key(1)), 5);
  // With one key stored, position 1 is past the end of the keys array, which faults as other
  // arrays do.
  EXPECT_THROW((void)d.keys().call_element(std::vector<std::uint64_t>{1}), InternalError);
}

TEST(DelayedDict, EmptyDictionary) {
  auto d = DelayedDict<int>::from_map({});
  // An empty dictionary still has a keys array with one axis, of length zero.
  EXPECT_EQ(d.keys().shape(), ArrayDims{0});
  EXPECT_FALSE(d.contains_key(key(0)));
  EXPECT_TRUE(materialize_dict_entries(d).empty());
}

TEST(DelayedDict, SharingMappingAndMaterialisation) {
  auto shared = make_shared_value(dict_map_from_entries<int>({{key("b"), 1}, {key("a"), 2}}));
  auto d = DelayedDict<int>::from_shared_map(shared);
  // The three callables are the function behind the keys array, the membership test and the value
  // lookup.
  EXPECT_EQ(shared->ref_count(), 4u);  // the handle here and one per callable
  auto copy = d.clone();
  EXPECT_EQ(shared->ref_count(), 4u);  // a clone shares the callables

  int conversions = 0;
  // The conversion wraps the value lookup, and its result is not stored. The counter is captured
  // by reference, so it has to outlive the mapped dictionary.
  auto mapped = std::move(copy).map_values<std::string>([&conversions](int&& v) {
    ++conversions;
    return std::to_string(v * 10);
  });
  EXPECT_EQ(conversions, 0);
  EXPECT_EQ(mapped.get(key("a")), "20");
  EXPECT_EQ(mapped.get(key("a")), "20");
  EXPECT_EQ(conversions, 2);  // converted on every lookup

  // The entries come out in key order with converted values: 1 under "b" becomes "10" and stands
  // first, though "a" sorts before it.
  auto entries = materialize_dict_entries(mapped);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.nth(0)->first, key("b"));
  EXPECT_EQ(entries.nth(0)->second, "10");
  EXPECT_EQ(entries.nth(1)->first, key("a"));

  // A keys array holding a key twice gives one entry at its first position.
  auto twice = DelayedDict<int>(DelayedArray<DictKey>::from_vec({key(7), key(8), key(7)}),
                                make_key_fn<bool>([](const DictKey&) { return true; }),
                                make_key_fn<int>([](const DictKey& k) { return int(std::get<std::int64_t>(std::get<PrimValue>(k.v).v)); }));
  // The keys 7, 8, 7 give two entries, 7 and then 8.
  auto m = materialize_dict_entries(twice);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.nth(0)->first, key(7));
}

// A keys array may hold keys that the membership test excludes (a dictionary
// combined with one lacking some keys): they have no value and are skipped.
TEST(DelayedDict, MaterialisationSkipsKeysOutsideTheMembership) {
  // The three parts are passed separately and need not agree: the keys array lists 2 while the
  // membership test denies it.
  auto partial = DelayedDict<int>(DelayedArray<DictKey>::from_vec({key(1), key(2), key(3)}),
                                  make_key_fn<bool>([](const DictKey& k) { return !(k == key(2)); }),
                                  make_key_fn<int>([](const DictKey& k) {
                                    // Throwing here proves the order of calls: membership has to
                                    // be asked before the value, otherwise materialising this
                                    // dictionary would fail.
                                    if (k == key(2)) throw InternalError("no value for a key outside the membership");
                                    // Both std::get calls throw on another kind of key, so this
                                    // function fits dictionaries whose keys are plain integers, as
                                    // here.
                                    return int(std::get<std::int64_t>(std::get<PrimValue>(k.v).v));
                                  }));
  auto m = materialize_dict_entries(partial);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.nth(0)->first, key(1));
  EXPECT_EQ(m.nth(1)->first, key(3));
}

}  // namespace delayed_dict_test
}  // namespace corvane::model
