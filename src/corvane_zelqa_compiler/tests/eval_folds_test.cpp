// Folds (sum, prod, min, max) over sets, whole tensors and jagged arrays,
// and along tensor axes: starting values, empty collections, NaN, operand
// order, failing elements, stuck operands, nested folds and laziness.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_typing/fold_dict.h"
#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/operations/folds.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace eval_folds_test {

using AF = ArithmeticFunction;
using ast::OverloadedFoldOp;
using namespace testing_sets;
using namespace testing_eval;
namespace sd = typing::set_dict;
namespace md = typing::monoid_dict;

constexpr OverloadedFoldOp kSum = OverloadedFoldOp::Sum;
constexpr OverloadedFoldOp kProd = OverloadedFoldOp::Prod;
constexpr OverloadedFoldOp kMin = OverloadedFoldOp::Min;
constexpr OverloadedFoldOp kMax = OverloadedFoldOp::Max;

// The complete message, blank line and hint included, because the tests compare it with the
// failure text for equality.
constexpr const char* kMinEmpty =
    "`min` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is non-empty.";
constexpr const char* kMaxEmpty =
    "`max` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is non-empty.";

// The expected results are built as functions, since even a fold over plain integers gives a
// Function value that holds a constant.
AF c(std::int64_t i) { return AF::constant(Number(i)); }
AF fx(std::uint64_t id) { return AF::dec_var(DecisionVarId(id)); }
EvalValue X(std::uint64_t id) { return EvalValue::function(fx(id)); }

// An error that already carries two call-stack frames. Tests compare its debug text before and
// after a fold, so it must come through unchanged.
CompileError framed_error() {
  CompileError e = compile_error(CompilerError::impossible("lost element"));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  e.push(compiler_frame::EvalExpr{ast::make_int(2)});
  return e;
}

typing::MonoidDict scalar() { return md::Scalar{}; }
// Describes elements that are themselves tensors or jagged arrays, with a scalar monoid inside.
// The folds tested here answer this with a "not yet implemented" error once the operand has been
// accepted.
typing::MonoidDict nested(typing::TensorLikeSpec spec) { return md::TensorLike{std::move(spec), typing::EvidenceBox<typing::MonoidDict>(scalar())}; }
// Only the number of dimensions matters to the callers, so the dimension entries are default-made.
// An `ndim` of 0 gives an empty list, used for the tensor with a single element.
typing::TensorLikeSpec tensor_spec(std::size_t ndim) {
  return typing::TensorLikeSpec::tensor(ast::TensorSpec{std::vector<ast::DimensionSpec>(ndim), {}});
}
typing::TensorLikeSpec jagged_spec(std::size_t ndim) {
  return typing::TensorLikeSpec::jagged(ast::JaggedSpec{std::vector<ast::DimensionSpec>(ndim), {}});
}

// Joins how the operand is read as a collection with how its elements combine. The scalar default
// serves ordinary folds, and the nested-fold tests pass their own monoid.
typing::NumericFoldDict over(typing::SetDict set_dict, typing::MonoidDict monoid = scalar()) {
  return typing::NumericFoldDict{std::move(set_dict), std::move(monoid)};
}
typing::SetDict a_set() { return typing::SetDict(sd::Set{}); }
// With this dictionary the operand is an integer n that stands for the numbers 0 to n - 1, so I(4)
// folds 0, 1, 2, 3.
typing::SetDict naturals() { return typing::SetDict(sd::FromNatural{}); }
// Lets eval_numeric_fold take a tensor or a jagged array directly as the collection, without
// wrapping it in a set first.
typing::SetDict elements_of(typing::TensorLikeSpec spec) { return typing::SetDict(sd::TensorLike{std::move(spec), {}}); }

// Folds every element into one function, whereas `along` gives a tensor of folds.
typing::TensorFoldDict full(typing::TensorLikeSpec spec, typing::MonoidDict monoid = scalar()) {
  return typing::TensorFoldDict{typing::FullTensorFoldDict{std::move(monoid), std::move(spec)}};
}
// `axes` names the axes that are folded away; the axes not listed form the shape of the result.
// Along {1}, a {2, 3} operand gives shape {2}.
typing::TensorFoldDict along(std::vector<std::uint64_t> axes, typing::MonoidDict monoid = scalar()) {
  return typing::TensorFoldDict{
      typing::PartialTensorFoldDict{std::move(monoid), std::move(axes), ast::TensorSpec{}}};
}

