// Delayed arrays: sources, row-major order, element access, clones and the
// axis and index transformations.
#include "corvane_model/delayed_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_model/tests/delayed_array_fixtures.h"

namespace corvane::model {
namespace delayed_array_test {

// A value type that holds arrays of itself: the array must be usable while
// its element type is still incomplete.
struct Tree {
  std::vector<DelayedArray<Tree>> children;
};

using testing::elements;
using testing::index_names;
using testing::ix;

// Gives a one-axis array as long as the list, so the element at [i] is v[i]; the list is moved in
// because the callers have no further use for it.
DelayedArray<std::string> letters(std::vector<std::string> v) {
  return DelayedArray<std::string>::from_vec(std::move(v));
}

// Each shape is read twice, once by for_each (inside elements) and once by pulling from iter(), so
// the two ways of walking an array are held to the same order.
TEST(DelayedArray, RowMajorOrderAndEmptyShapes) {
  struct Case {
    ArrayDims shape;
    std::vector<std::string> expected;
  };
  // The expected texts are the index components joined, with the last one changing fastest. An
  // empty index joins to "", which is why the shape without axes expects one empty text and not an
  // empty list.
  const Case cases[] = {
      {{2, 3}, {"00", "01", "02", "10", "11", "12"}},
      {{2, 0, 3}, {}},        // a zero-length axis: no element, no call
      {{}, {""}},             // no axes: one element at the empty index
      {{0}, {}},
      {{1, 1, 2}, {"000", "001"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elements(index_names(c.shape)), c.expected) << dims_text(c.shape);
    std::vector<std::string> via_iter;
    // The array here is a temporary that is gone after this statement, so the iterator must itself
    // keep what the later next() calls read.
    auto it = index_names(c.shape).iter();
    while (auto x = it.next()) via_iter.push_back(*x);
    EXPECT_EQ(via_iter, c.expected);
  }
}

TEST(DelayedArray, EmptinessIsAnAxisOfLengthZeroNotAWrappedProduct) {
  // Two axes of 2^32 multiply to 2^64, which wraps to 0 in 64 bits. An emptiness test built on
  // that product would call this array empty.
  const std::uint64_t big = std::uint64_t{1} << 32;
  auto a = index_names({big, big});
  EXPECT_FALSE(a.is_empty());
  // The failure has to come from the shape, since a walk over 2^64 elements would not end. It
  // arrives as an error value and not as an exception.
  auto m = a.materialize();
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().message(),
            "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\nPossible "
            "fix: ensure the data matches the declared shape.");
  EXPECT_TRUE(index_names({2, 0, 3}).is_empty());
  // No value stands for a product that does not fit, which keeps it apart from a true count of 0.
  EXPECT_EQ(element_count(ArrayDims{big, big}), std::nullopt);
  // The zero axis comes last, after big * big has already overflowed, and must still decide the
  // result.
  EXPECT_EQ(element_count(ArrayDims{big, big, 0}), 0u);
  // The product over no axes is 1, matching the one element found at the empty index above.
  EXPECT_EQ(element_count(ArrayDims{}), 1u);
}

// An index is accepted by get when it has one component per axis and each is below its axis
// length. For shape {2, 3}, {2, 0} fails on axis 0 and {0} has too few components; both give no
// value and do not throw.
TEST(DelayedArray, GetChecksTheIndexAndAsScalarNeedsNoAxes) {
  auto a = index_names({2, 3});
  EXPECT_EQ(a.get(ix({1, 2})), "12");
  EXPECT_EQ(a.get(ix({2, 0})), std::nullopt);
  EXPECT_EQ(a.get(ix({0})), std::nullopt);
  EXPECT_EQ(a.as_scalar(), std::nullopt);
  EXPECT_EQ(index_names({}).as_scalar(), "");
  EXPECT_EQ(a.len_at(1), 3u);
  EXPECT_EQ(a.len_at(2), std::nullopt);
}

// Reading [1, 0] as "10" tells the two axes apart: a transposed result would give "01" there, and
// the shape {2, 2} alone would not show it.
TEST(DelayedArray, MaterializeKeepsShapeAndOrder) {
  auto m = index_names({2, 2}).materialize();
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->shape(), (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(m->at(ix({1, 0})), "10");
}

TEST(DelayedArray, CollectingResultsStopsAtTheFirstFailure) {
  using R = Result<std::string, int>;
  std::vector<R> good;
  good.emplace_back(std::string("a"));
  good.emplace_back(std::string("b"));
  auto ok = DelayedArray<std::string>::try_from_vec(std::move(good));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(elements(*ok), (std::vector<std::string>{"a", "b"}));
  // Two different errors follow one good item, so the result 1 shows that the earliest failure in
  // list order is reported, not the last.
  std::vector<R> bad;
  bad.emplace_back(std::string("a"));
  bad.emplace_back(err(1));
  bad.emplace_back(err(2));
  auto failed = DelayedArray<std::string>::try_from_vec(std::move(bad));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), 1);
}

// Covers two sources with different rules: one built from a list looks at the first component and
// ignores the rest, while one built from an owned array wants a component for each axis.
TEST(DelayedArray, SourcesCheckTheirIndex) {
  auto v = letters({"a", "b", "c"});
  EXPECT_EQ(v.shape(), ArrayDims{3});
  EXPECT_EQ(v.call_element(ix({1, 7})), "b");  // components after the first are ignored
  try {
    (void)v.call_element(ix({3}));
    // Reached when nothing was thrown. Without it the handler would be skipped and the test would
    // pass unnoticed.
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Index 3 exceeds length 3");
  }
  EXPECT_THROW((void)v.call_element(ix({})), InternalError);

  // Strides {1, 2} store the data column by column: [i, j] lies at i + 2j, so [0, 1] is item 2,
  // "b", and [1, 0] is item 1, "d". Reading in row-major order must follow the strides and give a
  // to f.
  auto owned = ast::NdArray<std::string>::from_shape_strides_vec({2, 3}, {1, 2}, {"a", "d", "b", "e", "c", "f"});
  ASSERT_TRUE(owned.ok());
  auto o = DelayedArray<std::string>::from_owned_array(std::move(owned).value());
  EXPECT_EQ(elements(o), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // By strides alone [2, 0] would land on item 2, which exists, so the check has to be made
  // against each axis length and not against the size of the data.
  EXPECT_THROW((void)o.call_element(ix({2, 0})), InternalError);
  EXPECT_THROW((void)o.call_element(ix({0})), InternalError);
}

// Counts the copies made of it: clones of arrays must copy no element.
struct Counted {
  // One counter for all instances, so a test that reads it must set it to zero first.
  static inline int copies = 0;
  int v = 0;
  explicit Counted(int x) : v(x) {}
  Counted(const Counted& o) : v(o.v) { ++copies; }
  // Moves leave the counter alone, so handing the list over to an array is not mistaken for
  // copying its elements.
  Counted(Counted&&) = default;
};

TEST(DelayedArray, ClonesCopyNoElement) {
  std::vector<Counted> items;
  for (int i = 0; i < 100; ++i) items.emplace_back(i);
  // Counting starts here, so that nothing done while filling the list enters the checks below.
  Counted::copies = 0;
  auto a = DelayedArray<Counted>::from_vec(std::move(items));
  auto rolled = a.clone().roll(0, 3);
  std::vector<DelayedArray<Counted>> clones;
  for (int i = 0; i < 1000; ++i) clones.push_back(rolled.clone());
  auto selected = clones.back().select(0, ix({5, 6}));
  EXPECT_EQ(Counted::copies, 0);
  // The selection maps position 1 to 6 of the rolled array, and the roll by 3 maps 6 to 3 of the
  // source.
  EXPECT_EQ(selected.call_element(ix({1})).v, 3);  // one element read: one copy
  EXPECT_EQ(Counted::copies, 1);
  // The 1000 clones share the roll's own function, so they add no reference to the function
  // underneath it.
  EXPECT_EQ(a.element_fn()->ref_count(), 2u);  // a itself and the roll over it
}

// The element at position i comes from (i - shift) mod n. With n = 4, shift 6 acts as 2 and
// position 0 reads position 2, "c". INT64_MIN has no 64-bit negation, so the source position
// cannot be found by negating the shift first.
TEST(DelayedArray, Roll) {
  struct Case {
    std::int64_t shift;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1, {"d", "a", "b", "c"}},
      {-1, {"b", "c", "d", "a"}},
      {6, {"c", "d", "a", "b"}},
      {0, {"a", "b", "c", "d"}},
      {INT64_MIN, {"a", "b", "c", "d"}},  // 2^63 is a multiple of 4
      {INT64_MAX, {"b", "c", "d", "a"}},  // 2^63 - 1 = -1 mod 4
  };
  for (const auto& c : cases)
    EXPECT_EQ(elements(letters({"a", "b", "c", "d"}).roll(0, c.shift)), c.expected) << c.shift;
  // Along axis 1 of a 2x3 array; an axis equal to ndim leaves it unchanged.
  EXPECT_EQ(elements(index_names({2, 3}).roll(1, 1)), (std::vector<std::string>{"02", "00", "01", "12", "10", "11"}));
  EXPECT_EQ(elements(index_names({2, 3}).roll(2, 1)), elements(index_names({2, 3})));
}

// The chosen axis takes the length of the position list, in list order and with repeats kept: with
// {4, 0, 4}, the element at [1, 1] reads [1, 0]. An empty list gives an axis of length zero.
TEST(DelayedArray, Select) {
  auto s = index_names({2, 5}).select(1, ix({4, 0, 4}));
  EXPECT_EQ(s.shape(), (ArrayDims{2, 3}));
  EXPECT_EQ(elements(s), (std::vector<std::string>{"04", "00", "04", "14", "10", "14"}));
  EXPECT_EQ(index_names({3}).select(0, ix({})).shape(), ArrayDims{0});
  EXPECT_EQ(index_names({3}).select(1, ix({7})).shape(), ArrayDims{3});  // axis == ndim: a clone
  try {
    (void)letters({"a", "b", "c"}).select(0, ix({3}));
    // The bad position is refused by select itself, before an element is read.
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Index 3 exceeds length 3");
  }
  // The selected array checks its own index too.
  EXPECT_THROW((void)s.call_element(ix({0, 3})), InternalError);
}

// Removing an axis fixes its position at 0: index {1, 2} of the result reads {1, 0, 2} of the
// source. An axis of length zero has no such position and is a fault, while an axis number past
// the last one changes nothing.
TEST(DelayedArray, RemoveAxisAndRows) {
  auto r = index_names({2, 1, 3}).remove_axis(1);
  EXPECT_EQ(r.shape(), (ArrayDims{2, 3}));
  EXPECT_EQ(r.call_element(ix({1, 2})), "102");
  EXPECT_EQ(index_names({2, 1, 3}).remove_axis(5).shape(), (ArrayDims{2, 1, 3}));
  try {
    (void)index_names({0, 4}).remove_axis(0);
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Cannot remove axis of length zero");
  }

  auto rows = index_names({2, 3}).rows();
  EXPECT_EQ(rows.shape(), ArrayDims{2});
  auto row = rows.call_element(ix({1}));
  EXPECT_EQ(row.shape(), ArrayDims{3});
  EXPECT_EQ(elements(row), (std::vector<std::string>{"10", "11", "12"}));
  // With a single axis, each row is an array without axes, so its value is read by as_scalar. An
  // array that has no axes to begin with has no rows at all and faults.
  auto scalar_rows = index_names({4}).rows();
  EXPECT_EQ(scalar_rows.call_element(ix({2})).as_scalar(), "2");
  EXPECT_THROW((void)index_names({}).rows(), InternalError);
  EXPECT_THROW((void)rows.call_element(ix({2})), InternalError);
}

TEST(DelayedArray, StackChecksEveryInnerShape) {
  auto three = DelayedArray<DelayedArray<std::string>>::from_vec(
      {letters({"a", "b"}), letters({"c", "d"}), letters({"e", "f"})});
  // The outer axes come before the inner ones: {3} arrays of {2} give {3, 2}, and [2, 1] reads
  // element 1 of array 2.
  auto s = DelayedArray<std::string>::stack(three);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->shape(), (ArrayDims{3, 2}));
  EXPECT_EQ(s->call_element(ix({2, 1})), "f");
  EXPECT_EQ(elements(*s), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

  auto unequal = DelayedArray<DelayedArray<std::string>>::from_vec({letters({"a", "b"}), letters({"c", "d", "e"})});
  auto bad = DelayedArray<std::string>::stack(unequal);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(),
            "Array shape mismatch between `[2]` and `[3]`.\n\nBoth operands of an elementwise operation or "
            "comparison must have the same shape.");

