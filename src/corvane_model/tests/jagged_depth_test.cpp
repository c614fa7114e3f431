// Depth rules of the jagged containers: million-deep nested lists are
// copied, compared, written, hashed and freed without recursion; jagged
// arrays stop at 1,000 levels with the coded error at every constructor
// that adds levels, and 1,000 levels work everywhere; a million wrapped
// element functions are freed without recursion and a call through them
// ends with a value or the stack guard's error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/jagged_array.h"
#include "corvane_model/jagged_debug.h"
#include "corvane_model/subscript_value.h"
#include "corvane_model/tests/jagged_fixtures.h"
#include "corvane_typing/debug_forms.h"
#include "support/tests/deep_depth.h"

namespace corvane::model {
namespace jagged_depth_test {

using testing::Int;
using testing::IntJagged;

// Builds from the inside out with a loop, so the builder needs no deep stack: chain(2) gives
// [[1]].
NestedVec<Int> chain(int depth) {
  NestedVec<Int> v = NestedVec<Int>::leaf(1);
  for (int i = 0; i < depth; ++i) {
    NestedVec<Int>::List l;
    // Moving the value keeps each step cheap; copying it would walk the whole chain again at every
    // level.
    l.push_back(std::move(v));
    v = NestedVec<Int>::list(std::move(l));
  }
  return v;
}

// Runs the value's own hash through a real hasher, with the callback writing each leaf as one
// word. The result is only compared with other results of this function.
std::uint64_t hash_of(const NestedVec<Int>& v) {
  Hasher h;
  HasherStream s(h);
  v.hash(s, [](HashStream& t, Int x) { t.word(static_cast<std::uint64_t>(x)); });
  return h.finish();
}

// The depth comes from deep_test_depth(), so the expected sizes and messages are computed from it
// and not written out.
TEST(JaggedDepth, MillionDeepNestedList) {
  const int depth = corvane::testing::deep_test_depth();
  {
    const NestedVec<Int> v = chain(depth);
    // This is a real copy of the chain. Both chains are released at the end of this block, before
    // the next one is built.
    const NestedVec<Int> copy = v;
    EXPECT_TRUE(v.equals(copy, [](Int a, Int b) { return a == b; }));
    EXPECT_EQ(hash_of(v), hash_of(copy));
    std::string out;
    copy.write_json(out, [](std::string& o, Int x) { o += std::to_string(x); });
    // One bracket per level on each side plus the digit: a depth of 3 gives "[[[1]]]", which is 7
    // characters.
    EXPECT_EQ(out.size(), 2 * static_cast<std::size_t>(depth) + 1);
    // Starts two characters before the digit and takes five, so it shows the innermost two levels
    // without printing the whole text.
    EXPECT_EQ(out.substr(depth - 2, 5), "[[1]]");

    // Debug output goes through the stack-guarded writer.
    std::string text;
    ast::StringDebugSink sink(text);
    ast::DebugOut o(sink);
    // Unlike the walks above, this writer is expected to give up at this depth, and it does so
    // with an exception instead of exhausting the stack.
    EXPECT_THROW(write_nested_vec_debug(o, v, [](ast::DebugOut& x, Int i) { x.integer(i); }), InternalError);
  }

  NestedVec<ElementValue> deep = NestedVec<ElementValue>::leaf(ElementValue::scalar(ast::Number(1)));
  for (int i = 0; i < depth; ++i) {
    NestedVec<ElementValue>::List l;
    l.push_back(std::move(deep));
    deep = NestedVec<ElementValue>::list(std::move(l));
  }
  // The declared level count matches the real one, so the limit of 1,000 is the only reason to
  // refuse. `deep` is passed by copy because it is needed once more below.
  auto refused = JaggedArray::make(deep, static_cast<std::uint64_t>(depth));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "Could not convert value from jagged array of " + std::to_string(depth) +
                                           " levels to jagged array of at most 1000 levels");
  // With 3 declared levels the count is within the limit, but the leaf lies far deeper, so the
  // error is about the depth and not the limit.
  auto misplaced = JaggedArray::make(std::move(deep), 3);
  ASSERT_FALSE(misplaced.ok());
  EXPECT_EQ(misplaced.error().kind(), typing::ConversionErrorKind::JaggedArrayDepthUndetermined);
}

TEST(JaggedDepth, ThousandLevelsWorkAndOneMoreIsRefused) {
  IntJagged a = IntJagged::single(1);
  // The fixture throws if a stack is refused, so finishing the loop shows that the first 1,000
  // levels are accepted. The next level uses from_sub_arrays directly, to get at the error.
  for (int i = 0; i < 1000; ++i) a = testing::stacked({a});
  ASSERT_EQ(a.dim(), 1000u);
  auto refused = IntJagged::from_sub_arrays({a});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(std::get<typing::ConversionError>(refused.error()).message(),
            "Could not convert value from jagged array of 1001 levels to jagged array of at most 1000 levels");

  // Each level holds a single child, so the shape is 1,000 ones.
  EXPECT_EQ(a.shape(), JaggedShape(1000, std::uint64_t{1}));
  // The elements are taken from a copy, which leaves `a` usable for the checks that follow.
  auto it = IntJagged(a).into_elements();
  EXPECT_EQ(it.next(), 1);
  // The empty optional marks the end, so the array holds exactly one element.
  EXPECT_EQ(it.next(), std::nullopt);
  EXPECT_TRUE(jagged_arrays_equal(a, a.clone(), [](Int x, Int y) { return x == y; }));
  EXPECT_EQ(testing::nested_text(a), std::string(1000, '[') + "1" + std::string(1000, ']'));
  auto dense = from_jagged(a);
  ASSERT_TRUE(dense.ok());
  EXPECT_EQ(dense.value().call_element(std::vector<std::uint64_t>(1000, 0)), 1);
  // Fixing an index on each of the 1,000 levels leaves none, which is why the result is read
  // through root_element.
  auto view = IntJagged(a).subscript(std::vector<JaggedSubscript>(1000, JaggedSubscript::fixed(0)));
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->root_element(), 1);

