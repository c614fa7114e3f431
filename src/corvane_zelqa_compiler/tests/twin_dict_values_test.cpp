// Dictionary values at their edges: repeated keys when materialised, empty
// dictionaries, derived dictionaries that fail for one key or lack a key of
// the left operand, and views of operands that are no dictionary.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/delayed_dict.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/dict_views.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {
namespace twin_dict_values_test {

using namespace testing_values;
using namespace testing_eval;
using model::DictKey;
using model::PrimValue;
namespace bnd = typing::binary_numeric_dict;

// Shorthand for an integer key, used on both sides of the lookups in this file.
DictKey ik(std::int64_t i) { return DictKey::prim(PrimValue::integer(i)); }

// The map is filled at once from the entries, in contrast to the dictionaries below that are made
// from callables and compute their values on demand.
DictValue dict_of(std::vector<std::pair<DictKey, EvalValue>> entries) {
  return DictValue::from_map(model::dict_map_from_entries(std::move(entries)));
}

typing::BinaryNumericDictBox scalar_box() { return typing::BinaryNumericDictBox(typing::BinaryNumericDict(bnd::Scalar{})); }
// The evidence for one level of dictionary whose values are scalars: the arithmetic on the values
// themselves is left to the nested `scalar_box()`.
bnd::DictLevel dict_level() {
  const ast::LType scalar(ast::Type::make(ast::ty::Scalar{}));
  return bnd::DictLevel{scalar, scalar, scalar_box()};
}

TEST(TwinDictValues, ARepeatedKeyKeepsItsFirstPlaceAndTheLaterValue) {
  // Keys 5, 6, 5: `get` answers with the number of calls so far, so the
  // value of the second 5 is the third call's.
  auto calls = std::make_shared<std::int64_t>(0);
  // The key function below captures its own copy of this list, since a delayed array reads its
  // elements later than it is made.
  const std::vector<DictKey> order = {ik(5), ik(6), ik(5)};
  auto keys = model::DelayedArray<DictKey>::from_fn(model::ArrayDims{3}, [order](model::IndexView i) {
    return order.at(static_cast<std::size_t>(i[0]));
  });
  // Nothing is looked up at construction. The counter sits behind a shared pointer, so that copies
  // of the callable still count together.
  DictValue d(std::move(keys), model::make_key_fn<bool>([](const DictKey&) { return true; }),
              model::make_key_fn<EvalValue>([calls](const DictKey&) { return I(++*calls); }));
  // Materialising asks for the keys in order and calls `get` for each: 5 gives 1, 6 gives 2, and
  // the second 5 gives 3, which replaces the 1 but leaves 5 in first place.
  const model::DictMap<EvalValue> m = model::materialize_dict_entries(d);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.nth(0)->first, ik(5));
  EXPECT_EQ(text(m.nth(0)->second), "Constant(Integer(3))");
  EXPECT_EQ(m.nth(1)->first, ik(6));
  EXPECT_EQ(text(m.nth(1)->second), "Constant(Integer(2))");
}

TEST(TwinDictValues, EmptyDictionariesAreAllEqual) {
  // Two ways to have no entries: a stored map without entries, and callables that throw when a key
  // or a value is asked for.
  const EvalValue stored = EvalValue::dict(dict_of({}));
  // An empty dictionary built from callables, with no key array entries.
  const EvalValue built = EvalValue::dict(
      DictValue(model::DelayedArray<DictKey>::from_fn(model::ArrayDims{0},
                                                      [](model::IndexView) -> DictKey {
                                                        // Printing, comparing and hashing must all work from
                                                        // the length 0 alone; a read of a key would end the
                                                        // test with this exception.
                                                        throw InternalError("no key may be read");
                                                      }),
                model::make_key_fn<bool>([](const DictKey&) { return false; }),
                model::make_key_fn<EvalValue>([](const DictKey&) -> EvalValue { throw InternalError("no get"); })));
  EXPECT_EQ(text(stored), "Dict({})");
  EXPECT_EQ(text(built), "Dict({})");
  EXPECT_TRUE(value_eq(stored, built));
  // Equal values must have equal hashes, however they were built, or a hashed container would keep
  // both.
  EXPECT_EQ(value_hash(stored), value_hash(built));
  EXPECT_FALSE(value_eq(stored, EvalValue::dict(dict_of({{ik(1), I(1)}}))));
  const DictValue& d = stored.as<ValueKind::Dict>();
  // No entries still means one axis, of length 0, and not a shape without axes, which would hold
  // one element.
  EXPECT_EQ(d.keys().shape(), (model::ArrayDims{0}));
  for (std::int64_t k : {0, 1, -1}) EXPECT_FALSE(d.contains_key(ik(k))) << k;
  EXPECT_TRUE(model::materialize_dict_entries(d).empty());
}

