// rows(), indices() and ndenumerate() of tensors and jagged arrays: shapes,
// element order, the evidence's one-axis rule for index values, laziness
// (huge index sets computed on demand), failing and contradicting operands.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_typing/array_evidence.h"
#include "corvane_zelqa_compiler/operations/array_enumeration.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace eval_array_enumeration_test {

using namespace testing_sets;
using typing::RowsShape;

// Gives evidence for ndim axes whose dimension specs are default values, so the tests state the
// rank and nothing about lengths. The lengths come from the operand.
typing::TensorLikeSpec tensor_spec(std::size_t ndim) {
  return typing::TensorLikeSpec::tensor(ast::TensorSpec{std::vector<ast::DimensionSpec>(ndim), {}});
}
typing::TensorLikeSpec jagged_spec(std::size_t ndim) {
  return typing::TensorLikeSpec::jagged(ast::JaggedSpec{std::vector<ast::DimensionSpec>(ndim), {}});
}
// The shape and the spec are passed separately and nothing here compares them, so a caller must
// keep them in step: ZeroDim with 0 axes, OneDim with 1, AtLeastTwoDim with 2 or more.
typing::RowsDict rows_of(RowsShape shape, typing::TensorLikeSpec spec) { return typing::RowsDict{shape, std::move(spec)}; }
typing::IndicesDict indices_of(typing::TensorLikeSpec spec) { return typing::IndicesDict{std::move(spec)}; }
typing::NDEnumerateDict enumerate_of(typing::TensorLikeSpec spec) { return typing::NDEnumerateDict{std::move(spec)}; }

EvalValue jagged(std::vector<std::vector<std::int64_t>> rows) { return EvalValue::jagged(jagged_rows(std::move(rows))); }

// A tensor that counts how many of its elements were computed.
struct Counted {
  // Held by shared pointer because the element functions made below keep their own copy of it.
  // They all add to one count, and the counter lives as long as a tensor that may still be read.
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  EvalValue tensor(model::ArrayDims dims) const {
    return EvalValue::tensor(TensorValue::from_fn(std::move(dims), [reads = reads](model::IndexView i) {
      ++*reads;
      std::int64_t pos = 0;
      // Writes the index as decimal digits, so an element's value tells where it was read: (1, 2)
      // gives 12 and (0, 2) gives 2. This is unambiguous while the axes have at most ten
      // positions. An index without axes gives 0.
      for (std::uint64_t p : i) pos = pos * 10 + std::int64_t(p);
      return I(pos);
    }));
  }
};

// Reads the whole tensor, so checks that nothing has been computed yet must come before this call.
// A failing element does not stop the walk; it appears in the list as its error text.
std::vector<std::string> tensor_elements(const TensorValue& t) {
  std::vector<std::string> out;
  t.for_each([&](EvalValue&& x) { out.push_back(brief(x)); });
  return out;
}
// Takes the array by value because into_elements consumes it, which leaves the caller's array
// usable. Nesting is flattened: [[1, 2], [3]] gives 1, 2, 3.
std::vector<std::string> jagged_elements(JaggedValue j) {
  std::vector<std::string> out;
  auto it = std::move(j).into_elements();
  while (auto x = it.next()) out.push_back(brief(*x));
  return out;
}

// Unwraps a result, turning a failure into an exception that carries the message. Do not use it
// inside EXPECT_THROW with InternalError: an ordinary evaluation failure would then pass for the
// expected throw.
template <class T>
T ok(EvalResult<T> r) {
  if (!r.ok()) throw InternalError("evaluation failed: " + error_message_form(r.error()));
  return std::move(r).value();
}
// A success gives a fixed text instead of a crash, so comparing with an expected message fails
// readably.
template <class T>
std::string failure(const EvalResult<T>& r) {
  if (r.ok()) return "no failure";
  return r.error().error.message();
}

// ---------------------------------------------------------------------------
// rows()