EvalValue float_vec(std::vector<double> xs) {
  std::vector<EvalValue> v;
  for (double x : xs) v.push_back(F(x));
  return vec(std::move(v));
}

EvalValue jagged(std::vector<std::vector<std::int64_t>> rows) { return EvalValue::jagged(jagged_rows(std::move(rows))); }

// The function a successful fold gives.
AF folded(const EvalResult<EvalValue>& r) {
  // Throwing here puts the fold's own message into the test output before value() is reached on a
  // failed result.
  if (!r.ok()) throw InternalError("fold failed: " + error_message_form(r.error()));
  return r.value().as<ValueKind::Function>();
}
// A Function value holding an integer constant as that integer; anything
// else in the tables' compact form.
std::string compact(const EvalValue& v) {
  if (const auto* f = v.get_if<ValueKind::Function>()) {
    // The is_integer() check must come before std::get, which throws when the variant holds
    // another type. A floating constant therefore falls through to brief().
    if (const Number* n = f->as_constant(); n && n->is_integer()) return std::to_string(std::get<std::int64_t>(n->value()));
  }
  return brief(v);
}

// The element of a tensor value at an index, compact.
std::string element_at(const EvalValue& t, model::ArrayIndex index) {
  // The view only points into `index`, which is a by-value parameter and so lives until the
  // element has been computed.
  return compact(t.as<ValueKind::Tensor>().call_element(model::IndexView(index.data(), index.size())));
}

// ---------------------------------------------------------------------------
// Results of the four operators over each kind of collection.

TEST(Folds, FourOperatorsOverEachCollection) {
  // The elements are 1, 2 and 3 in every collection below, in different orders and layouts, so one
  // expected value per operator serves all of them. Sum and product are both 6, while minimum 1
  // and maximum 3 tell the other two apart.
  struct Row {
    const char* what;
    OverloadedFoldOp op;
    std::int64_t expected;
  };
  const Row rows[] = {{"sum", kSum, 6}, {"prod", kProd, 6}, {"min", kMin, 1}, {"max", kMax, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(folded(eval_numeric_fold(over(a_set()), row.op, EvalValue::set(ints({1, 2, 3})))), c(row.expected));
    EXPECT_EQ(folded(eval_numeric_fold(over(elements_of(tensor_spec(1))), row.op, vec({I(2), I(1), I(3)}))),
              c(row.expected));
    // Element (0, j) is 3 - j, so the row reads 3, 2, 1 and the minimum comes last.
    EXPECT_EQ(folded(eval_fold_tensor_like(full(tensor_spec(2)), row.op,
                                           EvalValue::tensor(TensorValue::from_fn(
                                               {1, 3}, [](model::IndexView i) { return I(3 - std::int64_t(i[1])); })))),
              c(row.expected));
    EXPECT_EQ(folded(eval_fold_tensor_like(full(jagged_spec(2)), row.op, jagged({{1, 2}, {3}}))), c(row.expected));
    // The empty middle row adds no leaf and does not turn min or max into an empty fold, because
    // 3, 2 and 1 remain.
    EXPECT_EQ(folded(eval_numeric_fold(over(elements_of(jagged_spec(2))), row.op, jagged({{3}, {}, {2, 1}}))),
              c(row.expected));
  }
  // The naturals below 4: 0 + 1 + 2 + 3; their product is 0.
  EXPECT_EQ(folded(eval_numeric_fold(over(naturals()), kSum, I(4))), c(6));
  // The range starts at 0, so the product is 0 * 1 * 2 * 3 = 0.
  EXPECT_EQ(folded(eval_numeric_fold(over(naturals()), kProd, I(4))), c(0));
  // A zero-dimensional tensor has exactly one element.
  EXPECT_EQ(folded(eval_fold_tensor_like(full(tensor_spec(0)), kMin,
                                         EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return I(7); })))),
            c(7));
  // A jagged array that is a single leaf has one.
  EXPECT_EQ(folded(eval_fold_tensor_like(full(jagged_spec(0)), kMax, EvalValue::jagged(JaggedValue::single(I(5))))),
            c(5));
}