  // The same depth as a subscript value and as stored data.
  using SVJagged = DelayedJaggedArray<SubscriptValue>;
  SVJagged s = SVJagged::single(SubscriptValue::constant(ast::Number(1)));
  for (int i = 0; i < 1000; ++i) s = std::move(SVJagged::stack({s})).value();
  const SubscriptValue value = SubscriptValue::jagged(s);
  std::string out;
  ASSERT_TRUE(write_json(out, value).ok());
  // The stored form carries the level count next to the nested data.
  EXPECT_EQ(out, "{\"data\":" + std::string(1000, '[') + "1" + std::string(1000, ']') + ",\"dim\":1000}");
  EXPECT_TRUE(value == SubscriptValue::jagged(s.clone()));
  // Equal values must have equal hashes, or lookups in hashed containers would miss them.
  EXPECT_EQ(SubscriptValueHash{}(value), SubscriptValueHash{}(SubscriptValue::jagged(s.clone())));

  NestedVec<ElementValue> data = NestedVec<ElementValue>::leaf(ElementValue::scalar(ast::Number(1)));
  for (int i = 0; i < 1000; ++i) {
    NestedVec<ElementValue>::List l;
    l.push_back(std::move(data));
    data = NestedVec<ElementValue>::list(std::move(l));
  }
  // Passes a copy, since `data` is wrapped in one more list below to go past the limit.
  auto record = JaggedArray::make(data, 1000);
  ASSERT_TRUE(record.ok());
  const auto stored = delayed_jagged_from_record(make_shared_value(std::move(record).value()));
  EXPECT_EQ(stored.shape(), JaggedShape(1000, std::uint64_t{1}));
  EXPECT_EQ(DelayedJaggedArray<ElementValue>(stored).into_elements().next(), ElementValue::scalar(ast::Number(1)));
  NestedVec<ElementValue>::List one_more;
  one_more.push_back(std::move(data));
  // Both the nesting and the declared count are 1,001, so the refusal comes from the limit and not
  // from a mismatch.
  EXPECT_FALSE(JaggedArray::make(NestedVec<ElementValue>::list(std::move(one_more)), 1001).ok());
}