TEST(TwinDictValues, ADerivedDictionaryFailsPerKeyAndKeepsTheOperandsKeys) {
  // {1: 10, 2: "s", 3: 30} * 2: the string fails at its own key only.
  typing::BinaryNumericDict dvs(bnd::PartialDictVsScalar{dict_level()});
  auto r = eval_binary_numeric(dvs, ast::BinaryNumericOp::Mul,
                               EvalValue::dict(dict_of({{ik(1), I(10)}, {ik(2), S("s")}, {ik(3), I(30)}})), I(2));
  // The operation as a whole succeeds although one value cannot be multiplied: values are computed
  // per key, when `get` asks for them.
  ASSERT_TRUE(r.ok()) << failure(r);
  const DictValue& d = r.value().as<ValueKind::Dict>();
  ASSERT_EQ(d.size(), 3u);
  // Key 2 is still a member. Membership follows the keys of the operand and says nothing about
  // whether the value can be computed.
  for (std::int64_t k : {1, 2, 3}) EXPECT_TRUE(d.contains_key(ik(k))) << k;
  EXPECT_FALSE(d.contains_key(ik(4)));
  // The failure arrives as a value of kind `Error`, not as a failed result, so a caller of `get`
  // has to check the kind.
  const EvalValue bad = d.get(ik(2));
  ASSERT_EQ(bad.kind(), ValueKind::Error);
  EXPECT_EQ(error_of(bad.as<ValueKind::Error>()).error.message(), "Could not convert value from string to Function");
  // The neighbour of the bad key is unaffected.
  EXPECT_NE(d.get(ik(3)).kind(), ValueKind::Error);

  // Two dictionaries: a key of the left only stays listed, but is no member.
  typing::BinaryNumericDict dvd(bnd::TotalDictVsTotalDict{dict_level()});
  auto sum = eval_binary_numeric(dvd, ast::BinaryNumericOp::Add,
                                 EvalValue::dict(dict_of({{ik(1), I(1)}, {ik(2), I(2)}})),
                                 EvalValue::dict(dict_of({{ik(1), I(10)}})));
  ASSERT_TRUE(sum.ok()) << failure(sum);
  const DictValue& s = sum.value().as<ValueKind::Dict>();
  // The size counts the listed keys, taken from the left operand, so it is 2 even though one of
  // them is no member. Code that walks the keys cannot take membership for granted.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.keys().call_element(std::vector<std::uint64_t>{1}), ik(2));
  EXPECT_TRUE(s.contains_key(ik(1)));
  // Key 2 is missing in the right operand, and a member of the sum must be in both.
  EXPECT_FALSE(s.contains_key(ik(2)));
}

TEST(TwinDictValues, ViewsOfOperandsThatAreNoDictionary) {
  struct Case {
    EvalValue operand;
    ast::DictOpKind op;
    std::string expected;
  };
  // One case for each of the three views, each with a different kind of operand; the message names
  // the kind it was given.
  const Case cases[] = {
      {I(3), ast::DictOpKind::Values, "Could not convert value from integer to Dict"},
      {S("d"), ast::DictOpKind::Keys, "Could not convert value from string to Dict"},
      {T({I(1)}), ast::DictOpKind::Items, "Could not convert value from tuple to Dict"},
  };
  for (const Case& c : cases) {
    auto r = eval_dict_op(c.operand, c.op);
    EXPECT_EQ(failure(r), c.expected);
    // The error may be read only if there is one; if a case were to succeed, the comparison above
    // reports it and the loop goes on.
    if (!r.ok()) {
      EXPECT_TRUE(r.error().call_stack.frames.empty());
    }
  }
}

TEST(TwinDictValues, WalkingValuesTwiceLooksEveryKeyUpTwice) {
  // Shared between the test and the callable, so that the test sees lookups made long after the
  // dictionary was moved away.
  auto gets = std::make_shared<int>(0);
  auto keys = model::DelayedArray<DictKey>::from_fn(model::ArrayDims{3}, [](model::IndexView i) {
    return ik(static_cast<std::int64_t>(i[0]));
  });
  DictValue d(std::move(keys), model::make_key_fn<bool>([](const DictKey&) { return true; }),
              model::make_key_fn<EvalValue>([gets](const DictKey&) {
                ++*gets;
                return I(0);
              }));
  auto r = eval_dict_op(EvalValue::dict(std::move(d)), ast::DictOpKind::Values);
  ASSERT_TRUE(r.ok()) << failure(r);
  // Making the view looks nothing up; the work is done when the set is walked.
  EXPECT_EQ(*gets, 0);
  for (int walk = 1; walk <= 2; ++walk) {
    auto all = collect_set(r.value().as<ValueKind::Set>());
    ASSERT_TRUE(all.ok());
    // All three values are 0, and still three elements are collected: the view keeps repeated
    // values apart.
    EXPECT_EQ(all->size(), 3u);
    // The count is 3 after the first walk and 6 after the second, so values are not remembered
    // between walks. A costly `get` is paid for again each time.
    EXPECT_EQ(*gets, 3 * walk);
  }
}

}  // namespace twin_dict_values_test
}  // namespace corvane::compiler
