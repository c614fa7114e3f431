// shape() and len_at(axis) of tensors and jagged arrays: lengths read
// without computing an element, the jagged shape's optional levels, the
// two internal len_at errors, stuck operands, and the dispatcher that
// evaluates the operand through the evaluation context.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_model/jagged_levels.h"
#include "corvane_zelqa_compiler/operations/shape_ops.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_shape_ops_test {

using namespace testing_values;
using namespace testing_eval;
using ast::ShapeOp;

// The axis is not checked here, so tests can build operations that lie outside the operand's
// shape.
ShapeOp len_at(std::uint64_t axis) { return ShapeOp::len_at(ast::Located<std::uint64_t>{axis, {}}); }

// A tensor of the shape whose element function counts its calls.
struct CountingTensor {
  // The element function holds its own copy of this pointer, so tensors built from one
  // CountingTensor share one counter, and the counter lives as long as any of them. Being atomic,
  // it would also count correctly if elements were computed on several threads.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  EvalValue value(model::ArrayDims dims) const {
    return EvalValue::tensor(TensorValue::from_fn(std::move(dims), [c = calls](model::IndexView) {
      ++*c;
      return I(0);
    }));
  }
};

// Each row becomes a one-level array and stacking adds the row level, so the result has depth 2.
// An empty row stays a row of length 0 and still counts towards the number of rows.
JaggedValue jagged_rows(std::vector<std::vector<std::int64_t>> rows) {
  std::vector<JaggedValue> parts;
  for (const auto& row : rows) {
    std::vector<EvalValue> items;
    for (std::int64_t x : row) items.push_back(I(x));
    parts.push_back(JaggedValue::from_values(std::move(items)));
  }
  return JaggedValue::stack(std::move(parts)).value();
}
EvalValue J(std::vector<std::vector<std::int64_t>> rows) { return EvalValue::jagged(jagged_rows(std::move(rows))); }

// Depth 3: [[[1, 2], [3]], [[4, 5], [6, 7]]].
EvalValue deep_jagged() {
  // Both outer entries have two rows, so the second level is regular. The innermost lengths are 2,
  // 1, 2 and 2, so the third level has no common length.
  auto a = JaggedValue::stack({jagged_rows({{1, 2}, {3}}), jagged_rows({{4, 5}, {6, 7}})}).value();
  return EvalValue::jagged(std::move(a));
}

// A one-level jagged array whose root answers Empty (no rows at all).
EvalValue rootless_jagged() {
  // The declared depth is 1, but the node function answers Empty at each path, the root included.
  // This differs from JaggedValue::empty(): that one has the shape (0), this one the shape (),
  // while len_at(0) is 0 for both.
  auto element = model::make_jagged_element_fn<EvalValue>([](model::IndexPath) -> std::optional<EvalValue> {
    return std::nullopt;
  });
  auto node = model::make_node_fn([](model::IndexPath) { return model::JaggedNode::empty(); });
  return EvalValue::jagged(JaggedValue(std::move(element), std::move(node), 1));
}

// The error is read only when there is one, and a failure yields an empty string that matches no
// expected text.
std::string ok_text(const EvalResult<EvalValue>& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().error.message());
  return r.ok() ? text(r.value()) : "";
}
// Also requires an empty call stack, so errors that are expected to carry a frame are checked by
// hand instead of through this helper.
std::string error_text(const EvalResult<EvalValue>& r) {
  EXPECT_FALSE(r.ok());
  if (r.ok()) return "";
  EXPECT_TRUE(r.error().call_stack.frames.empty());
  return r.error().error.message();
}