TEST(Folds, EmptyCollections) {
  // These operands are captured by reference in the table below, so they must be declared before
  // it and outlive its use.
  const EvalValue empty_set = EvalValue::set(ints({}));
  const EvalValue empty_vec = vec({});
  const EvalValue empty_jagged = EvalValue::jagged(JaggedValue::empty());
  // Shape {0, 3} has no elements although its second axis is not empty. The element function
  // throws, so a fold that read an element anyway would fail loudly.
  const EvalValue empty_rows = EvalValue::tensor(TensorValue::from_fn({0, 3}, [](model::IndexView) -> EvalValue {
    throw InternalError("an element of an empty tensor was read");
  }));
  struct Case {
    const char* what;
    // Each entry takes the operator as an argument, so one entry can be folded with all four
    // operators.
    std::function<EvalResult<EvalValue>(OverloadedFoldOp)> fold;
  };
  const Case cases[] = {
      {"empty set", [&](OverloadedFoldOp op) { return eval_numeric_fold(over(a_set()), op, empty_set); }},
      {"empty range", [&](OverloadedFoldOp op) { return eval_numeric_fold(over(naturals()), op, I(0)); }},
      {"tensor of shape (0,) as a set",
       [&](OverloadedFoldOp op) { return eval_numeric_fold(over(elements_of(tensor_spec(1))), op, empty_vec); }},
      {"tensor of shape (0,)",
       [&](OverloadedFoldOp op) { return eval_fold_tensor_like(full(tensor_spec(1)), op, empty_vec); }},
      {"tensor of shape (0, 3)",
       [&](OverloadedFoldOp op) { return eval_fold_tensor_like(full(tensor_spec(2)), op, empty_rows); }},
      {"empty jagged array",
       [&](OverloadedFoldOp op) { return eval_fold_tensor_like(full(jagged_spec(1)), op, empty_jagged); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Sum and product fall back on their starting values, 0 and 1. Minimum and maximum have none
    // and must report an error.
    EXPECT_EQ(folded(k.fold(kSum)), c(0));
    EXPECT_EQ(folded(k.fold(kProd)), c(1));
    EXPECT_EQ(failure(k.fold(kMin)), kMinEmpty);
    EXPECT_EQ(failure(k.fold(kMax)), kMaxEmpty);
    const auto r = k.fold(kMin);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::EmptyFold);
    // The fold itself adds no frame to the error.
    EXPECT_TRUE(r.error().call_stack.frames.empty());
  }
}

TEST(Folds, StartingValueStaysFirstOperandBeforeVariables) {
  // Before variables the starting 0 is not simplified away: the sum of x0 and x1 is Add(0, x0,
  // x1). When all elements are constants the result is a single constant instead, such as 6 for 1,
  // 2, 3.
  const AF expected = AF::assoc(AssocOpKind::Add, {c(0), fx(0), fx(1)});
  EXPECT_EQ(folded(eval_numeric_fold(over(elements_of(tensor_spec(1))), kSum, vec({X(0), X(1)}))), expected);
  EXPECT_EQ(folded(eval_fold_tensor_like(full(tensor_spec(1)), kSum, vec({X(0), X(1)}))), expected);
  EXPECT_EQ(folded(eval_fold_tensor_like(full(tensor_spec(1)), kProd, vec({X(0), X(1)}))),
            AF::assoc(AssocOpKind::Mul, {c(1), fx(0), fx(1)}));
  // min and max have no starting value: the first element starts.
  EXPECT_EQ(folded(eval_fold_tensor_like(full(tensor_spec(1)), kMin, vec({X(0), X(1)}))),
            AF::assoc(AssocOpKind::Min, {fx(0), fx(1)}));
}

// NaN is handled differently by the two operators, so swapping the operands or the comparison
// inside the fold can change these results. Over 1.0, NaN, 2.0 the maximum is NaN and the minimum
// is 1.0.
TEST(Folds, NaNUnderMinimumAndMaximum) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both entry points run on the same operand, which pins them to the same NaN behaviour.
  for (bool as_set : {false, true}) {
    SCOPED_TRACE(as_set ? "as a set" : "as a tensor");
    auto fold = [&](OverloadedFoldOp op) {
      const EvalValue operand = float_vec({1.0, nan, 2.0});
      return as_set ? eval_numeric_fold(over(elements_of(tensor_spec(1))), op, operand)
                    : eval_fold_tensor_like(full(tensor_spec(1)), op, operand);
    };
    const AF max = folded(fold(kMax));
    // Stops the test before the pointer is dereferenced on the next line.
    ASSERT_NE(max.as_constant(), nullptr);
    // NaN compares unequal to itself, so the result is tested with isnan and not against an
    // expected constant.
    EXPECT_TRUE(std::isnan(max.as_constant()->as_double()));
    EXPECT_EQ(folded(fold(kMin)), AF::constant(Number(1.0)));
  }
}

