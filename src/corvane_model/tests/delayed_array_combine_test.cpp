// Reductions over axes, pairing, equality, hashing and index enumeration of
// delayed arrays.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_array_compare.h"
#include "corvane_model/delayed_array_reduce.h"
#include "corvane_model/delayed_array_zip.h"
#include "corvane_model/tests/delayed_array_fixtures.h"

namespace corvane::model {
namespace delayed_array_combine_test {

using testing::elements;
using testing::index_names;
using testing::ix;

// The fold written out: "((0+a)+b)".
std::string add_text(std::string&& acc, std::string&& x) { return "(" + acc + "+" + x + ")"; }

// Each element of the operand is the text of its own index, so the result spells out which
// elements were folded and in what order. For shape [2, 3] reduced over axis 1, result element 0
// is built from 00, 01 and 02.
TEST(AxisReductions, LeftFoldInRowMajorOrderOfTheReducedAxes) {
  struct Case {
    ArrayDims shape;
    std::vector<std::uint64_t> axes;
    ArrayDims result_shape;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{2, 3}, {1}, {2}, {"(((0+00)+01)+02)", "(((0+10)+11)+12)"}},
      // Sorted, the repeat dropped: axes 0 and 2 reduced, axis 2 fastest.
      {{2, 3, 2}, {2, 0, 0}, {3}, {"((((0+000)+001)+100)+101)", "((((0+010)+011)+110)+111)",
                                   "((((0+020)+021)+120)+121)"}},
      // Every axis: no axes remain and one element folds all.
      {{2, 2}, {0, 1}, {}, {"((((0+00)+01)+10)+11)"}},
      // Axes at or beyond ndim are ignored ([1, 7] reduces axis 1 only).
      {{2, 2}, {1, 7}, {2}, {"((0+00)+01)", "((0+10)+11)"}},
      // A zero-length reduced axis yields the start at every index.
      {{2, 0}, {1}, {2}, {"0", "0"}},
  };
  for (const auto& c : cases) {
    // The start value is written into the text as well, so leaving it out or applying it twice
    // would change the result, as would any other grouping.
    auto r = sum_over_axes(index_names(c.shape), c.axes, std::string("0"), add_text);
    EXPECT_EQ(r.shape(), c.result_shape);
    EXPECT_EQ(elements(r), c.expected) << dims_text(c.shape);
  }
  // Shape [2, 3, 4] with axes [2, 0, 0] gives [3].
  EXPECT_EQ(sum_over_axes(index_names({2, 3, 4}), ix({2, 0, 0}), std::string("0"), add_text).shape(), ArrayDims{3});
}

TEST(AxisReductions, NothingKeptReturnsTheOperand) {
  auto a = index_names({2, 2});
  // For an operand of two axes, an empty list and the out-of-range axis 5 both leave no axis to
  // reduce.
  for (auto axes : {ix({}), ix({5})}) {
    auto r = product_over_axes(a, axes, std::string("1"), add_text);
    // Comparing the pointers shows that the same element function is handed back: nothing is
    // wrapped around it, and the start value 1 is not folded in.
    EXPECT_EQ(r.element_fn().get(), a.element_fn().get());
  }
}

TEST(AxisReductions, ProductAndOptionalFold) {
  // The elements are 1 to 6 in row-major order, so the rows multiply to 1*2*3 = 6 and 4*5*6 = 120.
  auto ints = DelayedArray<long>::from_fn({2, 3}, [](IndexView i) { return long(i[0] * 3 + i[1] + 1); });
  auto mul = [](long a, long b) { return a * b; };
  EXPECT_EQ(elements(product_over_axes(ints, ix({1}), 1L, mul)), (std::vector<long>{6, 120}));
  // The reduced axis has length 0 while the kept one has length 2, so there are two results, each
  // the untouched start 1. The value 5 never enters the product.
  EXPECT_EQ(elements(product_over_axes(DelayedArray<long>::from_fn({0, 2}, [](IndexView) { return 5L; }), ix({0}),
                                       1L, mul)),
            (std::vector<long>{1, 1}));

  using Opt = std::optional<std::string>;
  auto present = index_names({2, 2}).map<Opt>([](std::string&& s) { return Opt(std::move(s)); });
  auto min_text = [](std::string&& a, std::string&& b) { return "min(" + a + "," + b + ")"; };
  // With an absent start the first element becomes the accumulator as it is, so the text holds one
  // min of two elements and no trace of a start.
  EXPECT_EQ(elements(fold_over_axes(present, ix({0}), Opt(), min_text)),
            (std::vector<Opt>{"min(00,10)", "min(01,11)"}));
  // An absent start over a block whose first element is absent.
  auto absent = DelayedArray<Opt>::from_fn({1}, [](IndexView) { return Opt(); });
  // Reducing the only axis leaves a scalar. The two optionals mean different things: the outer one
  // says that there is a scalar, the inner one that its value is absent.
  EXPECT_EQ(fold_over_axes(absent, ix({0}), Opt(), min_text).as_scalar(), std::optional<Opt>(Opt()));
  // An absent element after a present accumulator is a fault.
  auto mixed = DelayedArray<Opt>::from_fn({2}, [](IndexView i) { return i[0] == 0 ? Opt("a") : Opt(); });
  // The first element makes the accumulator "a", and the second is then absent, which must raise
  // the internal error rather than be skipped.
  EXPECT_THROW((void)fold_over_axes(mixed, ix({0}), Opt(), min_text).as_scalar(), InternalError);
}

TEST(Zip, ShapesMustBeEqual) {
  auto z = zip_with(index_names({2, 3}), index_names({2, 3}),
                    [](std::string&& a, std::string&& b) { return a + "|" + b; });
  ASSERT_TRUE(z.ok());
  // Both sides are read at the same index, so the text shows 12 twice.
  EXPECT_EQ(z->call_element(ix({1, 2})), "12|12");

  struct Case {
    ArrayDims lhs, rhs;
    const char* message;  // null: they pair
  };
  // Shapes are compared axis by axis, not by element count: [0] and [0, 0] are both empty and
  // still do not pair. A scalar is not stretched to fit [4] either.
  const Case cases[] = {
      {{2, 3}, {3, 2},
       "Array shape mismatch between `[2, 3]` and `[3, 2]`.\n\nBoth operands of an elementwise operation or "
       "comparison must have the same shape."},
      {{}, {4},
       "Array shape mismatch between `[]` and `[4]`.\n\nBoth operands of an elementwise operation or comparison "
       "must have the same shape."},
      {{0}, {0, 0},
       "Array shape mismatch between `[0]` and `[0, 0]`.\n\nBoth operands of an elementwise operation or "
       "comparison must have the same shape."},
      {{0}, {0}, nullptr},
      {{}, {}, nullptr},
  };
  for (const auto& c : cases) {
    auto r = zip(index_names(c.lhs), index_names(c.rhs));
    if (!c.message) {
      EXPECT_TRUE(r.ok());
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(r.error().code().text(), "E-CE0100");
    EXPECT_FALSE(r.error().is_internal());
    EXPECT_EQ(ast::debug(r.error()),
              "ShapeMismatch { lhs: [" + dims_text(c.lhs) + "], rhs: [" + dims_text(c.rhs) + "] }");
  }
}

TEST(DelayedArrayError, ShapeErrorIsInternal) {
  // Unlike the shape mismatch above, which is caused by the operands and is not internal, this
  // error is marked internal in its flag, title and message.
  auto e = DelayedArrayError::shape_error("bad");
  EXPECT_EQ(e.message(), "Internal error: invalid array shape while evaluating an array value: bad.");
  EXPECT_EQ(e.code().text(), "E-CE0101");
  EXPECT_TRUE(e.is_internal());
  EXPECT_EQ(e.title(), "Internal invalid array shape");
  EXPECT_EQ(ast::debug(e), "ShapeError(\"bad\")");
}

// A new hasher is used for each call, so two results depend only on the arrays given and can be
// compared directly.
std::uint64_t hash_of(const DelayedArray<std::string>& a) {
  Hasher h;
  hash_delayed_array(a, h, [](Hasher& hh, const std::string& s) { hh.str(s); });
  return h.finish();
}

TEST(DelayedArrayEquality, ShapesFirstThenElements) {
  auto eq = [](const std::string& a, const std::string& b) { return a == b; };
  auto flat = DelayedArray<std::string>::from_vec({"a", "b", "c", "d", "e", "f"});
  // Every element is the same "x", so only the shape can tell two of these arrays apart.
  auto constant = [](ArrayDims s) { return DelayedArray<std::string>::from_fn(s, [](IndexView) { return "x"; }); };
  struct Case {
    DelayedArray<std::string> a, b;
    bool equal;
  };
  // Rolling the six elements by 6 brings each back to its place, so the array equals itself, while
  // rolling by 1 moves them all.
  const Case cases[] = {
      {constant({2, 3}), constant({3, 2}), false},          // same elements, other shape
      {constant({1, 1, 1, 1, 2}), constant({1, 1, 1, 1, 2}), true},
      {constant({0}), constant({0}), true},
      {constant({0}), constant({0, 0}), false},
      {constant({0, 5}), constant({5, 0}), false},
      {flat, flat.clone().roll(0, 6), true},
      {flat, flat.clone().roll(0, 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(delayed_arrays_equal(c.a, c.b, eq), c.equal) << dims_text(c.a.shape()) << " " << dims_text(c.b.shape());
    // Hashes are compared only for equal pairs, since equality must imply the same hash but a
    // difference need not imply another one.
    if (c.equal) {
      EXPECT_EQ(hash_of(c.a), hash_of(c.b));
    }
  }
  // Axis count and lengths come first: [x, x] and [[x, x]] differ, and so do
  // empty arrays of shapes (0, 5) and (5, 0).
  EXPECT_NE(hash_of(constant({2})), hash_of(constant({1, 2})));
  EXPECT_NE(hash_of(constant({0, 5})), hash_of(constant({5, 0})));
}

TEST(IndexEnumeration, RowMajorWithCheckedCount) {
  auto two_by_three = enumerate_indices(ArrayDims{2, 3});
  ASSERT_TRUE(two_by_three.ok());
  const std::vector<ArrayIndex> expected = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
  EXPECT_EQ(*two_by_three, expected);
  // A shape without axes has exactly one index, the empty one, whereas a single axis of length 0
  // leaves no index at all.
  EXPECT_EQ(enumerate_indices(ArrayDims{})->size(), 1u);
  EXPECT_TRUE(enumerate_indices(ArrayDims{3, 0})->empty());
  // The two shapes fall on either side of the 64-bit limit. 2^32 * 2^32 = 2^64 does not fit and is
  // reported as a shape error. 2^32 * 2^31 = 2^63 does fit, so the count is accepted and the
  // failure comes from memory, as std::bad_alloc.
  const std::uint64_t big = std::uint64_t{1} << 32;
  auto huge = enumerate_indices(ArrayDims{big, big});
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().kind(), typing::ConversionErrorKind::ShapeError);
  EXPECT_THROW((void)enumerate_indices(ArrayDims{big, big / 2}), std::bad_alloc);
}

}  // namespace delayed_array_combine_test
}  // namespace corvane::model