std::string c(std::int64_t i) { return "Constant(Integer(" + std::to_string(i) + "))"; }
// An empty list gives "Tuple(Tuple([]))", the expected text for the shape of an array without
// axes.
std::string tuple_text(const std::vector<std::string>& items) {
  std::string out = "Tuple(Tuple([";
  for (std::size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + items[k];
  return out + "]))";
}

const char* const kExceeds =
    "Internal error: `len_at({})` exceeds the {} dimension(s) of the array.\n\nThis should have been caught by the "
    "type checker.";
std::string exceeds(std::uint64_t index, std::uint64_t n) {
  std::string s = kExceeds;
  // Each search finds the first placeholder still left, so the order of the two replacements
  // matters: the axis goes in first, then the number of dimensions.
  s.replace(s.find("{}"), 2, std::to_string(index));
  s.replace(s.find("{}"), 2, std::to_string(n));
  return s;
}
std::string positive(std::uint64_t index) {
  return "Internal error: `len_at(" + std::to_string(index) +
         ")` on a jagged array (only `len_at(0)` is allowed).\n\nThis should have been caught by the type checker.";
}

TEST(EvalShapeOps, TensorShapesAndLengthsComputeNoElement) {
  // One counter serves the whole table, so the final check for 0 covers each row.
  CountingTensor t;
  struct Row {
    model::ArrayDims dims;
    ShapeOp op;
    std::string expected;
  };
  // The last row has 1.6 * 10^19 elements, which is more than a signed 64-bit count can hold, yet
  // its lengths are read directly. An axis of length 0 is reported like any other, and a tensor
  // without axes gives the empty tuple.
  const Row rows[] = {
      {{2, 3}, ShapeOp::shape(), tuple_text({c(2), c(3)})},
      {{0, 5}, ShapeOp::shape(), tuple_text({c(0), c(5)})},
      {{}, ShapeOp::shape(), tuple_text({})},
      {{2, 3}, len_at(1), c(3)},
      {{2, 3}, len_at(0), c(2)},
      {{0}, len_at(0), c(0)},
      {{4'000'000'000, 4'000'000'000}, ShapeOp::shape(), tuple_text({c(4'000'000'000), c(4'000'000'000)})},
  };
  for (const auto& r : rows) EXPECT_EQ(ok_text(eval_tensor_shape_op(t.value(r.dims), r.op)), r.expected);
  EXPECT_EQ(*t.calls, 0);
}

TEST(EvalShapeOps, TensorFailures) {
  // An axis past the last one is reported, not read out of range.
  EXPECT_EQ(error_text(eval_tensor_shape_op(iota({2, 3}), len_at(2))), exceeds(2, 2));
  // Valid axes run from 0 to the number of axes less one, so without axes even len_at(0) is out of
  // range.
  EXPECT_EQ(error_text(eval_tensor_shape_op(iota({}), len_at(0))), exceeds(0, 0));
  // Neither a set nor a jagged array is turned into a tensor on the way; the failure names the
  // kind that was found.
  EXPECT_EQ(error_text(eval_tensor_shape_op(EvalValue::set(set::range(0, 3)), ShapeOp::shape())),
            "Could not convert value from set to Tensor");
  EXPECT_EQ(error_text(eval_tensor_shape_op(J({{1}}), ShapeOp::shape())),
            "Could not convert value from jagged array to Tensor");

  CompileError carried = compile_error(CompilerError::impossible("boom"));
  // One frame is added so that the check below can tell the carried error from a fresh one: it
  // must come back with its message and exactly this frame, nothing lost and nothing pushed.
  carried.push(compiler_frame::EvalExpr{ast::make_fvar("a")});
  auto e = eval_tensor_shape_op(error_value(carried), ShapeOp::shape());
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().error.message(), "Internal error: boom.");
  EXPECT_EQ(e.error().call_stack.frames.size(), 1u);
}

TEST(EvalShapeOps, JaggedShapesAndLengths) {
  const std::string some2 = "Option(Some(" + c(2) + "))";
  struct Row {
    const char* name;
    EvalValue value;
    ShapeOp op;
    std::string expected;
  };
  // The first level is a plain integer. Each deeper level is Some(n) when its rows share the
  // length n and None when they differ: {1, 2} and {3, 4} give Some(2), {1, 2} and {3} give None.
  // A single empty row agrees with itself, hence Some(0). A leaf has no levels and gives the empty
  // tuple.
  const Row rows[] = {
      {"regular rows", J({{1, 2}, {3, 4}}), ShapeOp::shape(), tuple_text({c(2), some2})},
      {"ragged rows", J({{1, 2}, {3}}), ShapeOp::shape(), tuple_text({c(2), "Option(None)"})},
      {"depth 3", deep_jagged(), ShapeOp::shape(), tuple_text({c(2), some2, "Option(None)"})},
      {"no rows", EvalValue::jagged(JaggedValue::empty()), ShapeOp::shape(), tuple_text({c(0)})},
      {"one empty row", J({{}}), ShapeOp::shape(), tuple_text({c(1), "Option(Some(" + c(0) + "))"})},
      {"root is a leaf", EvalValue::jagged(JaggedValue::single(I(1))), ShapeOp::shape(), tuple_text({})},
      {"root is empty", rootless_jagged(), ShapeOp::shape(), tuple_text({})},
      {"three rows", J({{1}, {2, 3}, {}}), len_at(0), c(3)},
      {"no rows, len_at(0)", EvalValue::jagged(JaggedValue::empty()), len_at(0), c(0)},
      {"root is empty, len_at(0)", rootless_jagged(), len_at(0), c(0)},
  };
  for (const auto& r : rows) EXPECT_EQ(ok_text(eval_shape_op_jagged(r.value, r.op)), r.expected) << r.name;
}