// ---------------------------------------------------------------------------
// Folds along axes.

TEST(FoldsAlongAxes, ShapesAndGroups) {
  const EvalValue t = iota({2, 3});  // [[0, 1, 2], [3, 4, 5]]
  struct Row {
    const char* what;
    // Only membership in this list matters: {0, 1} and {1, 0} give the same sum, and {1, 1} folds
    // axis 1 once, giving 3 and 12 and not doubled sums.
    std::vector<std::uint64_t> axes;
    OverloadedFoldOp op;
    // The lengths of the axes that are kept. When all axes are folded the shape is {}, which still
    // has one element: 0 + 1 + 2 + 3 + 4 + 5 = 15.
    model::ArrayDims shape;
    std::vector<std::string> elements;  // in row-major order
  };
  // Traced on the operand: along 1 the sums are 0 + 1 + 2 = 3 and 3 + 4 + 5 = 12; along 0 they are
  // 0 + 3, 1 + 4 and 2 + 5. The products along 1 are 0 and 3 * 4 * 5 = 60.
  const Row rows[] = {
      {"sum along 1", {1}, kSum, {2}, {"3", "12"}},
      {"sum along 0", {0}, kSum, {3}, {"3", "5", "7"}},
      {"prod along 1", {1}, kProd, {2}, {"0", "60"}},
      {"max along 0", {0}, kMax, {3}, {"3", "4", "5"}},
      {"min along 1", {1}, kMin, {2}, {"0", "3"}},
      {"sum along 0 and 1", {0, 1}, kSum, {}, {"15"}},
      {"sum along 1 and 0", {1, 0}, kSum, {}, {"15"}},
      {"an axis listed twice", {1, 1}, kSum, {2}, {"3", "12"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto r = eval_fold_tensor_like(along(row.axes), row.op, t);
    ASSERT_TRUE(r.ok()) << failure(r);
    const TensorValue& out = r.value().as<ValueKind::Tensor>();
    ASSERT_EQ(out.shape(), row.shape);
    std::vector<std::string> got;
    // Reading the elements is what runs the folds, so a failing group would show up here as an
    // Error element and not in r.ok() above.
    out.for_each([&](EvalValue&& x) { got.push_back(compact(x)); });
    EXPECT_EQ(got, row.elements);
  }
}

TEST(FoldsAlongAxes, GroupsOfVariablesInRowMajorOrder) {
  // Element (i, j, k) is the variable 100 i + 10 j + k.
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn(
      {2, 2, 2}, [](model::IndexView i) { return X(100 * i[0] + 10 * i[1] + i[2]); }));
  // Axis 2 is listed before axis 0, but the order of the list must not affect the order of the
  // operands.
  auto r = eval_fold_tensor_like(along({2, 0}), kSum, t);
  ASSERT_TRUE(r.ok());
  const TensorValue& out = r.value().as<ValueKind::Tensor>();
  ASSERT_EQ(out.shape(), model::ArrayDims({2}));
  // For j = 1 the group is (0,1,0), (0,1,1), (1,1,0), (1,1,1), that is 10, 11, 110, 111. Letting
  // axis 0 run fastest, as the list order might suggest, would give 10, 110, 11, 111.
  const std::uint64_t j1[] = {1};
  EXPECT_EQ(out.call_element(j1).as<ValueKind::Function>(),
            AF::assoc(AssocOpKind::Add, {c(0), fx(10), fx(11), fx(110), fx(111)}));
}

TEST(FoldsAlongAxes, EmptyAxes) {
  // Two rows of length 0. No fold below may call the element function, which throws.
  const EvalValue two_by_zero = EvalValue::tensor(TensorValue::from_fn({2, 0}, [](model::IndexView) -> EvalValue {
    throw InternalError("an element of an empty tensor was read");
  }));
  // Only the kept axis is empty, yet min and max refuse at once.
  EXPECT_EQ(failure(eval_fold_tensor_like(along({0}), kMin, two_by_zero)), kMinEmpty);
  // Here the folded axis is the empty one: two groups, each without elements.
  EXPECT_EQ(failure(eval_fold_tensor_like(along({1}), kMax, two_by_zero)), kMaxEmpty);
  // Sums are never empty: a group without elements gives the start.
  auto kept_empty = eval_fold_tensor_like(along({0}), kSum, two_by_zero);
  ASSERT_TRUE(kept_empty.ok());
  // Axis 0 is folded away and axis 1 of length 0 is kept, so the result is a tensor without
  // elements.
  EXPECT_EQ(kept_empty.value().as<ValueKind::Tensor>().shape(), model::ArrayDims({0}));
  auto groups_empty = eval_fold_tensor_like(along({1}), kProd, two_by_zero);
  ASSERT_TRUE(groups_empty.ok());
  const TensorValue& out = groups_empty.value().as<ValueKind::Tensor>();
  // Two groups exist although neither has an element, and each gives the starting 1 of the
  // product.
  ASSERT_EQ(out.shape(), model::ArrayDims({2}));
  EXPECT_EQ(element_at(groups_empty.value(), {1}), "1");
  (void)out;
}

// Along axes every group is folded on its own, so a failure stays in the element of its group and
// the other groups remain readable. A complete fold, by contrast, fails as a whole.
TEST(FoldsAlongAxes, FailingElementBecomesThatResultElement) {
  const CompileError original = framed_error();
  // Row 1 holds an Error value; row 2 a string.
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn({3, 2}, [original](model::IndexView i) {
    // In row 1 the failure sits in the second position, after a good element; in row 2 the string
    // comes first, so it meets min and max as the element that starts the fold.
    if (i[0] == 1 && i[1] == 1) return error_value(original);
    if (i[0] == 2 && i[1] == 0) return S("s");
    return X(i[0] * 2 + i[1]);
  }));
  for (OverloadedFoldOp op : {kSum, kProd, kMin, kMax}) {
    // The operator's enum value is the index into the name table.
    SCOPED_TRACE(std::string(ast::kOverloadedFoldOpNames[static_cast<std::size_t>(op)]));
    auto r = eval_fold_tensor_like(along({1}), op, t);
    ASSERT_TRUE(r.ok()) << "a failing element is no failure of the fold";
    const TensorValue& out = r.value().as<ValueKind::Tensor>();
    const std::uint64_t at0[] = {0}, at1[] = {1}, at2[] = {2};
    // Row 0 has only variables and is unaffected by the failures in rows 1 and 2.
    EXPECT_EQ(out.call_element(at0).kind(), ValueKind::Function);
    const EvalValue failed = out.call_element(at1);
    ASSERT_EQ(failed.kind(), ValueKind::Error);
    // The error inside the result element must be the one from the operand, with the same debug
    // text.
    EXPECT_EQ(ast::debug(error_of(failed.as<ValueKind::Error>())), ast::debug(original));
    const EvalValue not_a_function = out.call_element(at2);
    ASSERT_EQ(not_a_function.kind(), ValueKind::Error);
    // The string is no Error value itself; the failed conversion to a function produces the error
    // stored in this element.
    EXPECT_EQ(error_of(not_a_function.as<ValueKind::Error>()).error.message(),
              "Could not convert value from string to arithmetic function");
  }
}

