// Builders of delayed containers from evaluated values: one-axis arrays and
// one-level jagged arrays over a vector, stacked arrays, nested jagged
// arrays with the depth error, the compiler errors of the array layers, and
// jagged list literals evaluated through the evaluation context.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/printer.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/array_builders.h"
#include "corvane_zelqa_compiler/operations/jagged_literal.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace eval_builders_test {

using namespace testing_values;
using model::ArrayDims;
using model::ArrayIndex;
using model::JaggedNode;

// A node with children prints its count, so an empty but existing node reads "Node(0)" and stays
// distinct from "Empty", which is what a path outside the structure gives. Leaf and empty are
// tested first because the count matters for neither.
std::string node_text(const JaggedValue& j, std::vector<std::uint64_t> path) {
  const JaggedNode n = j.node_at(model::IndexPath(path.data(), path.size()));
  if (n.is_leaf()) return "Leaf";
  if (n.is_empty()) return "Empty";
  return "Node(" + std::to_string(n.count) + ")";
}

// "none" stands for an element_at that returns no value. A path past the end does not take that
// branch for the arrays here: element_at throws InternalError, as the one-level test expects.
std::string element_text(const JaggedValue& j, std::vector<std::uint64_t> path) {
  std::optional<EvalValue> v = j.element_at(model::IndexPath(path.data(), path.size()));
  return v ? text(*v) : "none";
}

// The index needs one entry per axis, each below that axis length; the tests rely on InternalError
// for an index that is too short or out of range.
std::string tensor_at(const TensorValue& t, ArrayIndex index) {
  return text(t.call_element(model::IndexView(index.data(), index.size())));
}

// A one-level jagged array over integers.
JaggedValue jagged_ints(std::vector<std::int64_t> xs) {
  std::vector<EvalValue> values;
  for (std::int64_t x : xs) values.push_back(I(x));
  return delayed_jagged_array_from_values(std::move(values));
}

TEST(EvalBuilders, OneAxisArraysShareTheirValuesAndRefuseIndicesOutside) {
  // The values of one array need not share a kind: two integers and a string sit side by side and
  // are returned as stored.
  const TensorValue t = delayed_array_from_values({I(1), I(2), S("three")});
  EXPECT_EQ(t.shape(), (ArrayDims{3}));
  EXPECT_EQ(tensor_at(t, {1}), text(I(2)));
  // Every read (and every copy of the array) yields the stored value again.
  const TensorValue copy = t.clone();
  EXPECT_EQ(tensor_at(copy, {2}), tensor_at(t, {2}));
  EXPECT_EQ(tensor_at(t, {2}), text(S("three")));
  // Index 3 is the first one past a length of 3, and the empty index has the wrong number of axes;
  // both must throw rather than yield some element.
  EXPECT_THROW((void)tensor_at(t, {3}), InternalError);
  EXPECT_THROW((void)tensor_at(t, {}), InternalError);

  // An empty list still gives one axis, of length 0. It must not collapse to the zero-axis shape
  // {}, which would have one element.
  EXPECT_EQ(delayed_array_from_values({}).shape(), (ArrayDims{0}));
}

TEST(EvalBuilders, ScalarOfAZeroDimensionalArrayOnly) {
  // The shape {} has no axes and therefore exactly one element, read with an empty index, so the
  // function can ignore its argument.
  const TensorValue scalar = TensorValue::from_fn({}, [](model::IndexView) { return I(5); });
  ASSERT_TRUE(scalar.as_scalar().has_value());
  EXPECT_EQ(text(*scalar.as_scalar()), text(I(5)));
  // The number of axes decides, not the number of elements: a [1] array holds a single value and
  // still is no scalar.
  EXPECT_FALSE(delayed_array_from_values({I(5)}).as_scalar().has_value());
}

TEST(EvalBuilders, StackedArraysPutTheOuterAxesFirst) {
  auto rows = stack_tensor_values({delayed_array_from_values({I(1), I(2)}), delayed_array_from_values({I(3), I(4)})});
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->shape(), (ArrayDims{2, 2}));
  // The first index entry picks the stacked array and the rest goes to that array: {1, 0} is entry
  // 0 of [3, 4], so 3, while {0, 1} is entry 1 of [1, 2], so 2.
  EXPECT_EQ(tensor_at(*rows, {1, 0}), text(I(3)));
  EXPECT_EQ(tensor_at(*rows, {0, 1}), text(I(2)));
  // An index with the outer entry alone is refused, since a read yields one element and not a
  // whole row; {0, 2} names a valid row but runs past its length of 2.
  EXPECT_THROW((void)tensor_at(*rows, {0}), InternalError);
  EXPECT_THROW((void)tensor_at(*rows, {0, 2}), InternalError);

  // Stacked twice: a [2, 1, 2] array.
  auto cube = stack_tensor_values({*rows, *rows});
  ASSERT_TRUE(cube.ok());
  EXPECT_EQ(cube->shape(), (ArrayDims{2, 2, 2}));
  // The entries are used up from the outside in: second copy of rows, then its second array [3,
  // 4], then entry 0, which is 3.
  EXPECT_EQ(tensor_at(*cube, {1, 1, 0}), text(I(3)));

  // No rows: one axis of length 0, whatever rank the rows would have had.
  auto none = stack_tensor_values({});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->shape(), (ArrayDims{0}));
}