TEST(Rows, OfTensors) {
  Counted counted;
  // A 2x3 matrix becomes a one-axis tensor of two values, each itself a tensor of length 3.
  const TensorValue matrix_rows = ok(eval_rows(rows_of(RowsShape::AtLeastTwoDim, tensor_spec(2)), counted.tensor({2, 3})));
  EXPECT_EQ(counted.reads->load(), 0);
  ASSERT_EQ(matrix_rows.shape(), model::ArrayDims({2}));
  const std::uint64_t one[] = {1};
  const EvalValue row1 = matrix_rows.call_element(one);
  ASSERT_EQ(row1.kind(), ValueKind::Tensor);
  EXPECT_EQ(row1.as<ValueKind::Tensor>().shape(), model::ArrayDims({3}));
  // Taking a row out is still free; its elements are computed when the row is walked on the next
  // line.
  EXPECT_EQ(counted.reads->load(), 0);
  // Row 1 puts its own index in front of the inner one, so it reads (1, 0), (1, 1), (1, 2), which
  // the counting tensor writes as 10, 11, 12.
  EXPECT_EQ(tensor_elements(row1.as<ValueKind::Tensor>()), (std::vector<std::string>{"10", "11", "12"}));

  // Rows of a three-axis tensor are matrices.
  const TensorValue cube_rows = ok(eval_rows(rows_of(RowsShape::AtLeastTwoDim, tensor_spec(3)), iota({2, 2, 2})));
  EXPECT_EQ(cube_rows.call_element(one).as<ValueKind::Tensor>().shape(), model::ArrayDims({2, 2}));
  // The elements count up with the last axis fastest, so (1, j, k) holds 4 + 2j + k, and row 1
  // covers 4 to 7.
  EXPECT_EQ(tensor_elements(cube_rows.call_element(one).as<ValueKind::Tensor>()),
            (std::vector<std::string>{"4", "5", "6", "7"}));

  // With one axis the rows are the elements themselves, not tensors of length 1.
  const TensorValue vector = ok(eval_rows(rows_of(RowsShape::OneDim, tensor_spec(1)), iota({4})));
  EXPECT_EQ(tensor_elements(vector), (std::vector<std::string>{"0", "1", "2", "3"}));

  // The walk over row1 has already added to the shared counter, so it is cleared before the next
  // count.
  counted.reads->store(0);
  const EvalValue scalar = EvalValue::tensor(TensorValue::from_fn({}, [reads = counted.reads](model::IndexView) {
    ++*reads;
    return I(7);
  }));
  const TensorValue single = ok(eval_rows(rows_of(RowsShape::ZeroDim, tensor_spec(0)), scalar));
  // This must stay ahead of the walk below, which could otherwise be what computed the element.
  // The case differs from the matrix above, where making the rows reads nothing.
  EXPECT_EQ(counted.reads->load(), 1) << "the single element is computed at once";
  EXPECT_EQ(single.shape(), model::ArrayDims({1}));
  EXPECT_EQ(tensor_elements(single), (std::vector<std::string>{"7"}));
}