TEST(FoldsAlongAxes, NothingComputedUntilReadAndEveryReadRecomputes) {
  // The counter is shared because the element function holds its own reference, and the test still
  // reads the count from outside.
  auto reads = std::make_shared<std::atomic<int>>(0);
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn({2, 3}, [reads](model::IndexView i) {
    ++*reads;
    return I(std::int64_t(i[0] + i[1]));
  }));
  for (OverloadedFoldOp op : {kSum, kMax}) {
    // The operand is reused for both operators, so the count left by the previous round must be
    // cleared.
    reads->store(0);
    auto r = eval_fold_tensor_like(along({1}), op, t);
    ASSERT_TRUE(r.ok());
    // Building the result reads no element of the operand, not even for max, which has no starting
    // value and takes its first element only when read.
    EXPECT_EQ(reads->load(), 0);
    const EvalValue copy = r.value();
    // Group 1 holds 1, 2, 3, so its sum is 6 and its maximum 3. Computing it reads just those
    // three elements and none of group 0.
    EXPECT_EQ(element_at(copy, {1}), op == kSum ? "6" : "3");
    EXPECT_EQ(reads->load(), 3);
    EXPECT_EQ(element_at(r.value(), {1}), op == kSum ? "6" : "3");
    // A second read costs three more calls even though a copy already computed the same element:
    // results are not cached or shared between copies.
    EXPECT_EQ(reads->load(), 6);
  }
}