TEST(EvalBuilders, StackedElementsAreReadOnDemand) {
  // The counter sits behind a shared_ptr because the function object is copied with the array and
  // stacked three times; all the copies have to count into the same int.
  auto reads = std::make_shared<int>(0);
  const TensorValue counted = TensorValue::from_fn({2}, [reads](model::IndexView i) {
    ++*reads;
    return I(static_cast<std::int64_t>(i[0]) * 10);
  });
  auto stacked = stack_tensor_values({counted, counted, counted});
  ASSERT_TRUE(stacked.ok());
  // Stacking needs the shapes of its parts but no elements, so the count is still 0 here.
  EXPECT_EQ(*reads, 0);
  // {2, 1} goes to the third part with index 1, which computes 1 * 10. One read of the stack must
  // cost one read of one part, hence the count of 1 below.
  EXPECT_EQ(tensor_at(*stacked, {2, 1}), text(I(10)));
  EXPECT_EQ(*reads, 1);
}

TEST(EvalBuilders, StackingArraysOfDifferentShapesIsATensorError) {
  // Lengths 2 and 1 cannot share the inner axis, so the stack is a failed result, not a thrown
  // error. The message names the shapes in operand order.
  auto r = stack_tensor_values({delayed_array_from_values({I(1), I(2)}), delayed_array_from_values({I(3)})});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::TensorError);
  EXPECT_EQ(r.error().error.message(),
            "Array shape mismatch between `[2]` and `[1]`.\n\nBoth operands of an elementwise operation or comparison "
            "must have the same shape.");
  // The array layers add no frame of their own; frames come from evaluation code, as
  // LiteralContext below does with EvalExpr.
  EXPECT_TRUE(r.error().call_stack.frames.empty());

  // The conversion is also called directly, with two-axis shapes, to fix the text where a shape
  // has several lengths.
  const CompileError e = tensor_error_to_compile_error(model::DelayedArrayError::shape_mismatch({2, 3}, {3, 2}));
  EXPECT_EQ(e.error.kind(), CompilerErrorKind::TensorError);
  EXPECT_EQ(e.error.message(),
            "Array shape mismatch between `[2, 3]` and `[3, 2]`.\n\nBoth operands of an elementwise operation or "
            "comparison must have the same shape.");
  EXPECT_TRUE(e.call_stack.frames.empty());
}

TEST(EvalBuilders, OneLevelJaggedArrayStructure) {
  const JaggedValue j = jagged_ints({1, 2});
  EXPECT_EQ(j.dim(), 1u);
  struct Row {
    std::vector<std::uint64_t> path;
    const char* node;
  };
  // node_at answers for any of these paths without throwing: {2} is past the last element and {0,
  // 0} goes below a leaf, and both read as "Empty". Reading an element at such a path is an error
  // instead, as checked after the loop.
  const std::vector<Row> rows = {{{}, "Node(2)"}, {{0}, "Leaf"}, {{1}, "Leaf"}, {{2}, "Empty"}, {{0, 0}, "Empty"}};
  for (const Row& r : rows) EXPECT_EQ(node_text(j, r.path), r.node) << ::testing::PrintToString(r.path);
  EXPECT_EQ(element_text(j, {1}), text(I(2)));
  EXPECT_THROW((void)element_text(j, {2}), InternalError);
}

