// Nested lists and the stored jagged-array record: materialisation, dense
// arrays of any layout, the leaf-depth check, the callables over a shared
// record, and the printed form of jagged arrays.
#include "corvane_model/nested_vec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/nd_array.h"
#include "corvane_model/jagged_array.h"
#include "corvane_model/jagged_debug.h"
#include "corvane_model/tests/jagged_fixtures.h"

namespace corvane::model {
namespace nested_vec_test {

using testing::Int;
using testing::IntJagged;
using testing::nested_text;
using testing::rows;
using Path = std::vector<std::uint64_t>;
using EV = ElementValue;
using NV = NestedVec<ElementValue>;

// Turns dense and jagged arrays into nested lists and compares their text, which shows values and
// nesting together. Lists are also built by hand from `leaf` and `list` and handed to
// `JaggedArray::make`, which checks them against a stated depth. An accepted list becomes a shared
// record that delayed arrays read by path, and one such array is turned back into a nested list to
// close the circle.
NV leaf(Int x) { return NV::leaf(EV::scalar(ast::Number(x))); }
NV list(std::vector<NV> children) { return NV::list(std::move(children)); }

// `NestedVec` writes the brackets and commas and calls back for each leaf, so the leaf type
// decides how its own value looks.
std::string json(const NV& v) {
  std::string out;
  v.write_json(out, [](std::string& o, const EV& e) { write_json(o, e); });
  return out;
}

TEST(NestedVec, FromDelayedAndDense) {
  EXPECT_EQ(nested_text(rows({{1, 2}, {}})), "[[1,2],[]]");
  EXPECT_EQ(nested_text(IntJagged::single(7)), "7");

  // A 2 x 3 array in column-major memory reads like the row-major one.
  auto row_major = ast::NdArray<Int>::from_shape_vec({2, 3}, {1, 2, 3, 4, 5, 6});
  // The strides {1, 2} move one place per row and two per column. Element (1, 2) is therefore at 1
  // * 1 + 2 * 2 = 5, which holds 6, just as in the row-major array.
  auto col_major = ast::NdArray<Int>::from_shape_strides_vec({2, 3}, {1, 2}, {1, 4, 2, 5, 3, 6});
  ASSERT_TRUE(row_major.ok() && col_major.ok());
  auto a = NestedVec<Int>::from_array(row_major.value());
  auto b = NestedVec<Int>::from_array(col_major.value());
  ASSERT_TRUE(a.ok() && b.ok());
  auto text = [](const NestedVec<Int>& v) {
    std::string out;
    v.write_json(out, [](std::string& o, Int x) { o += std::to_string(x); });
    return out;
  };
  EXPECT_EQ(text(a.value()), "[[1,2,3],[4,5,6]]");
  EXPECT_EQ(text(b.value()), "[[1,2,3],[4,5,6]]");
  EXPECT_TRUE(a.value().equals(b.value(), [](Int x, Int y) { return x == y; }));

  // An axis of length 0 keeps the axes outside it, so shape {3, 0} gives three empty rows. A shape
  // without axes gives a bare leaf and no list.
  auto empty_rows = NestedVec<Int>::from_array(ast::NdArray<Int>::from_shape_vec({3, 0}, {}).value());
  EXPECT_EQ(text(empty_rows.value()), "[[],[],[]]");
  auto scalar = NestedVec<Int>::from_array(ast::NdArray<Int>::from_shape_vec({}, {5}).value());
  EXPECT_EQ(text(scalar.value()), "5");

  // 1001 axes of length 1 hold a single element, so the dense array itself is valid and only the
  // nesting is one level too deep.
  auto too_deep = NestedVec<Int>::from_array(
      ast::NdArray<Int>::from_shape_vec(std::vector<std::size_t>(1001, 1), {1}).value());
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().message(),
            "Could not convert value from jagged array of 1001 levels to jagged array of at most 1000 levels");
}

TEST(JaggedRecord, LeafDepthCheck) {
  struct Case {
    const char* name;
    NV data;
    std::uint64_t dim;
    bool accepted;
  };
  // A leaf has to sit at exactly `dim` levels, and no list may sit that deep. Branches without
  // leaves may end early: [[], []] passes at 3, while [[]] fails at 1 because its inner list
  // stands where a leaf belongs.
  const std::vector<Case> cases = {
      {"[[1, 2], []] at 2", list({list({leaf(1), leaf(2)}), list({})}), 2, true},
      {"single leaf at 0", leaf(3), 0, true},
      {"[] at 1", list({}), 1, true},
      {"[[], []] at 3", list({list({}), list({})}), 3, true},
      {"[[1], 2] at 2", list({list({leaf(1)}), leaf(2)}), 2, false},
      {"[[1]] at 1", list({list({leaf(1)})}), 1, false},
      {"[[]] at 1", list({list({})}), 1, false},
      {"[] at 0", list({}), 0, false},
  };
  for (const Case& c : cases) {
    auto r = JaggedArray::make(c.data, c.dim);
    EXPECT_EQ(r.ok(), c.accepted) << c.name;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind(), typing::ConversionErrorKind::JaggedArrayDepthUndetermined) << c.name;
    }
  }
  // A bare leaf does not fit a depth of 1001 either, but the message shows that the limit on
  // levels is what gets reported.
  auto deep = JaggedArray::make(leaf(1), 1001);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message(),
            "Could not convert value from jagged array of 1001 levels to jagged array of at most 1000 levels");
}