TEST(FoldsAlongAxes, AxisBeyondTheOperandIsAnInternalError) {
  // A {2, 3} operand has axes 0 and 1 only. An axis of 2 is a broken precondition, so it throws at
  // once and is not returned as a compile error.
  EXPECT_THROW((void)eval_fold_tensor_like(along({2}), kSum, iota({2, 3})), InternalError);
}

// ---------------------------------------------------------------------------
// Failing operands and elements, stuck operands, nested folds.

TEST(Folds, FailingElementEndsCompleteFoldWithItsOwnError) {
  const CompileError original = framed_error();
  // Counts reads so that the checks can tell where each fold stopped.
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  // Elements 0, 1: fine; 2: an Error value; 3 and later are never read.
  const EvalValue t = EvalValue::tensor(TensorValue::from_fn({6}, [original, reads](model::IndexView i) {
    ++*reads;
    // With the error at position 2, a fold that stops there has read positions 0, 1 and 2, which
    // is the count of 3 expected below.
    return i[0] == 2 ? error_value(original) : X(i[0]);
  }));
  // The fold has already run when this body starts, because `r` is its argument.
  auto check = [&](const char* what, EvalResult<EvalValue> r) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(ast::debug(r.error()), ast::debug(original));
    EXPECT_EQ(reads->load(), 3);
    // Clears the count for the next call. The checks share one operand, so without this the second
    // would see 6 reads.
    reads->store(0);
  };
  check("tensor", eval_fold_tensor_like(full(tensor_spec(1)), kSum, t));
  check("set", eval_numeric_fold(over(elements_of(tensor_spec(1))), kMax, t));
  // Going through a set built from the tensor must keep the early stop: the elements after the
  // failing one stay unread.
  check("range mapped", eval_numeric_fold(over(a_set()), kProd, EvalValue::set(set::from_tensor(t.as<ValueKind::Tensor>()))));

  // A leaf that is not a function.
  const EvalValue leaves = EvalValue::jagged(JaggedValue::from_values({X(1), S("b")}));
  EXPECT_EQ(failure(eval_fold_tensor_like(full(jagged_spec(1)), kSum, leaves)),
            "Could not convert value from string to arithmetic function");
}

TEST(Folds, FailingOperand) {
  const CompileError original = framed_error();
  const EvalValue error = error_value(original);
  // An operand that is an Error value must pass its own error through, not be reported as a value
  // of the wrong kind.
  auto own = [&](const EvalResult<EvalValue>& r) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(ast::debug(r.error()), ast::debug(original));
  };
  own(eval_numeric_fold(over(a_set()), kSum, error));
  own(eval_fold_tensor_like(full(tensor_spec(1)), kSum, error));
  own(eval_fold_tensor_like(full(jagged_spec(1)), kMin, error));
  own(eval_fold_tensor_like(along({0}), kMax, error));

  // The target named in the message depends on the dictionary: a full tensor fold and a fold along
  // axes want a Tensor, a jagged fold wants a JaggedArray.
  EXPECT_EQ(failure(eval_fold_tensor_like(full(tensor_spec(1)), kSum, EvalValue::set(ints({1})))),
            "Could not convert value from set to Tensor");
  EXPECT_EQ(failure(eval_fold_tensor_like(full(jagged_spec(1)), kSum, vec({I(1)}))),
            "Could not convert value from tensor to JaggedArray");
  EXPECT_EQ(failure(eval_fold_tensor_like(along({0}), kSum, S("s"))), "Could not convert value from string to Tensor");
}