TEST(EvalShapeOps, JaggedLenAtPastTheFirstLevel) {
  // The depth check comes first.
  EXPECT_EQ(error_text(eval_shape_op_jagged(J({{1, 2}, {3}}), len_at(1))), positive(1));
  // With depth 2, axis 1 exists but is not allowed on a jagged array, while axis 2 does not exist.
  // The two get different errors, and depth 3 turns axis 2 into the first case.
  EXPECT_EQ(error_text(eval_shape_op_jagged(J({{1, 2}, {3}}), len_at(2))), exceeds(2, 2));
  EXPECT_EQ(error_text(eval_shape_op_jagged(deep_jagged(), len_at(2))), positive(2));
  // A leaf has depth 0, so axis 0 fails here, unlike the rootless array above, whose declared
  // depth is 1.
  EXPECT_EQ(error_text(eval_shape_op_jagged(EvalValue::jagged(JaggedValue::single(I(1))), len_at(0))),
            exceeds(0, 0));

  auto k = eval_shape_op_jagged(J({{1}}), len_at(1));
  ASSERT_FALSE(k.ok());
  EXPECT_EQ(k.error().error.kind(), CompilerErrorKind::PositiveLenAtOnJaggedArray);
  EXPECT_EQ(k.error().error.kind_name(), "PositiveLenAtOnJaggedArray");
  // The error keeps the axis as data, and the message text is built from it.
  EXPECT_EQ(ast::debug(k.error().error), "PositiveLenAtOnJaggedArray { index: 1 }");
  auto d = eval_shape_op_jagged(J({{1}}), len_at(7));
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().error.kind(), CompilerErrorKind::LenAtExceedsDimension);
  EXPECT_EQ(ast::debug(d.error().error), "LenAtExceedsDimension { index: 7, shape_len: 2 }");

  EXPECT_EQ(error_text(eval_shape_op_jagged(iota({2}), ShapeOp::shape())),
            "Could not convert value from tensor to JaggedArray");
}

TEST(EvalShapeOps, StuckOperandsRecordTheOperationWhateverTheAxis) {
  // Both evaluators share one signature, which lets the same checks run on each through a function
  // pointer.
  for (auto* eval : {&eval_tensor_shape_op, &eval_shape_op_jagged}) {
    // A stuck operand has no known shape yet, so len_at(99) is not an error at this point: the
    // operation is stored as it is, around the operand.
    for (const ShapeOp& op : {ShapeOp::shape(), len_at(0), len_at(99)}) {
      auto r = (*eval)(Q(0), op);
      ASSERT_TRUE(r.ok());
      ASSERT_EQ(r.value().kind(), ValueKind::Neutral);
      const FunctionValueNode& n = neutral_node(r.value());
      EXPECT_EQ(n.kind, FunctionValueKind::ShapeOp);
      EXPECT_TRUE(n.shape_op == op);
      ASSERT_EQ(n.operands.size(), 1u);
      // The operand inside the new node is still the quoted variable itself, so no extra layer was
      // put around it.
      EXPECT_EQ(neutral_node(n.operands[0]).kind, FunctionValueKind::QuotedVar);
    }
  }
  EXPECT_EQ(text(eval_tensor_shape_op(Q(0), len_at(1)).value()), "Neutral(_0.len_at(1))");
}

