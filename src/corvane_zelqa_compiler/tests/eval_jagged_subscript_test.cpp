// Jagged-array subscripts: elements and sub-arrays, slices of rows, fixed
// positions missing in some node, more subscripts than entries or levels,
// and the conversion of each subscript into its subscript item.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/jagged_subscript_eval.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_jagged_subscript_test {

using namespace testing_values;
using typing::ArraySubscriptDict;
using typing::AxisIndexDict;
using typing::SubscriptDict;
using Kind = ArraySubscriptDict::Kind;
using O = std::optional<std::int64_t>;

// Builds the subscript dictionary by hand, so a test can pair it with a subject or subscripts that
// do not fit it, as the string subject in Failures does.
SubscriptDict jagged_dict(Kind kind, std::vector<AxisIndexDict> axes) {
  return SubscriptDict{SubscriptDict::Kind::Jagged, ArraySubscriptDict{kind, std::move(axes)}};
}

// [[1, 2], [3]].
EvalValue rows() {
  // The rows have lengths 2 and 1, so position [0, 1] exists and [1, 1] does not. The failure case
  // that takes position 1 of all rows depends on this difference.
  auto stacked = JaggedValue::stack({JaggedValue::from_values({I(1), I(2)}), JaggedValue::from_values({I(3)})});
  // A thrown error stands in for an assertion here, because the fatal gtest assertions can only be
  // used in functions that return void.
  if (!stacked.ok()) throw InternalError("the test array did not stack");
  return EvalValue::jagged(std::move(stacked).value());
}

// Renders success and failure as one string, so a table can compare either with a single
// EXPECT_EQ. The "ok: " prefix keeps a returned value from being mistaken for a failure message.
std::string message(const EvalResult<EvalValue>& r) {
  if (r.ok()) return "ok: " + text(r.value());
  return r.error().error.message();
}

// A missing number stays a missing component of the slice. It is not replaced by a default such as
// 0, which matters for a negative step.
std::optional<EvalValue> opt(O n) {
  if (!n) return std::nullopt;
  return I(*n);
}
// Takes integer components only; the cases that need a fractional start or step call
// EvalValue::slice directly.
EvalValue slice(O start, O stop, O step) { return EvalValue::slice(opt(start), opt(stop), opt(step)); }
// Returns its argument unchanged. The parameter type is what turns a braced list into a vector at
// the call.
std::vector<EvalValue> subs(std::vector<EvalValue> v) { return v; }

// The path runs from the outermost level inwards, and a path with no element gives "none" instead
// of failing, which lets the empty slice share a table with the others.
std::string element(const JaggedValue& a, std::vector<std::uint64_t> path) {
  auto e = a.element_at(model::IndexPath(path.data(), path.size()));
  return e ? text(*e) : "none";
}

TEST(EvalJaggedSubscript, ElementsAndRows) {
  const SubscriptDict both = jagged_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex});
  // Row 1 is [3], so [1, 0] reaches 3.
  EXPECT_EQ(message(eval_subscript(both, rows(), subs({I(1), I(0)}))), "ok: Constant(Integer(3))");
  // An integral float counts as a position: 0.0 picks row 0 and 1 then picks the 2.
  EXPECT_EQ(message(eval_subscript(both, rows(), subs({F(0.0), I(1)}))), "ok: Constant(Integer(2))");

  // A fixed position removes its level: one subscript on the two-level array leaves the one-level
  // row [3], hence dimension 1 and a shape with the single length 1.
  auto row = eval_subscript(jagged_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex}), rows(), subs({I(1)}));
  ASSERT_TRUE(row.ok());
  const JaggedValue& r = row.value().as<ValueKind::JaggedArray>();
  EXPECT_EQ(r.dim(), 1u);
  EXPECT_EQ(r.shape(), (model::JaggedShape{1}));
  EXPECT_EQ(element(r, {0}), "Constant(Integer(3))");

  // No entries and no subscripts: the array itself.
  const EvalValue a = rows();
  auto same = eval_subscript(jagged_dict(Kind::TakingImage, {}), a, {});
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(value_eq(same.value(), a));
}