TEST(Rows, OfJaggedArrays) {
  // Rows of a jagged array come in a plain one-axis tensor, while each row stays a jagged array
  // with one level less. That lets rows differ in length, here 2 and 1.
  const TensorValue two_levels = ok(eval_rows(rows_of(RowsShape::AtLeastTwoDim, jagged_spec(2)), jagged({{1, 2}, {3}})));
  ASSERT_EQ(two_levels.shape(), model::ArrayDims({2}));
  const std::uint64_t zero[] = {0}, one[] = {1};
  const EvalValue row0 = two_levels.call_element(zero);
  ASSERT_EQ(row0.kind(), ValueKind::JaggedArray);
  EXPECT_EQ(row0.as<ValueKind::JaggedArray>().dim(), 1u);
  EXPECT_EQ(jagged_elements(row0.as<ValueKind::JaggedArray>()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(jagged_elements(two_levels.call_element(one).as<ValueKind::JaggedArray>()), (std::vector<std::string>{"3"}));

  const TensorValue one_level = ok(eval_rows(rows_of(RowsShape::OneDim, jagged_spec(1)),
                                             EvalValue::jagged(JaggedValue::from_values({I(5), I(6), I(7)}))));
  EXPECT_EQ(one_level.shape(), model::ArrayDims({3}));
  EXPECT_EQ(tensor_elements(one_level), (std::vector<std::string>{"5", "6", "7"}));
  // An empty one-level array gives a tensor of length 0, not a failure.
  const TensorValue no_level =
      ok(eval_rows(rows_of(RowsShape::OneDim, jagged_spec(1)), EvalValue::jagged(JaggedValue::empty())));
  EXPECT_EQ(no_level.shape(), model::ArrayDims({0}));

  // A leaf follows the same rule as a tensor without axes: its one value becomes the single row.
  const TensorValue leaf =
      ok(eval_rows(rows_of(RowsShape::ZeroDim, jagged_spec(0)), EvalValue::jagged(JaggedValue::single(I(9)))));
  EXPECT_EQ(tensor_elements(leaf), (std::vector<std::string>{"9"}));

  // A two-level array whose root holds nothing has no rows.
  const JaggedValue nothing(
      model::make_jagged_element_fn<EvalValue>([](model::IndexPath) -> std::optional<EvalValue> { return std::nullopt; }),
      model::make_node_fn([](model::IndexPath) { return model::JaggedNode::empty(); }), 2);
  // The root has no child from which a depth could be read, so the depth of 2 passed to the
  // constructor is what makes this operand agree with evidence for two levels.
  EXPECT_EQ(ok(eval_rows(rows_of(RowsShape::AtLeastTwoDim, jagged_spec(2)), EvalValue::jagged(nothing))).shape(),
            model::ArrayDims({0}));
}

TEST(Rows, FailingAndContradictingOperands) {
  const CompileError original = compile_error(CompilerError::impossible("lost"));
  // An operand that is itself an error comes back as the failure. Comparing debug forms instead of
  // messages checks that more than the wording is kept.
  const auto failed = eval_rows(rows_of(RowsShape::OneDim, tensor_spec(1)), error_value(original));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(ast::debug(failed.error()), ast::debug(original));
  // An operand of the wrong kind is an ordinary failure with a message. The throws below are for
  // operands of the right kind but the wrong rank.
  EXPECT_EQ(failure(eval_rows(rows_of(RowsShape::OneDim, jagged_spec(1)), iota({2}))),
            "Could not convert value from tensor to JaggedArray");

  // The evidence is trusted: an operand that contradicts it is an internal error.
  EXPECT_THROW((void)eval_rows(rows_of(RowsShape::ZeroDim, tensor_spec(0)), iota({2})), InternalError);
  EXPECT_THROW((void)eval_rows(rows_of(RowsShape::OneDim, tensor_spec(1)), iota({2, 2})), InternalError);
  EXPECT_THROW((void)eval_rows(rows_of(RowsShape::AtLeastTwoDim, tensor_spec(2)), iota({})), InternalError);
  EXPECT_THROW((void)eval_rows(rows_of(RowsShape::ZeroDim, jagged_spec(0)), jagged({{1}})), InternalError);
  // Evidence for two or more levels over an array of one level: its children are plain values, so
  // they cannot serve as jagged rows.
  EXPECT_THROW((void)eval_rows(rows_of(RowsShape::AtLeastTwoDim, jagged_spec(2)),
                               EvalValue::jagged(JaggedValue::from_values({I(1)}))),
               InternalError);
}

// ---------------------------------------------------------------------------
// indices()

TEST(Indices, EnumerationOrderAndValues) {
  Counted counted;
  struct Row {
    const char* what;
    typing::TensorLikeSpec spec;
    EvalValue operand;
    std::vector<std::string> expected;
  };
  // One axis gives bare integers, any other rank gives tuples. No axes at all gives one index, the
  // empty tuple, whereas an axis of length 0 gives none. In the jagged row the empty middle list
  // adds nothing but keeps its position, so the indices go from (0, 1) to (2, 0).
  const Row rows[] = {
      {"vector of length 3", tensor_spec(1), counted.tensor({3}), {"0", "1", "2"}},
      {"2x2 tensor", tensor_spec(2), counted.tensor({2, 2}), {"(0, 0)", "(0, 1)", "(1, 0)", "(1, 1)"}},
      {"2x1x2 tensor", tensor_spec(3), counted.tensor({2, 1, 2}), {"(0, 0, 0)", "(0, 0, 1)", "(1, 0, 0)", "(1, 0, 1)"}},
      {"zero dimension", tensor_spec(2), counted.tensor({2, 0}), {}},
      {"zero-dimensional tensor", tensor_spec(0), counted.tensor({}), {"()"}},
      {"jagged [[a, b], [], [c]]", jagged_spec(2), jagged({{1, 2}, {}, {3}}), {"(0, 0)", "(0, 1)", "(2, 0)"}},
      {"one-level jagged array", jagged_spec(1), EvalValue::jagged(JaggedValue::from_values({S("a"), S("b")})),
       {"0", "1"}},
      {"empty jagged array", jagged_spec(1), EvalValue::jagged(JaggedValue::empty()), {}},
      {"jagged leaf", jagged_spec(0), EvalValue::jagged(JaggedValue::single(I(1))), {"()"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SetValue s = ok(eval_indices(indices_of(row.spec), row.operand));
    // Jagged operands too give a set backed by a tensor, here one of index values. The huge-shape
    // test relies on this when it reads the node's tensor directly.
    EXPECT_EQ(node_of(s).kind, SetKind::FromTensor);
    EXPECT_EQ(elements(s), row.expected);
    // The same set is walked a second time, so enumeration must not use it up.
    EXPECT_EQ(elements(s), row.expected) << "enumerated again";
  }
  // The tensor rows share this counter and each set has been walked twice by now, so zero shows
  // that the indices come from the shape alone.
  EXPECT_EQ(counted.reads->load(), 0) << "no element of an operand is computed";
}

TEST(Indices, HugeShapeComputedOnDemand) {
  // 2^20 x 2^20 x 4 indices: nothing is listed when the set is made.
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn({1u << 20, 1u << 20, 4}, [](model::IndexView) -> EvalValue {
    // Throwing makes a single read of the operand end the test, where a counter would need a check
    // after each step.
    throw InternalError("an element of the operand was computed");
  }));
  const SetValue s = ok(eval_indices(indices_of(tensor_spec(3)), t));
  const TensorValue& values = *node_of(s).tensor;
  // The set's tensor has one axis with an entry per index: 2^20 * 2^20 * 4 = 2^42.
  ASSERT_EQ(values.shape(), model::ArrayDims({std::uint64_t{1} << 42}));
  const std::uint64_t last[] = {(std::uint64_t{1} << 42) - 1};
  EXPECT_EQ(brief(values.call_element(last)), "(1048575, 1048575, 3)");
  // The last axis varies fastest, so a step on the middle axis is worth 4 and a step on the first
  // 2^20 * 4 = 2^22. Index (5, 7, 2) therefore sits at 5 * 2^22 + 7 * 4 + 2 = 20971550.
  const std::uint64_t some[] = {(std::uint64_t{5} << 22) + 4 * 7 + 2};
  EXPECT_EQ(brief(values.call_element(some)), "(5, 7, 2)");
  // Skipping through the set reaches the same element.
  SetIterator it = iter_ok(s);
  // nth counts from zero, as the flat position does, so the same number can be used for both.
  auto x = it.nth(some[0]);
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(brief(*x), "(5, 7, 2)");
}

TEST(Indices, ElementCountBeyondSixtyFourBits) {
  // 2^32 * 2^32 is 2^64, one more than 64 bits can hold. An unchecked product would wrap to 0 and
  // make the set look empty instead of failing.
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn({std::uint64_t{1} << 32, std::uint64_t{1} << 32},
                                                             [](model::IndexView) { return I(0); }));
  const auto r = eval_indices(indices_of(tensor_spec(2)), t);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(failure(r),
            "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\n"
            "Possible fix: ensure the data matches the declared shape.");
  // A zero-length axis has no index, however long the others are.
  const EvalValue empty = EvalValue::tensor(TensorValue::from_fn(
      {std::uint64_t{1} << 40, 0, std::uint64_t{1} << 40}, [](model::IndexView) { return I(0); }));
  // The lengths other than zero multiply to 2^80, so the zero has to decide the count before an
  // overflow is reported.
  EXPECT_EQ(elements(ok(eval_indices(indices_of(tensor_spec(3)), empty))), std::vector<std::string>{});
}

TEST(Indices, FailingAndContradictingOperands) {
  const CompileError original = compile_error(CompilerError::impossible("lost"));
  const auto failed = eval_indices(indices_of(jagged_spec(2)), error_value(original));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(ast::debug(failed.error()), ast::debug(original));
  // The message names the kind the evidence asked for, so a string under tensor evidence says
  // Tensor.
  EXPECT_EQ(failure(eval_indices(indices_of(tensor_spec(1)), S("s"))), "Could not convert value from string to Tensor");
  // A one-axis description over an operand of another rank.
  EXPECT_THROW((void)eval_indices(indices_of(tensor_spec(1)), iota({})), InternalError);
  EXPECT_THROW((void)eval_indices(indices_of(jagged_spec(1)), jagged({{1}})), InternalError);
}

// ---------------------------------------------------------------------------
// ndenumerate()

TEST(NDEnumerate, PairsIndexWithElement) {
  Counted counted;
  const EvalValue pairs = ok(eval_ndenumerate(enumerate_of(tensor_spec(1)), vec({S("a"), S("b")})));
  // The index in a pair is a tuple even for one axis, (0) and not 0, so the bare-integer rule of
  // indices() does not apply here.
  EXPECT_EQ(tensor_elements(pairs.as<ValueKind::Tensor>()), (std::vector<std::string>{"((0), a)", "((1), b)"}));
  // The full debug form confirms the nesting: an outer pair whose first item is a one-item tuple
  // around the integer.
  EXPECT_EQ(text(pairs.as<ValueKind::Tensor>().call_element(std::vector<std::uint64_t>{1})),
            "Tuple(Tuple([Tuple(Tuple([Constant(Integer(1))])), String(\"b\")]))");

  const EvalValue matrix = ok(eval_ndenumerate(enumerate_of(tensor_spec(2)), counted.tensor({2, 2})));
  EXPECT_EQ(counted.reads->load(), 0);
  // The pairs keep the operand's shape and are not flattened into a vector.
  EXPECT_EQ(matrix.as<ValueKind::Tensor>().shape(), model::ArrayDims({2, 2}));
  const std::uint64_t at[] = {1, 0};
  EXPECT_EQ(brief(matrix.as<ValueKind::Tensor>().call_element(at)), "((1, 0), 10)");
  // Building the pairs read nothing, and reading one pair computes just the element it holds.
  EXPECT_EQ(counted.reads->load(), 1);

  const EvalValue scalar = ok(eval_ndenumerate(enumerate_of(tensor_spec(0)), iota({})));
  EXPECT_EQ(tensor_elements(scalar.as<ValueKind::Tensor>()), (std::vector<std::string>{"((), 0)"}));

  // A jagged operand gives a jagged result of the same depth. The empty list yields no pair, yet
  // the last pair still carries row 2.
  const EvalValue ragged = ok(eval_ndenumerate(enumerate_of(jagged_spec(2)), jagged({{1, 2}, {}, {3}})));
  ASSERT_EQ(ragged.kind(), ValueKind::JaggedArray);
  EXPECT_EQ(ragged.as<ValueKind::JaggedArray>().dim(), 2u);
  EXPECT_EQ(jagged_elements(ragged.as<ValueKind::JaggedArray>()),
            (std::vector<std::string>{"((0, 0), 1)", "((0, 1), 2)", "((2, 0), 3)"}));
}

TEST(NDEnumerate, FailingElementsSurfaceWhenRead) {
  const CompileError original = compile_error(CompilerError::impossible("lost"));
  // Position 0 is good and position 1 fails, which tells a failing element apart from a failing
  // operand.
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn({2}, [original](model::IndexView i) {
    return i[0] == 1 ? error_value(original) : I(4);
  }));
  const EvalValue pairs = ok(eval_ndenumerate(enumerate_of(tensor_spec(1)), t));
  // The pair at position 1 is still built, with its index intact and the error as its second item,
  // so the good neighbour stays readable.
  EXPECT_EQ(tensor_elements(pairs.as<ValueKind::Tensor>()),
            (std::vector<std::string>{"((0), 4)", "((1), Error: Internal error: lost.)"}));
  // When the operand as a whole is the error there is no shape to pair with, so the call itself
  // fails at once.
  const auto failed = eval_ndenumerate(enumerate_of(tensor_spec(1)), error_value(original));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(ast::debug(failed.error()), ast::debug(original));
  EXPECT_EQ(failure(eval_ndenumerate(enumerate_of(jagged_spec(1)), iota({1}))),
            "Could not convert value from tensor to JaggedArray");
}

}  // namespace eval_array_enumeration_test
}  // namespace corvane::compiler
