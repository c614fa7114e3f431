// Delayed jagged arrays: construction and stacking, navigation, the
// per-level shape, element iteration, conversion to dense arrays,
// subscripted views, element-wise maps, equality and the hash stream.
#include "corvane_model/delayed_jagged_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/jagged_array_error.h"
#include "corvane_model/tests/jagged_fixtures.h"
#include "corvane_model/value_hash.h"

namespace corvane::model {
namespace delayed_jagged_array_test {

using testing::Int;
using testing::IntJagged;
using testing::nested_text;
using testing::planes;
using testing::RecordingStream;
using testing::rows;
using testing::stacked;

// In a shape, marks a level whose nodes have differing numbers of children.
constexpr auto kNone = std::nullopt;

// Entry k of a shape is the number of children shared by the nodes at level k. Planes of [2, 2]
// and [2, 3] agree on two rows each but not on the row length, hence {2, 2, kNone}. A single
// element has no levels and so an empty shape, while an array without rows has the shape {0}.
TEST(JaggedShape, PerLevelCounts) {
  struct Case {
    const char* name;
    IntJagged array;
    JaggedShape shape;
  };
  // In the shorter case the children have shapes {1, 2} and {0}: their counts 1 and 0 differ, so
  // that level becomes kNone, and the 2 below it stays. In the longer case they are {0} and {1,
  // 1}: the first entries differ again, and the extra 1 is dropped.
  const std::vector<Case> cases = {
      {"rows of 2 and 3", rows({{1, 2}, {3, 4, 5}}), {2, kNone}},
      {"rows of 2 and 2", rows({{1, 2}, {3, 4}}), {2, 2}},
      {"one empty row", rows({{}}), {1, 0}},
      {"no rows", IntJagged::empty(), {0}},
      {"single element", IntJagged::single(7), {}},
      {"planes [2, 2] and [2, 3]", planes({{{1, 2}, {3, 4}}, {{1, 2, 3}, {4, 5, 6}}}), {2, 2, kNone}},
      // A shorter later child leaves the deeper entries as they were.
      {"shorter later child", planes({{{1, 2}}, {}}), {2, kNone, 2}},
      // A longer later child's extra entries are ignored.
      {"longer later child", planes({{}, {{1}}}), {2, kNone}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.array.shape(), c.shape) << c.name;
}

// Stacking adds one level on top of its parts, and the parts must all have the same number of
// levels. Unequal ones are reported as an error value that lists each part's count, while reads
// outside the array throw.
TEST(JaggedStack, LevelsAndNonUniformDimensions) {
  const IntJagged a = rows({{1, 2}, {3}});
  EXPECT_EQ(a.dim(), 2u);
  EXPECT_EQ(nested_text(a), "[[1,2],[3]]");

  // Stacking nothing still makes a one-level array: its root is a node with no children, not
  // Empty.
  auto empty = IntJagged::stack({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().dim(), 1u);
  EXPECT_EQ(empty.value().node_at({}), JaggedNode::node(0));
  EXPECT_THROW(empty.value().element_at(std::vector<std::uint64_t>{0}), InternalError);

  auto mixed = IntJagged::from_sub_arrays({IntJagged::from_values({1}), rows({{2}}), IntJagged::from_values({3})});
  ASSERT_FALSE(mixed.ok());
  // The error is a variant, and std::get throws if it holds another kind, so this line also checks
  // which kind was returned.
  const auto& e = std::get<JaggedArrayError>(mixed.error());
  EXPECT_EQ(e.message(),
            "Internal error: sub-arrays of a jagged array must all have the same number of dimensions, but got: "
            "`[1, 2, 1]`");
  EXPECT_EQ(e.code().text(), "E-CE0500");
  EXPECT_TRUE(e.is_internal());
  EXPECT_EQ(ast::debug(e), "NonUniformDimensions { dims: [1, 2, 1] }");

  // The stacked node function: Empty at a first position equal to the
  // number of parts; the element at [1, 0] is element [0] of part 1.
  EXPECT_EQ(a.node_at(std::vector<std::uint64_t>{2}), JaggedNode::empty());
  EXPECT_EQ(a.element_at(std::vector<std::uint64_t>{1, 0}), 3);
  EXPECT_THROW(a.element_at(std::vector<std::uint64_t>{2, 0}), InternalError);
  // An empty path names no part to read from, so it faults.
  EXPECT_THROW(a.element_at({}), InternalError);
}

// The node function and the element function do not check alike. Node [0, 0] is Empty because it
// lies below a leaf, yet element [1, 5] still gives 11. Whether a path exists must therefore be
// asked of node_at, not of element_at.
TEST(JaggedValues, ListOfValues) {
  const IntJagged a = IntJagged::from_values({10, 11, 12});
  using Path = std::vector<std::uint64_t>;
  const std::vector<std::pair<Path, JaggedNode>> nodes = {
      {{}, JaggedNode::node(3)}, {{2}, JaggedNode::leaf()}, {{3}, JaggedNode::empty()}, {{0, 0}, JaggedNode::empty()}};
  for (const auto& [path, node] : nodes) EXPECT_EQ(a.node_at(path), node) << path.size();
  // Positions after the first are not looked at.
  EXPECT_EQ(a.element_at(Path{1, 5}), 11);
  EXPECT_THROW(a.element_at(Path{3}), InternalError);
  EXPECT_THROW(a.element_at({}), InternalError);
}

TEST(JaggedNavigation, ChildrenRowsAndRootElement) {
  const IntJagged a = rows({{1, 2}, {3}});
  ASSERT_TRUE(a.child(1).has_value());
  EXPECT_EQ(nested_text(*a.child(1)), "[3]");
  EXPECT_EQ(a.child(1)->dim(), 1u);
  // A child past the end is an ordinary miss with no value, as is a child of an array without
  // levels.
  EXPECT_FALSE(a.child(2).has_value());
  EXPECT_FALSE(IntJagged::empty().child(0).has_value());

  // A child of a child reads through one folded prefix.
  const IntJagged p = planes({{{1, 2}, {3}}, {{4}, {5, 6}}});
  // The two steps add up to the prefix [1, 1], so position 1 is read at [1, 1, 1]: plane 1, row
  // [5, 6], second element.
  EXPECT_EQ(p.child(1)->child(1)->element_at(std::vector<std::uint64_t>{1}), 6);

  auto r = a.rows();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->shape(), ArrayDims{2});
  EXPECT_EQ(nested_text(r->call_element(std::vector<std::uint64_t>{0})), "[1,2]");
  // An array without levels has no rows array at all, whereas an empty list has one of length
  // zero.
  EXPECT_FALSE(IntJagged::single(5).rows().has_value());
  EXPECT_EQ(IntJagged::from_values({}).rows()->shape(), ArrayDims{0});
  EXPECT_EQ(IntJagged::from_values({}).shape(), JaggedShape{0});
  EXPECT_FALSE(IntJagged::single(5).child(0).has_value());

  // The root holds an element when the array has no levels; otherwise there is no value.
  EXPECT_EQ(IntJagged::single(5).root_element(), 5);
  EXPECT_EQ(a.root_element(), std::nullopt);
  EXPECT_EQ(a.children(0, 2).size(), 2u);
  // Asking for a range of children past the end is a fault, in contrast to child(2), which just
  // has no value.
  EXPECT_THROW(a.children(0, 3), InternalError);
}

TEST(JaggedElements, DepthFirstAndLazy) {
  using Str = DelayedJaggedArray<std::string>;
  // The counter is shared by pointer because the mapping function holds its own copy of the
  // captures and moves on with the array into the iterator.
  auto calls = std::make_shared<int>(0);
  // The empty part in the middle must be stepped over: the walk goes from "b" straight to "c" and
  // does not end there.
  std::vector<Str> parts = {Str::from_values({"a", "b"}), Str::from_values({}), Str::from_values({"c"})};
  Str a = std::move(Str::from_sub_arrays(std::move(parts))).value();
  Str counted = std::move(a).map<std::string>([calls](std::string&& s) {
    ++*calls;
    return s;
  });
  auto it = std::move(counted).into_elements();
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(it.next(), "a");
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(it.next(), "b");
  EXPECT_EQ(it.next(), "c");
  EXPECT_EQ(*calls, 3);
  EXPECT_EQ(it.next(), std::nullopt);

  // An array without levels gives its root element once and then ends.
  auto single = IntJagged::single(9).into_elements();
  EXPECT_EQ(single.next(), 9);
  EXPECT_EQ(single.next(), std::nullopt);
  EXPECT_EQ(IntJagged::empty().into_elements().next(), std::nullopt);

  auto skip = rows({{1, 2}, {}, {3}}).into_elements();
  // The result is the number of steps that could not be taken. Two steps skip 1 and 2 and return
  // 0; once 3 has been read, all four further steps are left over.
  EXPECT_EQ(skip.advance_by(2), 0u);
  EXPECT_EQ(skip.next(), 3);
  EXPECT_EQ(skip.advance_by(4), 4u);
}

// A dense array needs one length per axis, so a shape with a level of differing counts, {2, kNone}
// here, is refused with an error value.
TEST(JaggedToDense, RegularShapesOnly) {
  auto ragged = from_jagged(rows({{1, 2}, {3, 4, 5}}));
  ASSERT_FALSE(ragged.ok());
  EXPECT_EQ(ragged.error().message(),
            "Could not determine the depth of the jagged array.\n\nPossible fix: ensure all sub-arrays have a "
            "consistent nesting depth.");

  auto regular = from_jagged(rows({{1, 2, 3}, {4, 5, 6}}));
  ASSERT_TRUE(regular.ok());
  EXPECT_EQ(regular.value().shape(), (ArrayDims{2, 3}));
  EXPECT_EQ(regular.value().call_element(std::vector<std::uint64_t>{1, 2}), 6);

  // Empty deeper levels: the shape is padded to the number of levels.
  auto hollow = from_jagged(planes({{}, {}}));
  ASSERT_TRUE(hollow.ok());
  EXPECT_EQ(hollow.value().shape(), (ArrayDims{2, 0, 0}));

  // No levels become no axes, so the element is read as a scalar.
  auto scalar = from_jagged(IntJagged::single(4));
  ASSERT_TRUE(scalar.ok());
  EXPECT_EQ(scalar.value().shape(), ArrayDims{});
  EXPECT_EQ(scalar.value().as_scalar(), 4);
}

// Gives no value when the subscript is refused, which keeps a miss apart from a view that exists
// but is empty, shown as "[]". The array is taken by value because subscript consumes it.
std::optional<std::string> view_text(IntJagged a, std::vector<JaggedSubscript> items) {
  auto v = std::move(a).subscript(std::move(items));
  if (!v) return std::nullopt;
  return nested_text(*v);
}

// The slice [start:], with stop and step left to their defaults.
JaggedSubscript from(std::int64_t start) { return JaggedSubscript::slice(JaggedSlice{start, std::nullopt, std::nullopt}); }

TEST(JaggedSubscriptView, FixedSlicedAndFullLevels) {
  const auto all = JaggedSubscript::all();
  const auto at = JaggedSubscript::fixed;
  const IntJagged a = rows({{1, 2}, {3}});
  struct Case {
    const char* name;
    IntJagged operand;
    std::vector<JaggedSubscript> items;
    std::optional<std::string> text;
  };
  // A fixed position removes its level and a slice keeps it. A fixed position must exist under
  // every node the earlier items select, otherwise the whole view has no value: a[:, 1] fails
  // because row [3] has one element. Slices are cut to each row instead, so [:, 1:] turns row [4]
  // into an empty one.
  const std::vector<Case> cases = {
      {"a[1]", a, {at(1)}, "[3]"},
      {"a[:, 0]", a, {all, at(0)}, "[1,3]"},
      {"a[:, 1] misses in row 1", a, {all, at(1)}, std::nullopt},
      {"a[5]", a, {at(5)}, std::nullopt},
      {"a[0, 1]", a, {at(0), at(1)}, "2"},
      {"more items than levels", a, {at(0), at(0), at(0)}, std::nullopt},
      {"no items", a, {}, "[[1,2],[3]]"},
      {"a[1:] of five rows", rows({{1}, {2}, {3}, {4}, {5}}), {from(1)}, "[[2],[3],[4],[5]]"},
      {"a[:, 1:] bounded per row", rows({{1, 2, 3}, {4}}), {all, from(1)}, "[[2,3],[]]"},
      {"a[::-1, 0]", rows({{1, 2}, {3}}),
       {JaggedSubscript::slice(JaggedSlice{std::nullopt, std::nullopt, -1}), at(0)}, "[3,1]"},
      {"p[:, 1, :]", planes({{{1}, {2, 3}}, {{4}, {5}}}), {all, at(1), all}, "[[2,3],[5]]"},
      {"p[:, :, 0]", planes({{{1}, {2, 3}}, {{4}, {5}}}), {all, all, at(0)}, "[[1,2],[4,5]]"},
      {"p[:, :, 1] misses", planes({{{1}, {2, 3}}, {{4}, {5}}}), {all, all, at(1)}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(view_text(c.operand, c.items), c.text) << c.name;
}

// Compares what a view answers for its nodes with the array beneath it, using copies because
// subscript consumes its operand and the array is read again.
TEST(JaggedSubscriptView, NodesAndLevels) {
  const IntJagged a = rows({{1, 2}, {3}});
  auto row = IntJagged(a).subscript({JaggedSubscript::fixed(0)});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->dim(), 1u);
  EXPECT_EQ(row->node_at({}), a.node_at(std::vector<std::uint64_t>{0}));
  // Fixing both levels leaves none, so the element a[1][0] becomes the root of the view.
  auto element = IntJagged(a).subscript({JaggedSubscript::fixed(1), JaggedSubscript::fixed(0)});
  ASSERT_TRUE(element.has_value());
  EXPECT_EQ(element->dim(), 0u);
  EXPECT_EQ(element->root_element(), 3);

  // A slice keeps its level: the view's nodes count the selected children
  // and a path past them is Empty.
  auto tail = IntJagged(rows({{1, 2, 3}, {4}})).subscript({JaggedSubscript::all(), from(1)});
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(tail->shape(), (JaggedShape{2, kNone}));
  EXPECT_EQ(tail->node_at(std::vector<std::uint64_t>{1}), JaggedNode::node(0));
  EXPECT_EQ(tail->node_at(std::vector<std::uint64_t>{0, 2}), JaggedNode::empty());
  // A view answers a position outside its selection with no value, where the arrays built from
  // values or by stacking throw.
  EXPECT_EQ(tail->element_at(std::vector<std::uint64_t>{0, 2}), std::nullopt);
  // Position 1 of the view's row is position 2 of the source row, because the slice starts at 1.
  EXPECT_EQ(tail->element_at(std::vector<std::uint64_t>{0, 1}), 3);
}

// Views compose: a view of a view, a child of a view, and the walks over
// them (shape, elements, equality, dense conversion) all read through the
// view's own node answers.
TEST(JaggedSubscriptView, ViewsOfViewsAndTheirWalks) {
  const auto all = JaggedSubscript::all();
  const auto at = JaggedSubscript::fixed;
  const auto reversed = JaggedSubscript::slice(JaggedSlice{std::nullopt, std::nullopt, -1});
  const IntJagged a = rows({{1, 2, 3}, {4}});
  auto tail = IntJagged(a).subscript({all, from(1)});  // [[2, 3], []]
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(view_text(*tail, {all, at(0)}), std::nullopt);  // row 1 of the view is empty
  // The fixed item picks row [2, 3] of the first view, and the reversing slice then applies to
  // that row, not to the source row [1, 2, 3].
  EXPECT_EQ(view_text(*tail, {at(0), reversed}), "[3,2]");
  ASSERT_TRUE(tail->child(0).has_value());
  EXPECT_EQ(nested_text(*tail->child(0)), "[2,3]");
  // Child 1 exists and is empty, while child 2 does not exist, and the two must not be confused.
  EXPECT_EQ(nested_text(*tail->child(1)), "[]");
  EXPECT_FALSE(tail->child(2).has_value());

  auto flipped = IntJagged(a).subscript({reversed, reversed});  // [[4], [3, 2, 1]]
  ASSERT_TRUE(flipped.has_value());
  EXPECT_EQ(flipped->shape(), (JaggedShape{2, kNone}));
  std::vector<Int> order;
  // The walk goes over a copy, since into_elements consumes its array and the view is compared
  // again below. The loop ends at the first next() without a value.
  for (auto it = IntJagged(*flipped).into_elements(); auto x = it.next();) order.push_back(*x);
  EXPECT_EQ(order, (std::vector<Int>{4, 3, 2, 1}));
  auto eq = [](Int p, Int q) { return p == q; };
  EXPECT_TRUE(jagged_arrays_equal(*flipped, rows({{4}, {3, 2, 1}}), eq));
  // The rows agree until the last one, which is shorter on the right, so the difference in counts
  // decides.
  EXPECT_FALSE(jagged_arrays_equal(*flipped, rows({{4}, {3, 2}}), eq));

  // A slice that leaves every row one long makes the view regular.
  auto firsts = IntJagged(a).subscript({all, JaggedSubscript::slice(JaggedSlice{0, 1, std::nullopt})});
  ASSERT_TRUE(firsts.has_value());
  auto dense = from_jagged(*firsts);
  ASSERT_TRUE(dense.ok());
  EXPECT_EQ(dense.value().shape(), (ArrayDims{2, 1}));
  EXPECT_EQ(dense.value().call_element(std::vector<std::uint64_t>{1, 0}), 4);
}

// Bounds are cut to the range of the sequence before positions are counted. For length 5, a start
// of 7 with step -2 begins at 4 and gives 4, 2, 0. A negative start is not counted from the end as
// in Python: -3 becomes 0, so [-3:2] gives 0 and 1.
TEST(JaggedSlice, SliceRule) {
  struct Case {
    JaggedSlice slice;
    std::uint64_t length;
    std::vector<std::uint64_t> positions;
  };
  const auto none = std::nullopt;
  // The largest and smallest steps each leave one position, 0 going up and 4 going down. Working
  // out the count and the position must not overflow on the way.
  const std::vector<Case> cases = {
      {{none, none, none}, 4, {0, 1, 2, 3}},
      {{1, 3, none}, 5, {1, 2}},
      {{none, none, 2}, 5, {0, 2, 4}},
      {{none, none, -1}, 3, {2, 1, 0}},
      {{7, none, -2}, 5, {4, 2, 0}},
      {{2, 9, none}, 4, {2, 3}},
      {{3, 1, none}, 5, {}},
      {{none, none, -1}, 0, {}},
      {{none, none, std::numeric_limits<std::int64_t>::max()}, 5, {0}},
      {{none, none, std::numeric_limits<std::int64_t>::min()}, 5, {4}},
      {{-3, 2, none}, 5, {0, 1}},
  };
  for (const Case& c : cases) {
    const SlicePositions p = slice_positions(c.slice, c.length);
    std::vector<std::uint64_t> got;
    // A slice is held as a count and a rule for the i-th position, so positions are asked for
    // below the count.
    for (std::uint64_t i = 0; i < p.count; ++i) got.push_back(p.at(i));
    EXPECT_EQ(got, c.positions) << c.length;
  }
  // A step of zero would not advance, so it is a fault and not an empty selection.
  EXPECT_THROW(slice_positions(JaggedSlice{std::nullopt, std::nullopt, 0}, 3), InternalError);
}

TEST(JaggedMaps, ElementWiseKeepsStructure) {
  const IntJagged a = rows({{1}, {2, 3}});
  // The two maps subtract in opposite directions, so mixing up the operands would show as a change
  // of sign.
  IntJagged left = IntJagged(a).map<Int>([](Int x) { return 10 - x; });
  IntJagged right = IntJagged(a).map<Int>([](Int x) { return x - 10; });
  EXPECT_EQ(nested_text(left), "[[9],[8,7]]");
  EXPECT_EQ(nested_text(right), "[[-9],[-8,-7]]");
  // A map changes elements and passes the node answers through: row 1 still has two children.
  EXPECT_EQ(left.node_at(std::vector<std::uint64_t>{1}), JaggedNode::node(2));

  // Pairs each element with its full path, so 6, the first element of row 1, comes with [1, 0].
  auto pairs = rows({{5}, {6, 7}}).enumerate();
  auto at = pairs.element_at(std::vector<std::uint64_t>{1, 0});
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->first, (ArrayIndex{1, 0}));
  EXPECT_EQ(at->second, 6);

  auto calls = std::make_shared<int>(0);
  IntJagged counted = IntJagged(a).map<Int>([calls](Int x) {
    ++*calls;
    return x;
  });
  // The indices come from the node answers alone. The mapped function under them is not called,
  // which the count of 0 after the walk confirms.
  auto idx = counted.indices().into_elements();
  EXPECT_EQ(idx.next(), (ArrayIndex{0, 0}));
  EXPECT_EQ(idx.next(), (ArrayIndex{1, 0}));
  EXPECT_EQ(idx.next(), (ArrayIndex{1, 1}));
  EXPECT_EQ(*calls, 0);
}

bool number_eq(const ast::Number& x, const ast::Number& y) { return numbers_equal(x, y); }

TEST(JaggedEquality, StructureThenElements) {
  auto eq = [](const IntJagged& x, const IntJagged& y) {
    return jagged_arrays_equal(x, y, [](Int p, Int q) { return p == q; });
  };
  // Both sides hold 1, 2, 3 in the same order and differ just in where the rows break, so
  // comparing the flat elements would not be enough.
  EXPECT_FALSE(eq(rows({{1}, {2, 3}}), rows({{1, 2}, {3}})));
  EXPECT_TRUE(eq(rows({{1}, {2, 3}}), rows({{1}, {2, 3}})));
  EXPECT_TRUE(eq(IntJagged::empty(), IntJagged::empty()));
  EXPECT_FALSE(eq(IntJagged::from_values({1, 2}), IntJagged::from_values({1, 2, 3})));
  EXPECT_FALSE(eq(IntJagged::empty(), stacked({IntJagged::empty()})));  // dims 1 and 2, both without elements
  EXPECT_TRUE(eq(IntJagged::single(3), IntJagged::single(3)));

  // Zero-level arrays whose roots are not leaves equal each other only.
  auto no_root = IntJagged(make_jagged_element_fn<Int>([](IndexPath) -> std::optional<Int> { return std::nullopt; }),
                           make_node_fn([](IndexPath) { return JaggedNode::empty(); }), 0);
  // The roots are Empty on both sides, so equality is settled by the nodes and does not need an
  // element. Against a leaf root the nodes already differ.
  EXPECT_TRUE(eq(no_root, no_root));
  EXPECT_FALSE(eq(no_root, IntJagged::single(1)));

  using NumJagged = DelayedJaggedArray<ast::Number>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto floats = std::move(NumJagged::stack({NumJagged::from_values({ast::Number(1.0), ast::Number(nan)})})).value();
  // The second array mixes an integer 1 and a negated NaN with the first one's 1.0 and NaN. They
  // are equal because the comparison passed in decides, whereas == on doubles would find NaN
  // unequal to NaN.
  auto mixed = std::move(NumJagged::stack({NumJagged::from_values({ast::Number(1), ast::Number(-nan)})})).value();
  EXPECT_TRUE(jagged_arrays_equal(floats, mixed, number_eq));
}

// The stream starts with the tree: a node writes 1 and its number of children, a leaf writes 0 and
// its element. The number of levels comes last. A single 7 therefore gives 0, 7, 0.
TEST(JaggedHash, MaterialisedTreeThenLevels) {
  auto stream = [](const IntJagged& a) {
    RecordingStream s;
    hash_delayed_jagged(a, s, [](HashStream& t, Int x) { t.word(static_cast<std::uint64_t>(x)); });
    return s.items;
  };
  // In order: 1, 2 for the root with two rows; 1, 1, 0, 1 for the row [1]; 1, 1, 0, 2 for the row
  // [2]; and 2 for the levels.
  EXPECT_EQ(stream(rows({{1}, {2}})),
            (std::vector<std::string>{"w:1", "w:2", "w:1", "w:1", "w:0", "w:1", "w:1", "w:1", "w:0", "w:2", "w:2"}));
  EXPECT_EQ(stream(IntJagged::single(7)), (std::vector<std::string>{"w:0", "w:7", "w:0"}));
  // The elements are the same in both arrays, so the child counts written before them are what
  // sets the streams apart.
  EXPECT_NE(stream(rows({{1}, {2, 3}})), stream(rows({{1, 2}, {3}})));
  EXPECT_NE(stream(rows({{1}, {2}})), stream(rows({{1, 2}})));
  EXPECT_EQ(stream(rows({{1}, {2, 3}})), stream(rows({{1}, {2, 3}})));

  // An Empty root cannot be materialised.
  auto broken = IntJagged(make_jagged_element_fn<Int>([](IndexPath) -> std::optional<Int> { return std::nullopt; }),
                          make_node_fn([](IndexPath) { return JaggedNode::empty(); }), 1);
  // This array claims one level but has an Empty root, unlike IntJagged::empty(), whose root is a
  // node with no children. Hashing materialises the tree first and so throws.
  try {
    stream(broken);
    FAIL() << "an Empty root was materialised";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Cannot convert an empty DelayedJaggedArray to NestedVec");
  }
}

}  // namespace delayed_jagged_array_test
}  // namespace corvane::model