  // With no inner array to ask, the inner shape is unknown, so the result is {0} for both outer
  // shapes, {2, 0} included. The element function throws to show that stack does not call it.
  for (ArrayDims outer : {ArrayDims{0}, ArrayDims{2, 0}}) {
    auto empty = DelayedArray<DelayedArray<std::string>>::from_fn(
        outer, [](IndexView) -> DelayedArray<std::string> { throw InternalError("never asked"); });
    auto e = DelayedArray<std::string>::stack(empty);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->shape(), ArrayDims{0});
    try {
      (void)e->call_element(ix({0}));
      FAIL();
    } catch (const InternalError& x) {
      EXPECT_STREQ(x.what(), "Index out of bounds");
    }
  }
}

TEST(DelayedArray, MapIsLazyAndHoldsIncompleteElementTypes) {
  int calls = 0;
  // The counter is captured by reference and must outlive the mapped array. Building the map calls
  // nothing, and reading one of the four elements calls the function once.
  auto mapped = index_names({2, 2}).map<std::size_t>([&calls](std::string&& s) {
    ++calls;
    return s.size();
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(mapped.call_element(ix({1, 1})), 2u);
  EXPECT_EQ(calls, 1);

  Tree leaf;
  Tree t{{DelayedArray<Tree>::from_vec({leaf, leaf})}};
  EXPECT_EQ(t.children[0].shape(), ArrayDims{2});
}

}  // namespace delayed_array_test
}  // namespace corvane::model