TEST(EvalBuilders, NestedJaggedArraysGoOneLevelDeeper) {
  // Nesting adds one outer level above parts of equal depth, so two arrays of depth 1 give depth
  // 2. The result is an EvalValue because it can also be an Error, so the kind is asserted before
  // as<>.
  const EvalValue nested = nest_jagged_values({jagged_ints({1}), jagged_ints({2, 3})});
  ASSERT_EQ(nested.kind(), ValueKind::JaggedArray);
  const JaggedValue& j = nested.as<ValueKind::JaggedArray>();
  EXPECT_EQ(j.dim(), 2u);
  struct Row {
    std::vector<std::uint64_t> path;
    const char* node;
  };
  // Rows keep their own lengths: {0, 1} is "Empty" because the first row has one element, while
  // {1, 1} is a leaf because the second row has two.
  const std::vector<Row> rows = {{{}, "Node(2)"}, {{0}, "Node(1)"}, {{1}, "Node(2)"},      {{1, 1}, "Leaf"},
                                 {{0, 1}, "Empty"}, {{2}, "Empty"}, {{1, 1, 0}, "Empty"}};
  for (const Row& r : rows) EXPECT_EQ(node_text(j, r.path), r.node) << ::testing::PrintToString(r.path);
  EXPECT_EQ(element_text(j, {1, 1}), text(I(3)));
  EXPECT_EQ(element_text(j, {0, 0}), text(I(1)));

  // Without parts there is no inner depth to add to, so the result has depth 1 and a root with no
  // children.
  const EvalValue none = nest_jagged_values({});
  ASSERT_EQ(none.kind(), ValueKind::JaggedArray);
  EXPECT_EQ(none.as<ValueKind::JaggedArray>().dim(), 1u);
  EXPECT_EQ(node_text(none.as<ValueKind::JaggedArray>(), {}), "Node(0)");
  EXPECT_EQ(node_text(none.as<ValueKind::JaggedArray>(), {0}), "Empty");
}

TEST(EvalBuilders, NestingPartsOfDifferentDepthsGivesAnErrorValue) {
  // Wrapping a one-level array once gives depth 2, which makes it the odd one out between two
  // arrays of depth 1.
  const JaggedValue deep = nest_jagged_values({jagged_ints({1})}).as<ValueKind::JaggedArray>();
  // The message lists the depths of all parts in order, repeats included: 1, 2, 1. The last part
  // has no elements and still counts as depth 1, since depth does not depend on the contents.
  const EvalValue v = nest_jagged_values({jagged_ints({1}), deep, jagged_ints({})});
  ASSERT_EQ(v.kind(), ValueKind::Error);
  const CompileError& e = error_of(v.as<ValueKind::Error>());
  EXPECT_EQ(e.error.kind(), CompilerErrorKind::JaggedArrayError);
  EXPECT_EQ(e.error.message(),
            "Internal error: sub-arrays of a jagged array must all have the same number of dimensions, but got: "
            "`[1, 2, 1]`");
  EXPECT_TRUE(e.call_stack.frames.empty());
}

TEST(EvalBuilders, NestingBeyondTheLevelLimitGivesAnErrorValue) {
  JaggedValue j = jagged_ints({7});
  // The count starts at 1 because j already has one level. With a limit of 1000 the loop nests 999
  // times, and each of those results must still be an array, the last one at exactly the limit.
  for (std::uint64_t level = 1; level < model::kMaxJaggedLevels; ++level) {
    EvalValue v = nest_jagged_values({j});
    ASSERT_EQ(v.kind(), ValueKind::JaggedArray) << level;
    j = v.as<ValueKind::JaggedArray>();
  }
  EXPECT_EQ(j.dim(), model::kMaxJaggedLevels);
  // Each level has a single child, so a path of zeros, one per level, leads down to the 7. This
  // shows that an array at the limit is still readable.
  std::vector<std::uint64_t> path(model::kMaxJaggedLevels, 0);
  EXPECT_EQ(element_text(j, path), text(I(7)));

  // One more level would be the 1001st. The refusal comes back as an Error value, and its kind,
  // ConversionError, differs from the JaggedArrayError given for parts of unequal depth.
  const EvalValue refused = nest_jagged_values({j});
  ASSERT_EQ(refused.kind(), ValueKind::Error);
  const CompileError& e = error_of(refused.as<ValueKind::Error>());
  EXPECT_EQ(e.error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(e.error.message(),
            "Could not convert value from jagged array of 1001 levels to jagged array of at most 1000 levels");
}

// Evaluates the i-th element expression (an integer literal i) to the i-th
// prepared result, counting evaluations; a failure gets the evaluation
// frame the compiler would add.
class LiteralContext final : public EvalContext {
 public:
  // The results are prepared in the order in which the elements are expected to be evaluated.
  explicit LiteralContext(std::vector<EvalResult<EvalValue>> results) : results_(std::move(results)) {}
  EvalResult<EvalValue> eval_expr_traced(const ast::LExpr& expr) override {
    (void)expr;
    // A literal evaluated without its element type would land here and break the test, so the
    // typed path below is the one exercised.
    throw InternalError("list literal elements are evaluated against their type");
  }
  EvalResult<EvalValue> eval_expr_as_type(const ast::Type& expected, const ast::LExpr& expr) override {
    EXPECT_EQ(ast::display(expected), ast::display(element_type()));
    // The result is chosen by the number of earlier calls and not by looking at expr. The counter
    // goes up before the result is inspected, so failed evaluations count too, and at() throws if
    // there are more calls than prepared results.
    const EvalResult<EvalValue>& r = results_.at(static_cast<std::size_t>(evaluations++));
    if (r.ok()) return r.value();
    // The frame is pushed onto a copy, which leaves the stored result unchanged.
    CompileError e = r.error();
    e.push(compiler_frame::EvalExpr{expr});
    return err(std::move(e));
  }
  static const ast::Type& element_type() {
    // The type is only compared by its text and never used to convert, so a string type works
    // although the prepared results are jagged arrays. Being a static local, it can be returned by
    // reference.
    static const ast::Type t = ast::make_string();
    return t;
  }
  int evaluations = 0;

 private:
  std::vector<EvalResult<EvalValue>> results_;
};

// The integer i marks the position of the element in the literal; its value has no effect on the
// prepared result.
std::vector<ast::LExpr> element_exprs(std::size_t n) {
  std::vector<ast::LExpr> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(ast::make_int(static_cast<std::int64_t>(i)));
  return out;
}

// n should not exceed the number of prepared results unless an earlier failure ends the walk, or
// at() in the context throws.
EvalResult<EvalValue> run_literal(LiteralContext& ctx, std::size_t n) {
  const std::vector<ast::LExpr> exprs = element_exprs(n);
  return eval_list_literal_as_jagged(exprs, LiteralContext::element_type(), ctx);
}

TEST(EvalJaggedLiteral, ElementsNestIntoOneJaggedArray) {
  // The two evaluated arrays become the rows [1, 2] and [3], so the path {1, 0} reads 3.
  LiteralContext ctx({EvalValue::jagged(jagged_ints({1, 2})), EvalValue::jagged(jagged_ints({3}))});
  auto r = run_literal(ctx, 2);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->kind(), ValueKind::JaggedArray);
  const JaggedValue& j = r->as<ValueKind::JaggedArray>();
  EXPECT_EQ(j.dim(), 2u);
  EXPECT_EQ(node_text(j, {}), "Node(2)");
  EXPECT_EQ(node_text(j, {0}), "Node(2)");
  EXPECT_EQ(element_text(j, {1, 0}), text(I(3)));

  // With no elements the context is never asked, and the result equals that of nesting an empty
  // list: depth 1 and "Node(0)".
  LiteralContext empty({});
  auto e = run_literal(empty, 0);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->as<ValueKind::JaggedArray>().dim(), 1u);
  EXPECT_EQ(node_text(e->as<ValueKind::JaggedArray>(), {}), "Node(0)");
}