TEST(EvalJaggedSubscript, SlicesOfRows) {
  // There is one entry for an array of two levels, so the inner level is taken whole in each case
  // below.
  const SubscriptDict sliced = jagged_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice});
  struct Row {
    EvalValue subscript;
    std::string first;  // the element at [0, 0] of the view
    std::optional<std::uint64_t> rows;
  };
  // With step -1 and no bounds the view starts at the last row, so both rows remain and [0, 0]
  // reads 3. A start of 5 lies past the two rows and gives an empty view with outer length 0, not
  // an out-of-bounds failure.
  const Row table[] = {
      {slice(1, {}, {}), "Constant(Integer(3))", 1},
      {slice({}, {}, -1), "Constant(Integer(3))", 2},
      {slice(0, 1, {}), "Constant(Integer(1))", 1},
      {slice({}, {}, {}), "Constant(Integer(1))", 2},
      {slice(5, {}, {}), "none", 0},
  };
  for (const Row& row : table) {
    auto r = eval_subscript(sliced, rows(), subs({row.subscript}));
    ASSERT_TRUE(r.ok()) << message(r);
    const JaggedValue& v = r.value().as<ValueKind::JaggedArray>();
    // A slice keeps its level however many rows it selects, so the dimension is 2 even for the
    // view with one row and the view with none.
    EXPECT_EQ(v.dim(), 2u);
    EXPECT_EQ(element(v, {0, 0}), row.first) << text(row.subscript);
    EXPECT_EQ(v.shape().front(), row.rows) << text(row.subscript);
  }
  // The same subscript 1 under SingleIndex would drop the outer level. Along a set it acts as the
  // slice from 1 up to 2, so the result is still two-level, with one row, and 3 sits at [0, 0].
  auto along = eval_subscript(jagged_dict(Kind::TakingImage, {AxisIndexDict::TakeImageAlongSet}), rows(), subs({I(1)}));
  ASSERT_TRUE(along.ok());
  EXPECT_EQ(element(along.value().as<ValueKind::JaggedArray>(), {0, 0}), "Constant(Integer(3))");
  EXPECT_EQ(along.value().as<ValueKind::JaggedArray>().shape().front(), 1u);
}

TEST(EvalJaggedSubscript, Failures) {
  // The message lists the whole subscript list, not just the one that failed. Here [0, 0] is
  // already a leaf, so the third 0 has no level left to act on.
  const std::string out_of_bound =
      "Subscript [Constant(Integer(0)), Constant(Integer(0)), Constant(Integer(0))] is out of bounds for the jagged "
      "array";
  struct Row {
    SubscriptDict dict;
    EvalValue subject;
    std::vector<EvalValue> subscripts;
    std::string expected;
  };
  const std::vector<AxisIndexDict> three(3, AxisIndexDict::SingleIndex);
  // Overflow and out of bounds are separate failures. Three subscripts against two entries
  // overflow, and the message names the surplus 9 and the limit 2; three subscripts against three
  // entries pass that check and fail only because the array has two levels.
  const Row table[] = {
      {jagged_dict(Kind::IntoElement, three), rows(), subs({I(0), I(0), I(0)}), out_of_bound},
      {jagged_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex}), rows(),
       subs({I(0), I(0), I(9)}), "Internal error: Overflowed subscript: Constant(Integer(9)) exceeds 2."},
      // The second row has no position 1, though the first has.
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::TakeAll, AxisIndexDict::SingleIndex}), rows(),
       subs({slice({}, {}, {}), I(1)}),
       "Subscript [Slice(Slice { start: None, stop: None, step: None }), Constant(Integer(1))] is out of bounds for "
       "the jagged array"},
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex}), rows(), subs({I(2)}),
       "Subscript [Constant(Integer(2))] is out of bounds for the jagged array"},
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice}), rows(), subs({slice({}, {}, 0)}),
       "The step of a slice cannot be zero.\n\nPossible fix: use a non-zero step."},
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice}), rows(), subs({I(3)}),
       "Internal error: Inconsistent types! Operator accepts a slice, but got integer."},
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex}), rows(), subs({I(-1)}),
       "Could not convert value from negative integer -1 to usize"},
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex}), S("s"), subs({I(0)}),
       "Could not convert value from string to JaggedArray"},
      {jagged_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex}),
       error_value(compile_error(CompilerError::impossible("boom"))), subs({I(0)}), "Internal error: boom."},
      // An element subscript that stops above the leaves is an internal fault.
      {jagged_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex}), rows(), subs({I(0)}),
       "Internal error: A subscript into an element did not reach a leaf."},
  };
  for (const Row& row : table)
    EXPECT_EQ(message(eval_subscript(row.dict, row.subject, row.subscripts)), row.expected);

  // The table compares messages only, so its first case is repeated here to pin the error kind as
  // well.
  auto r = eval_subscript(jagged_dict(Kind::IntoElement, three), rows(), subs({I(0), I(0), I(0)}));
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::JaggedSubscriptOutOfBound);
}