// A stuck operand is no failure. The fold is recorded as a node inside a Neutral value, and the
// node's kind tells which of the two entry points made it.
TEST(Folds, StuckOperandGivesNeutral) {
  const EvalValue stuck = Q(0);
  auto node_kind = [](const EvalResult<EvalValue>& r) {
    if (!r.ok()) throw InternalError("fold failed: " + error_message_form(r.error()));
    return node_of(r.value().as<ValueKind::Neutral>()).kind;
  };
  EXPECT_EQ(node_kind(eval_numeric_fold(over(a_set()), kSum, stuck)), FunctionValueKind::NumericFold);
  // Stuck operands are recorded before the nested-fold check.
  EXPECT_EQ(node_kind(eval_numeric_fold(over(a_set(), nested(tensor_spec(1))), kMin, stuck)),
            FunctionValueKind::NumericFold);
  EXPECT_EQ(node_kind(eval_fold_tensor_like(full(tensor_spec(1)), kProd, stuck)), FunctionValueKind::FoldTensorLike);
  EXPECT_EQ(node_kind(eval_fold_tensor_like(full(jagged_spec(1)), kMax, stuck)), FunctionValueKind::FoldTensorLike);
  EXPECT_EQ(node_kind(eval_fold_tensor_like(along({0}), kMin, stuck)), FunctionValueKind::FoldTensorLike);
  const auto r = eval_fold_tensor_like(along({1}), kMax, stuck);
  // The node also keeps the operator as its numeric enum value, so the four folds stay
  // distinguishable.
  EXPECT_EQ(node_of(r.value().as<ValueKind::Neutral>()).op, static_cast<std::uint8_t>(kMax));
}

TEST(Folds, NestedFoldsAreNotImplemented) {
  const EvalValue tensors = EvalValue::set(tensor_set({vec({I(1)}), vec({I(2)})}));
  // An outer tensor with one axis of length 2, whose elements are tensors themselves; this is not
  // a tensor of shape {2, 1}.
  const EvalValue matrix = EvalValue::tensor(TensorValue::from_fn({2}, [](model::IndexView) { return vec({I(1)}); }));
  struct Row {
    const char* what;
    // The folds run while the table is being built, and the loop below only compares their
    // outcomes.
    EvalResult<EvalValue> result;
    const char* message;
  };
  // The wording depends on the entry point: folds over sets speak of a "monoid reducer", folds of
  // tensors and jagged arrays of a "monoid fold". The kind named after "nested" is that of the
  // elements for the reducer, but that of the outer operand for the jagged fold in this table.
  const Row rows[] = {
      {"set of tensors", eval_numeric_fold(over(a_set(), nested(tensor_spec(1))), kSum, tensors),
       "Internal error: not yet implemented: monoid reducer for nested tensor not implemented yet."},
      {"set of jagged arrays", eval_numeric_fold(over(a_set(), nested(jagged_spec(1))), kSum, tensors),
       "Internal error: not yet implemented: monoid reducer for nested jagged array not implemented yet."},
      {"tensor, completely", eval_fold_tensor_like(full(tensor_spec(1), nested(tensor_spec(1))), kSum, matrix),
       "Internal error: not yet implemented: monoid fold for nested tensor not implemented yet."},
      {"tensor along axes", eval_fold_tensor_like(along({0}, nested(tensor_spec(1))), kMax, matrix),
       "Internal error: not yet implemented: monoid fold for nested tensor not implemented yet."},
      {"jagged array",
       eval_fold_tensor_like(full(jagged_spec(1), nested(tensor_spec(1))), kSum,
                             EvalValue::jagged(JaggedValue::from_values({vec({I(1)})}))),
       "Internal error: not yet implemented: monoid fold for nested jagged array not implemented yet."},
      // A failing conversion of the operand is reported instead.
      {"operand not a set", eval_numeric_fold(over(a_set(), nested(tensor_spec(1))), kSum, S("s")),
       "Could not convert value from string to Set"},
      {"operand not a tensor", eval_fold_tensor_like(full(tensor_spec(1), nested(tensor_spec(1))), kSum, S("s")),
       "Could not convert value from string to Tensor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(failure(row.result), row.message);
  }
  const auto r = eval_numeric_fold(over(a_set(), nested(tensor_spec(1))), kSum, tensors);
  ASSERT_FALSE(r.ok());
  // The unimplemented case is reported under the Impossible kind, which is where the "Internal
  // error" prefix in the messages goes with it.
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::Impossible);
}

}  // namespace eval_folds_test
}  // namespace corvane::compiler