TEST(EvalShapeOps, TheDeepestJaggedArrayReportsEveryLevel) {
  // [[...[1, 2]...]] at the level limit: one row on every level above the
  // two elements.
  JaggedValue a = JaggedValue::from_values({I(1), I(2)});
  // The starting array already has one level, so counting from 1 adds kMaxJaggedLevels - 1 more
  // and ends exactly at the limit.
  for (std::uint64_t level = 1; level < model::kMaxJaggedLevels; ++level) a = JaggedValue::stack({a}).value();
  ASSERT_EQ(a.dim(), model::kMaxJaggedLevels);
  auto r = eval_shape_op_jagged(EvalValue::jagged(a), ShapeOp::shape());
  ASSERT_TRUE(r.ok());
  const auto& levels = r.value().as<ValueKind::Tuple>().items();
  ASSERT_EQ(levels.size(), model::kMaxJaggedLevels);
  // Only the outermost length is plain. The levels in between have one row each, giving Some(1),
  // and the innermost holds the two elements, giving Some(2).
  EXPECT_EQ(text(levels.front()), c(1));
  EXPECT_EQ(text(levels[levels.size() - 2]), "Option(Some(" + c(1) + "))");
  EXPECT_EQ(text(levels.back()), "Option(Some(" + c(2) + "))");
  // The limit is also the depth here, so the last valid axis is one below it and this one exceeds
  // the dimensions.
  EXPECT_EQ(error_text(eval_shape_op_jagged(EvalValue::jagged(a), len_at(model::kMaxJaggedLevels))),
            exceeds(model::kMaxJaggedLevels, model::kMaxJaggedLevels));
}

// The element type given here plays no part in the shape: the tests below pair this evidence with
// tensors of integers and still get their lengths.
typing::TensorLikeDict tensor_dict() {
  return {typing::TensorLikeSpec::tensor(ast::TensorSpec{{}, ast::LType(ast::make_string(), {})})};
}
typing::TensorLikeDict jagged_dict() {
  return {typing::TensorLikeSpec::jagged(ast::JaggedSpec{{}, ast::LType(ast::make_string(), {})})};
}

TEST(EvalShapeOps, TheDispatcherEvaluatesTheOperandAndFollowsTheEvidence) {
  const ast::LExpr operand = ast::make_fvar("a");
  struct Row {
    const char* name;
    typing::TensorLikeDict dict;
    EvalValue value;
    ShapeOp op;
    std::string expected;
  };
  const Row rows[] = {
      {"tensor", tensor_dict(), iota({2, 3}), ShapeOp::shape(), tuple_text({c(2), c(3)})},
      {"jagged", jagged_dict(), J({{1, 2}, {3}}), ShapeOp::shape(), tuple_text({c(2), "Option(None)"})},
      {"jagged len_at", jagged_dict(), J({{1, 2}, {3}}), len_at(0), c(2)},
      {"stuck under tensor evidence", tensor_dict(), Q(1), len_at(4), "Neutral(_1.len_at(4))"},
      {"stuck under jagged evidence", jagged_dict(), Q(1), ShapeOp::shape(), "Neutral(_1.shape())"},
  };
  // A fresh context for each row supplies the operand's value and counts how often it was asked,
  // so an operand evaluated twice, or not at all, is caught even if the text is right.
  for (const auto& r : rows) {
    FakeContext ctx(r.value);
    EXPECT_EQ(ok_text(eval_shape_op(r.dict, r.op, operand, ctx)), r.expected) << r.name;
    EXPECT_EQ(ctx.evaluations, 1) << r.name;
  }

  // The evidence decides the branch: a jagged array under tensor evidence
  // fails as its conversion to a tensor.
  FakeContext mismatched(J({{1}}));
  EXPECT_EQ(error_text(eval_shape_op(tensor_dict(), ShapeOp::shape(), operand, mismatched)),
            "Could not convert value from jagged array to Tensor");

  // A failing operand comes back with its evaluation frame.
  FakeContext failing(err(compile_error(CompilerError::impossible("no data"))));
  // The error was built without a frame, so the single frame found here was added while the
  // operand was evaluated. That is why error_text, which demands none, is not used.
  auto f = eval_shape_op(jagged_dict(), ShapeOp::shape(), operand, failing);
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().error.message(), "Internal error: no data.");
  EXPECT_EQ(f.error().call_stack.frames.size(), 1u);
}

}  // namespace eval_shape_ops_test
}  // namespace corvane::compiler