TEST(JaggedRecord, CallablesOverSharedData) {
  auto record = make_shared_value(JaggedArray::make(list({list({leaf(1), leaf(2)}), list({})}), 2).value());
  const DelayedJaggedArray<EV> a = delayed_jagged_from_record(record);
  struct Case {
    Path path;
    JaggedNode node;
  };
  // A node carries its number of children: 2 at the root, 2 for row 0 and 0 for row 1. Paths that
  // lead nowhere give `empty`, whether they run past the end of a row, past the last row or below
  // a leaf.
  const std::vector<Case> cases = {
      {{}, JaggedNode::node(2)},      {{0}, JaggedNode::node(2)},    {{1}, JaggedNode::node(0)},
      {{1, 0}, JaggedNode::empty()},  {{0, 1}, JaggedNode::leaf()},  {{0, 2}, JaggedNode::empty()},
      {{0, 1, 0}, JaggedNode::empty()}, {{2}, JaggedNode::empty()},
  };
  for (const Case& c : cases) EXPECT_EQ(a.node_at(c.path), c.node) << c.path.size();
  EXPECT_EQ(a.element_at(Path{0, 1}), EV::scalar(ast::Number(2)));
  // Elements exist only at leaves. {0, 2} is past the end of row 0 and {0} names a whole row, and
  // both throw instead of giving a default.
  EXPECT_THROW(a.element_at(Path{0, 2}), InternalError);
  EXPECT_THROW(a.element_at(Path{0}), InternalError);

  // The record is shared, not copied: two callables per array.
  EXPECT_EQ(record->ref_count(), 3u);
  DelayedJaggedArray<EV> copy = a.clone();
  // The clone shares the callables of `a`, so the count stays at 3: `record` itself and two
  // callables. A second array made from the record brings two callables of its own, 3 + 2 = 5.
  EXPECT_EQ(record->ref_count(), 3u);
  {
    const DelayedJaggedArray<EV> first = delayed_jagged_from_record(record);
    EXPECT_EQ(record->ref_count(), 5u);
  }
  EXPECT_EQ(json(nested_vec_from_delayed(copy)), "[[1,2],[]]");

  // At depth 0 the root is itself the leaf, so the empty path finds it and any longer path finds
  // nothing.
  auto single = delayed_jagged_from_record(make_shared_value(JaggedArray::make(leaf(9), 0).value()));
  EXPECT_EQ(single.node_at({}), JaggedNode::leaf());
  EXPECT_EQ(single.node_at(Path{0}), JaggedNode::empty());
  EXPECT_EQ(single.root_element(), EV::scalar(ast::Number(9)));
}

TEST(JaggedDebug, RecordLayouts) {
  auto leaf_int = [](ast::DebugOut& o, Int x) { o.integer(x); };
  auto text = [&](const IntJagged& a, bool alternate) {
    std::string s;
    ast::StringDebugSink sink(s);
    ast::DebugOptions opts;
    // Changes the layout only: one element per line, four spaces per level and a comma after the
    // last entry.
    opts.alternate = alternate;
    ast::DebugOut out(sink, opts);
    write_jagged_debug(out, a, leaf_int);
    return s;
  };
  const IntJagged flat = IntJagged::from_values({1, 2, 3});
  EXPECT_EQ(text(flat, false), "JaggedArray { data: [1, 2, 3], dim: 1 }");
  EXPECT_EQ(text(flat, true), "JaggedArray {\n    data: [\n        1,\n        2,\n        3,\n    ],\n    dim: 1,\n}");
  EXPECT_EQ(text(IntJagged::single(4), false), "JaggedArray { data: 4, dim: 0 }");
  EXPECT_EQ(text(rows({{1}, {}}), false), "JaggedArray { data: [[1], []], dim: 2 }");

  // Numbers and labels may stand side by side in one record, so each leaf is printed with its
  // kind.
  auto record = JaggedArray::make(list({leaf(1), NV::leaf(EV::label(PrimValue::string("a")))}), 1).value();
  EXPECT_EQ(ast::debug(record), "JaggedArray { data: [Scalar(Integer(1)), CategoryLabel(String(\"a\"))], dim: 1 }");
}

}  // namespace nested_vec_test
}  // namespace corvane::model