// Every constructor that adds levels refuses the 1,001st with the same
// coded conversion error, and a misplaced leaf with the depth error.
TEST(JaggedDepth, RefusalsCarryTheirCodeAndDebugForm) {
  IntJagged thousand = IntJagged::single(1);
  for (int i = 0; i < 1000; ++i) thousand = testing::stacked({thousand});
  NestedVec<ElementValue> nested = NestedVec<ElementValue>::leaf(ElementValue::scalar(ast::Number(1)));
  // Goes one level past the limit, one more than the loop above. The same value serves as the
  // record that is too deep and, at the end, as the one with a misplaced leaf.
  for (int i = 0; i < 1001; ++i) {
    NestedVec<ElementValue>::List l;
    l.push_back(std::move(nested));
    nested = NestedVec<ElementValue>::list(std::move(l));
  }
  // 1,001 axes of length 1 hold one value. The dense array accepts them, so the refusal in the
  // table comes from the conversion to nested lists.
  auto dense = ast::NdArray<Int>::from_shape_vec(std::vector<std::size_t>(1001, 1), {1});
  ASSERT_TRUE(dense.ok());

  struct Case {
    const char* name;
    Result<Unit, typing::ConversionError> outcome;
  };
  // Drops the success value so that constructors with different result types fit in one table. An
  // unexpected success is kept as Unit and then fails the check in the loop.
  auto unit_of = [](auto r) -> Result<Unit, typing::ConversionError> {
    if (r.ok()) return Unit{};
    return err(std::move(r).error());
  };
  auto stacked = IntJagged::from_sub_arrays({thousand});
  // Confirms the failure before the table below reads the error out of the result.
  ASSERT_FALSE(stacked.ok());
  const std::vector<Case> cases = {
      {"from_sub_arrays", err(std::get<typing::ConversionError>(stacked.error()))},
      {"stack", err(std::get<typing::ConversionError>(IntJagged::stack({thousand, thousand}).error()))},
      {"record", unit_of(JaggedArray::make(nested, 1001))},
      {"from_array", unit_of(NestedVec<Int>::from_array(dense.value()))},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.outcome.ok()) << c.name;
    const typing::ConversionError& e = c.outcome.error();
    EXPECT_EQ(e.kind(), typing::ConversionErrorKind::CouldNotConvertValue) << c.name;
    EXPECT_EQ(e.code().text(), "E-TE0500") << c.name;
    EXPECT_EQ(ast::debug(e),
              "CouldNotConvertValue { from: \"jagged array of 1001 levels\", to: \"jagged array of at most 1000 "
              "levels\" }")
        << c.name;
  }

  // A leaf one level short of the record's levels.
  auto misplaced = JaggedArray::make(std::move(nested), 1000);
  // The leaf sits at level 1,001 while the record declares 1,000, a count within the limit, so
  // this reports the depth error and not the conversion error.
  ASSERT_FALSE(misplaced.ok());
  EXPECT_EQ(misplaced.error().code().text(), "E-TE0502");
  EXPECT_EQ(ast::debug(misplaced.error()), "JaggedArrayDepthUndetermined");
  EXPECT_EQ(misplaced.error().message(),
            "Could not determine the depth of the jagged array.\n\nPossible fix: ensure all sub-arrays have a "
            "consistent nesting depth.");
}

TEST(JaggedDepth, MillionWrappedElementFunctions) {
  const int depth = corvane::testing::deep_test_depth();
  IntJagged a = testing::rows({{1}, {2, 3}});
  // Each map wraps the function before it and adds 1, so reading one element runs through the
  // whole chain of wrappers.
  for (int i = 0; i < depth; ++i) a = std::move(a).map<Int>([](Int x) { return x + 1; });
  const IntJagged copy = a.clone();
  try {
    // Path {1, 1} picks the 3 in [[1], [2, 3]], and each wrapper adds 1. Whether the call
    // completes depends on the stack left, so the guard's error is accepted too.
    EXPECT_EQ(copy.element_at(std::vector<std::uint64_t>{1, 1}), 3 + depth);
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "element functions of a delayed array nested too deeply for the remaining stack");
  }
  // The shape is still readable after so many maps: the root has its two rows, whichever way the
  // element call ended.
  EXPECT_EQ(copy.node_at({}), JaggedNode::node(2));
}

// A value nested a million tuples deep: the walks that recurse per level
// (copy, equality, hashing, JSON) finish or stop with an InternalError;
// release never recurses.
template <class Walk>
void finishes_or_stops(Walk&& walk) {
  // The exact message is checked, so an InternalError raised for another reason still fails the
  // test.
  try {
    walk();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "a value nested too deeply for the remaining stack");
  }
}

TEST(JaggedDepth, MillionDeepTuples) {
  const int depth = corvane::testing::deep_test_depth();
  SubscriptValue s = SubscriptValue::constant(ast::Number(1));
  ElementValue e = ElementValue::scalar(ast::Number(1));
  for (int i = 0; i < depth; ++i) {
    std::vector<SubscriptValue> items;
    // Moved and not copied, because copying is one of the walks that may stop at this depth; the
    // loop itself has to succeed.
    items.push_back(std::move(s));
    s = SubscriptValue::tuple(std::move(items));
    std::vector<ElementValue> parts;
    parts.push_back(std::move(e));
    e = ElementValue::tuple(std::move(parts));
  }
  // Each walk runs in its own call, so one that stops early does not keep the later ones from
  // running. If the copy succeeds, it is also released here.
  finishes_or_stops([&] { SubscriptValue copy = s; });
  finishes_or_stops([&] { EXPECT_TRUE(s == s); });
  finishes_or_stops([&] { SubscriptValueHash{}(s); });
  finishes_or_stops([&] {
    std::string out;
    (void)write_json(out, s);
  });
  finishes_or_stops([&] { ElementValue copy = e; });
  finishes_or_stops([&] { EXPECT_TRUE(e == e); });
}

}  // namespace jagged_depth_test
}  // namespace corvane::model