TEST(EvalJaggedLiteral, DepthsThatDifferGiveAnErrorValueNotAFailure) {
  const JaggedValue deep = nest_jagged_values({jagged_ints({2})}).as<ValueKind::JaggedArray>();
  // Both elements evaluate and convert without trouble; their depths of 1 and 2 clash only when
  // they are nested. That is why the result is ok() and the error sits in the value.
  LiteralContext ctx({EvalValue::jagged(jagged_ints({1})), EvalValue::jagged(deep)});
  auto r = run_literal(ctx, 2);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->kind(), ValueKind::Error);
  EXPECT_EQ(error_of(r->as<ValueKind::Error>()).error.message(),
            "Internal error: sub-arrays of a jagged array must all have the same number of dimensions, but got: "
            "`[1, 2]`");
}

TEST(EvalJaggedLiteral, TheFirstFailingElementStopsTheWalk) {
  {
    // The second element evaluates fine but is an integer. Each value is converted before the next
    // element is evaluated, so the walk ends with 2 evaluations and the third result is never
    // used.
    LiteralContext ctx({EvalValue::jagged(jagged_ints({1})), I(7), EvalValue::jagged(jagged_ints({2}))});
    auto r = run_literal(ctx, 3);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), "Could not convert value from integer to JaggedArray");
    EXPECT_EQ(ctx.evaluations, 2);
  }
  {
    // Here the evaluation itself fails. The one frame is the one the context pushed, so the walk
    // passes the failure on without a frame of its own.
    LiteralContext ctx({err(compile_error(CompilerError::impossible("no data"))), EvalValue::jagged(jagged_ints({2}))});
    auto r = run_literal(ctx, 2);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), "Internal error: no data.");
    EXPECT_EQ(r.error().call_stack.frames.size(), 1u);
    EXPECT_EQ(ctx.evaluations, 1);
  }
  {
    // An Error value is taken as its own failure.
    LiteralContext ctx({error_value(compile_error(CompilerError::impossible("stored failure")))});
    // The context returns the Error value as a success; it turns into a failure when the walk
    // takes the value as a jagged array.
    auto r = run_literal(ctx, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), "Internal error: stored failure.");
  }
}

}  // namespace eval_builders_test
}  // namespace corvane::compiler