TEST(EvalJaggedSubscript, StuckOperands) {
  const SubscriptDict one = jagged_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex});
  // A stuck subscript is no failure: the evaluation succeeds with a neutral Subscript node.
  // Passing the same value straight to subscript_to_axis_op, as the AxisOps test does, gives a
  // conversion error instead.
  auto r = eval_subscript(one, rows(), subs({Q(0)}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(neutral_node(r.value()).kind, FunctionValueKind::Subscript);
  auto s = eval_subscript(one, Q(0), subs({I(1)}));
  ASSERT_TRUE(s.ok());
  // The node keeps both the stuck subject and its one subscript, which makes two operands.
  EXPECT_EQ(neutral_node(s.value()).operands.size(), 2u);
}

TEST(EvalJaggedSubscript, AxisOps) {
  using model::JaggedSlice;
  struct Row {
    AxisIndexDict entry;
    EvalValue subscript;
    // Empty means that the conversion must fail, and only then is the failure text compared.
    std::optional<AxisOp> expected;
    std::string failure;
  };
  // Start, stop and fixed positions convert to usize while the step converts to i64, so -1 is
  // accepted as a step and refused as a stop. An index of 2 along a set becomes the slice from 2
  // up to 3, and a slice with no component set becomes the same item as TakeAll, whose subscript
  // is not looked at.
  const Row table[] = {
      {AxisIndexDict::SingleIndex, I(3), AxisOp::fixed(3), ""},
      {AxisIndexDict::SingleIndex, F(2.0), AxisOp::fixed(2), ""},
      {AxisIndexDict::TakeAll, S("ignored"), AxisOp::all(), ""},
      {AxisIndexDict::TakeImageAlongSet, I(2), AxisOp::slice(JaggedSlice{2, 3, std::nullopt}), ""},
      {AxisIndexDict::TakeImageSlice, slice(1, {}, -1), AxisOp::slice(JaggedSlice{1, std::nullopt, -1}), ""},
      {AxisIndexDict::TakeImageSlice, slice({}, 4, {}), AxisOp::slice(JaggedSlice{std::nullopt, 4, std::nullopt}), ""},
      {AxisIndexDict::TakeImageSlice, slice({}, {}, {}), AxisOp::all(), ""},
      {AxisIndexDict::TakeImageSlice, EvalValue::slice(F(1.5), std::nullopt, std::nullopt), std::nullopt,
       "Could not convert value from floating point number 1.5 to usize"},
      {AxisIndexDict::TakeImageSlice, slice({}, -1, {}), std::nullopt,
       "Could not convert value from negative integer -1 to usize"},
      {AxisIndexDict::TakeImageSlice, EvalValue::slice(std::nullopt, std::nullopt, F(0.5)), std::nullopt,
       "Could not convert value from floating point number 0.5 to i64"},
      {AxisIndexDict::SingleIndex, Q(0), std::nullopt, "Could not convert value from quoted var(0) to Constant"},
  };
  for (const Row& row : table) {
    auto r = subscript_to_axis_op(row.entry, row.subscript);
    if (row.expected) {
      // The fatal form is needed because the next line reads the value, which exists only on
      // success.
      ASSERT_TRUE(r.ok()) << r.error().error.message();
      EXPECT_TRUE(r.value() == *row.expected) << text(row.subscript);
    } else {
      ASSERT_FALSE(r.ok()) << text(row.subscript);
      EXPECT_EQ(r.error().error.message(), row.failure);
    }
  }

  // Entries without a subscript take the whole level; a conversion
  // failure comes before the overflow.
  const std::vector<AxisIndexDict> entries = {AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex};
  const std::vector<EvalValue> one = {I(1)};
  auto ops = collect_axis_ops(2, entries, one);
  ASSERT_TRUE(ops.ok());
  // The first entry uses the subscript 1 and the second has none left, so it yields a full-level
  // item although it is marked SingleIndex.
  EXPECT_EQ(ops.value(), (std::vector<AxisOp>{AxisOp::fixed(1), AxisOp::all()}));
  // The third subscript is one more than the two entries allow, but the -1 in front is reported
  // first.
  const std::vector<EvalValue> bad = {I(-1), I(0), I(5)};
  EXPECT_EQ(collect_axis_ops(2, entries, bad).error().error.message(),
            "Could not convert value from negative integer -1 to usize");
}

}  // namespace eval_jagged_subscript_test
}  // namespace corvane::compiler
