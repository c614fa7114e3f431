// Monoid reductions of value streams (starting constants, operand order,
// empty streams, failing elements, release of the stream, a million terms)
// and the element adapters of folds along tensor axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/delayed_array_reduce.h"
#include "corvane_zelqa_compiler/operations/monoid_reduce.h"
#include "support/internal_error.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_reduce_monoid_test {

using AF = ArithmeticFunction;
using ast::OverloadedFoldOp;
using namespace testing_values;

AF c(std::int64_t i) { return AF::constant(Number(i)); }
AF fx(std::uint64_t id) { return AF::dec_var(DecisionVarId(id)); }
// The same variable as fx, wrapped as an evaluated value: streams carry EvalValue, while expected
// results are written as ArithmeticFunction.
EvalValue X(std::uint64_t id) { return EvalValue::function(fx(id)); }

// A stream over fixed values that counts how many were pulled and records
// its release.
struct Probe {
  // Kept outside the stream because a reduction takes ownership of the stream and destroys it; the
  // counts have to remain readable afterwards.
  std::size_t pulled = 0;
  bool released = false;
};

// Hands out its items in order and then reports the end on every further call. It writes through
// the probe even in its destructor, so a probe must outlive the stream; a null probe turns the
// recording off.
class VecStream final : public ValueStream {
 public:
  VecStream(std::vector<EvalValue> items, Probe* probe) : items_(std::move(items)), probe_(probe) {}
  ~VecStream() override {
    if (probe_) probe_->released = true;
  }
  std::optional<EvalValue> next() override {
    // The end is checked before counting, so `pulled` is the number of items delivered and leaves
    // out calls that find the stream finished.
    if (pos_ >= items_.size()) return std::nullopt;
    if (probe_) ++probe_->pulled;
    return items_[pos_++];
  }

 private:
  std::vector<EvalValue> items_;
  std::size_t pos_ = 0;
  Probe* probe_;
};

std::unique_ptr<ValueStream> stream(std::vector<EvalValue> items, Probe* probe = nullptr) {
  return std::make_unique<VecStream>(std::move(items), probe);
}

// Carries two frames so that tests can tell whether an error passes through a reduction untouched:
// a dropped or added frame would change its debug text.
CompileError framed_error() {
  CompileError e = compile_error(CompilerError::impossible("lost element"));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  e.push(compiler_frame::EvalExpr{ast::make_int(2)});
  return e;
}

// Compared as a whole, blank line included; the two texts differ only in the operator name.
constexpr const char* kMinEmpty =
    "`min` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is non-empty.";
constexpr const char* kMaxEmpty =
    "`max` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is non-empty.";

TEST(MonoidReduce, StartingConstantsFoldingAndStreamOrder) {
  struct Row {
    const char* what;
    OverloadedFoldOp op;
    std::vector<EvalValue> items;
    AF expected;
  };
  std::vector<Row> rows;
  // The numbers fold from left to right into one constant: 0 + 1 = 1, 1 + 2.5 = 3.5, 3.5 + 3 =
  // 6.5.
  rows.push_back({"sum of numbers folds to a float", OverloadedFoldOp::Sum, {I(1), F(2.5), I(3)}, AF::constant(Number(6.5))});
  rows.push_back({"sum keeps the starting 0 first", OverloadedFoldOp::Sum, {X(1), X(2)},
                  AF::assoc(AssocOpKind::Add, {c(0), fx(1), fx(2)})});
  // The starting 0 is not simplified away, so even a single variable gives an Add node with two
  // operands.
  rows.push_back({"sum of one variable is not the variable", OverloadedFoldOp::Sum, {X(1)},
                  AF::assoc(AssocOpKind::Add, {c(0), fx(1)})});
  // The leading constants merge, 1 * 2 = 2, but the 3 comes after a variable and stays an operand
  // of its own, because a number is not folded across x1.
  rows.push_back({"product folds the starting 1 into the first number", OverloadedFoldOp::Prod, {I(2), X(1), I(3)},
                  AF::assoc(AssocOpKind::Mul, {c(2), fx(1), c(3)})});
  // Min and Max have no starting constant, so the first operand is the first element of the
  // stream.
  rows.push_back({"minimum keeps stream order", OverloadedFoldOp::Min, {X(1), I(4), X(2)},
                  AF::assoc(AssocOpKind::Min, {fx(1), c(4), fx(2)})});
  rows.push_back({"minimum of numbers", OverloadedFoldOp::Min, {I(4), I(2)}, c(2)});
  rows.push_back({"maximum of numbers", OverloadedFoldOp::Max, {I(4), F(7.5), I(2)}, AF::constant(Number(7.5))});
  // With no starting constant and nothing to combine, the single element is returned as it is,
  // without a Max node around it.
  rows.push_back({"maximum of one variable is the variable", OverloadedFoldOp::Max, {X(3)}, fx(3)});
  // With no elements the starting constant itself is the result: 0 for a sum and 1 for a product.
  rows.push_back({"empty sum", OverloadedFoldOp::Sum, {}, c(0)});
  rows.push_back({"empty product", OverloadedFoldOp::Prod, {}, c(1)});
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    // stream() takes its items by value, so row.items is copied and the second reduction below
    // sees the same elements.
    auto strict = reduce_values_strict(row.op, stream(row.items));
    // The text after << is evaluated only when the assertion fails, so error() is not called on a
    // successful result.
    ASSERT_TRUE(strict.ok()) << strict.error().error.message();
    EXPECT_EQ(ast::debug(strict.value()), ast::debug(row.expected));
    // reduce_values returns a function directly and reports failure through this slot, which has
    // to stay empty on success.
    std::optional<CompileError> slot;
    AF lenient = reduce_values(row.op, stream(row.items), slot);
    EXPECT_FALSE(slot.has_value());
    EXPECT_EQ(ast::debug(lenient), ast::debug(row.expected));
  }
  // Integer kinds survive folding: an integer sum stays an integer.
  auto ints = reduce_values_strict(OverloadedFoldOp::Sum, stream({I(1), I(2)}));
  ASSERT_TRUE(ints.ok());
  EXPECT_EQ(ast::debug(ints.value()), "Constant(Integer(3))");
}

TEST(MonoidReduce, MinimumAndMaximumOfNothingFail) {
  for (auto [op, text] : {std::pair{OverloadedFoldOp::Min, kMinEmpty}, std::pair{OverloadedFoldOp::Max, kMaxEmpty}}) {
    auto strict = reduce_values_strict(op, stream({}));
    ASSERT_FALSE(strict.ok());
    const CompileError& e = strict.error();
    EXPECT_EQ(e.error.kind(), CompilerErrorKind::EmptyFold);
    EXPECT_EQ(e.error.kind_name(), "EmptyFold");
    EXPECT_EQ(e.error.message(), text);
    // The reduction raises this error itself, with no failing element behind it, so the call stack
    // starts out empty.
    EXPECT_TRUE(e.call_stack.frames.empty());

    // On failure the tests discard the returned function and read only the slot.
    std::optional<CompileError> slot;
    (void)reduce_values(op, stream({}), slot);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->error.message(), text);
  }
  // The debug form names the operator as Max, whereas the message for users writes it in
  // lowercase.
  EXPECT_EQ(ast::debug(CompilerError::empty_fold(OverloadedFoldOp::Max)), "EmptyFold { operator: Max }");
}

TEST(MonoidReduce, TheFirstFailingElementStopsTheReduction) {
  struct Row {
    const char* what;
    OverloadedFoldOp op;
    std::vector<EvalValue> items;
    std::size_t pulled;
    std::string message;
  };
  const std::string not_function = "Could not convert value from string to arithmetic function";
  std::vector<Row> rows;
  // Three pulls deliver 1, x1 and "a"; the string fails to convert, so the final 4 is never
  // requested.
  rows.push_back({"third element of a sum", OverloadedFoldOp::Sum, {I(1), X(1), S("a"), I(4)}, 3, not_function});
  // The first element of a minimum has nothing to be combined with yet, but it must still be
  // converted, so it fails at once.
  rows.push_back({"first element of a minimum", OverloadedFoldOp::Min, {S("a"), I(2)}, 1, not_function});
  // A boolean is not read as 0 or 1; it is rejected like a string, with its own kind named in the
  // message.
  rows.push_back({"a boolean in a product", OverloadedFoldOp::Prod, {B(true), I(2)}, 1,
                  "Could not convert value from boolean to arithmetic function"});
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    Probe strict_probe;
    auto strict = reduce_values_strict(row.op, stream(row.items, &strict_probe));
    ASSERT_FALSE(strict.ok());
    EXPECT_EQ(strict.error().error.message(), row.message);
    EXPECT_EQ(strict_probe.pulled, row.pulled);
    // Checked while the result `strict` is still in scope, so the release cannot be waiting for
    // the result to be destroyed.
    EXPECT_TRUE(strict_probe.released);

    // A fresh probe, because `pulled` only counts up and `released` is never reset.
    Probe probe;
    std::optional<CompileError> slot;
    (void)reduce_values(row.op, stream(row.items, &probe), slot);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->error.message(), row.message);
    EXPECT_EQ(probe.pulled, row.pulled);
    EXPECT_TRUE(probe.released);
  }
}

TEST(MonoidReduce, AnErrorElementKeepsItsOwnErrorAndFrames) {
  const CompileError original = framed_error();
  for (OverloadedFoldOp op : {OverloadedFoldOp::Sum, OverloadedFoldOp::Prod, OverloadedFoldOp::Min, OverloadedFoldOp::Max}) {
    // Position 0 puts the error where Min and Max take their first operand, and position 1 puts it
    // where an element joins an existing result. Both paths must pass the error on.
    for (std::size_t at : {0u, 1u}) {
      std::vector<EvalValue> items{X(1), X(2)};
      // Gives {Error, x1, x2} or {x1, Error, x2}.
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), error_value(original));
      auto r = reduce_values_strict(op, stream(items));
      ASSERT_FALSE(r.ok());
      // The debug texts must match exactly, so the error may not be wrapped, reworded or replaced
      // by a conversion error.
      EXPECT_EQ(ast::debug(r.error()), ast::debug(original));
      std::optional<CompileError> slot;
      (void)reduce_values(op, stream(items), slot);
      ASSERT_TRUE(slot.has_value());
      EXPECT_EQ(ast::debug(*slot), ast::debug(original));
      EXPECT_EQ(slot->call_stack.frames.size(), 2u);
    }
  }
}

TEST(MonoidReduce, TheStreamIsReleasedOnSuccessAndOnEmptyFailure) {
  Probe ok_probe;
  ASSERT_TRUE(reduce_values_strict(OverloadedFoldOp::Sum, stream({I(1), I(2)}, &ok_probe)).ok());
  EXPECT_TRUE(ok_probe.released);
  EXPECT_EQ(ok_probe.pulled, 2u);
  // There is nothing to pull here, so only the release is checked: the reduction fails after
  // reaching the end and must still destroy the stream.
  Probe empty_probe;
  ASSERT_FALSE(reduce_values_strict(OverloadedFoldOp::Max, stream({}, &empty_probe)).ok());
  EXPECT_TRUE(empty_probe.released);
}

TEST(MonoidReduce, AMillionVariablesSumIntoOneFlatNode) {
  constexpr std::uint64_t kTerms = 1000000;
  std::uint64_t next = 0;
  // The terms are made on demand. The lambda holds `next` by reference, so the counter has to
  // outlive the stream.
  auto vars = make_value_stream([&next]() -> std::optional<EvalValue> {
    if (next == kTerms) return std::nullopt;
    return X(next++);
  });
  auto r = reduce_values_strict(OverloadedFoldOp::Sum, std::move(vars));
  ASSERT_TRUE(r.ok());
  const AF sum = std::move(r).value();
  const auto* node = sum.as_assoc();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, AssocOpKind::Add);
  // One operand per variable plus the starting 0, which makes 1,000,001. Nesting each addition
  // inside the next would instead give a chain a million levels deep.
  ASSERT_EQ(node->operands.size(), kTerms + 1);
  EXPECT_EQ(node->operands.front(), c(0));
  // The starting 0 shifts the variables by one place: x0 is operand 1 and x999999 is the last.
  EXPECT_EQ(node->operands[1], fx(0));
  EXPECT_EQ(node->operands.back(), fx(kTerms - 1));

  // Mixed numbers and variables: the numbers stay in place, unfolded.
  std::uint64_t k = 0;
  auto mixed = reduce_values_strict(OverloadedFoldOp::Max, make_value_stream([&k]() -> std::optional<EvalValue> {
                                      if (k == kTerms) return std::nullopt;
                                      const std::uint64_t i = k++;
                                      // Even positions are variables and odd ones numbers, giving
                                      // x0, 1, x2, 3 and so on. No two numbers are neighbours, so
                                      // there is no pair of constants to fold.
                                      return i % 2 == 0 ? X(i) : I(static_cast<std::int64_t>(i));
                                    }));
  ASSERT_TRUE(mixed.ok());
  ASSERT_NE(mixed.value().as_assoc(), nullptr);
  // Max adds no starting operand, so the count is exactly kTerms and not one more as in the sum.
  EXPECT_EQ(mixed.value().as_assoc()->operands.size(), kTerms);
}

// Throws on failure because the ASSERT macros of GoogleTest work only in functions that return
// void, and this one returns the iterator.
SetIterator must_iter(SetValue s) {
  auto it = iter(std::move(s));
  if (!it.ok()) throw InternalError("set iteration failed in a test");
  return std::move(it).value();
}

TEST(MonoidReduce, OverSetIterations) {
  // The range leaves out its upper end: 0 + 1 + 2 + 3 + 4 = 10.
  auto sum = reduce_values_strict(OverloadedFoldOp::Sum, set_stream(must_iter(set::range(0, 5))));
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(ast::debug(sum.value()), "Constant(Integer(10))");

  std::optional<CompileError> slot;
  (void)reduce_values(OverloadedFoldOp::Min, set_stream(must_iter(set::range(3, 3))), slot);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->error.message(), kMinEmpty);

  // A set over a tensor holding an Error element reports that element's error.
  const CompileError original = framed_error();
  // The error sits second, so Max has already accepted x1 when it meets it.
  const TensorValue t = TensorValue::from_vec({X(1), error_value(original), X(2)});
  auto failed = reduce_values_strict(OverloadedFoldOp::Max, set_stream(must_iter(set::from_tensor(t))));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(ast::debug(failed.error()), ast::debug(original));
}

TEST(FoldElementAdapters, AnErrorElementBecomesTheFoldResultInItsPlace) {
  const CompileError original = framed_error();
  // 2 x 3 elements: row 0 holds variables and a number, row 1 an Error value.
  const TensorValue t = TensorValue::from_fn({2, 3}, [original](model::IndexView index) {
    // Row 0 becomes x0, x1, 5 and row 1 becomes x3, Error, 5. The lambda owns a copy of the error
    // because elements are computed when they are read.
    if (index[0] == 1 && index[1] == 1) return error_value(original);
    return index[1] == 2 ? I(5) : X(index[0] * 3 + index[1]);
  });
  // The adapter turns each element into a result holding either a function or an error, so a
  // failing element can travel through the fold as an ordinary value.
  model::DelayedArray<FunctionElement> fns(t.shape(), element_as_function(t.element_fn()));
  // Folding axis 1 runs across the columns and leaves one result per row, hence the shape {2}
  // below.
  const std::uint64_t axes[] = {1};
  auto summed = model::sum_over_axes(
      fns, model::IndexView(axes, 1), FunctionElement(c(0)),
      [](FunctionElement a, FunctionElement b) { return combine_elements(OverloadedFoldOp::Sum, std::move(a), std::move(b)); });
  ASSERT_EQ(summed.shape(), model::ArrayDims({2}));

  const std::uint64_t row0[] = {0};
  const EvalValue first = function_element_value(summed.call_element(model::IndexView(row0, 1)));
  ASSERT_EQ(first.kind(), ValueKind::Function);
  // The fold keeps the starting 0 and the column order: 0 + x0 + x1 + 5, with the 5 left unfolded
  // behind the variables.
  EXPECT_EQ(first.as<ValueKind::Function>(), AF::assoc(AssocOpKind::Add, {c(0), fx(0), fx(1), c(5)}));

  const std::uint64_t row1[] = {1};
  const EvalValue second = function_element_value(summed.call_element(model::IndexView(row1, 1)));
  // The failure stays in row 1, where the error element lies; row 0 has already given its function
  // from the same fold.
  ASSERT_EQ(second.kind(), ValueKind::Error);
  EXPECT_EQ(ast::debug(error_of(second.as<ValueKind::Error>())), ast::debug(original));

  // A string element fails with its conversion error, not an internal one.
  const TensorValue strings = TensorValue::from_vec({S("a")});
  const std::uint64_t at0[] = {0};
  // Calls the adapter without any fold, which shows that the conversion error arises when the
  // element is read.
  FunctionElement s = element_as_function(strings.element_fn())->call(model::IndexView(at0, 1));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().error.message(), "Could not convert value from string to arithmetic function");
}

TEST(FoldElementAdapters, MinimumAlongAnAxisThroughPresentElements) {
  const CompileError original = framed_error();
  // Row 0: x0, 4, x2; row 1: 7, Error, 1.
  const TensorValue t = TensorValue::from_fn({2, 3}, [original](model::IndexView index) {
    if (index[0] == 1) return index[1] == 1 ? error_value(original) : I(index[1] == 0 ? 7 : 1);
    return index[1] == 1 ? I(4) : X(index[1]);
  });
  model::DelayedArray<FunctionElement> fns(t.shape(), element_as_function(t.element_fn()));
  auto wrapped = model::DelayedArray<std::optional<FunctionElement>>::from_fn(
      fns.shape(), [inner = fns.element_fn()](model::IndexView index) {
        // The two layers mean different things: the optional says whether there is an element at
        // all, the result inside it whether that element is a function or an error. An Error
        // element is therefore present but failed.
        return std::optional<FunctionElement>(inner->call(index));
      });
  const std::uint64_t axes[] = {1};
  // A minimum has no starting constant, so the fold begins with an empty optional, and the
  // combining function receives plain elements without the optional layer.
  auto folded = model::fold_over_axes(wrapped, model::IndexView(axes, 1), std::optional<FunctionElement>(),
                                      [](FunctionElement a, FunctionElement b) {
                                        return combine_elements(OverloadedFoldOp::Min, std::move(a), std::move(b));
                                      });
  // Strips the optional layer again. Each row has three elements, so no folded position is empty.
  auto present = element_present(folded.element_fn());
  const std::uint64_t row0[] = {0};
  const std::uint64_t row1[] = {1};
  const EvalValue first = function_element_value(present->call(model::IndexView(row0, 1)));
  ASSERT_EQ(first.kind(), ValueKind::Function);
  // The first operand is x0 itself, so the empty start left no trace in the node.
  EXPECT_EQ(first.as<ValueKind::Function>(), AF::assoc(AssocOpKind::Min, {fx(0), c(4), fx(2)}));
  const EvalValue second = function_element_value(present->call(model::IndexView(row1, 1)));
  ASSERT_EQ(second.kind(), ValueKind::Error);
  // Row 1 meets 7, then the error, then 1; the later number does not replace the error.
  EXPECT_EQ(ast::debug(error_of(second.as<ValueKind::Error>())), ast::debug(original));
}

TEST(FoldElementAdapters, CombiningAndPresence) {
  const CompileError left = compile_error(CompilerError::impossible("left"));
  const CompileError right = compile_error(CompilerError::impossible("right"));
  // When both sides fail the left error is kept, so a fold from left to right reports the earliest
  // failure.
  auto both = combine_elements(OverloadedFoldOp::Min, err(left), err(right));
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error().error.message(), "Internal error: left.");
  auto rhs_only = combine_elements(OverloadedFoldOp::Max, FunctionElement(c(1)), err(right));
  ASSERT_FALSE(rhs_only.ok());
  EXPECT_EQ(rhs_only.error().error.message(), "Internal error: right.");
  // Two constants fold to the larger one, so the result is the constant 4 and not a Max node.
  auto ok = combine_elements(OverloadedFoldOp::Max, FunctionElement(c(1)), FunctionElement(c(4)));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), c(4));

  // Index 0 has no element, and any other index i gives the variable with id i.
  auto present = element_present(model::make_element_fn<std::optional<FunctionElement>>(
      [](model::IndexView index) -> std::optional<FunctionElement> {
        if (index[0] == 0) return std::nullopt;
        return FunctionElement(fx(index[0]));
      }));
  const std::uint64_t at1[] = {1};
  const std::uint64_t at0[] = {0};
  auto got = present->call(model::IndexView(at1, 1));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), fx(1));
  // A missing element throws an InternalError instead of becoming an error element, and only when
  // it is read: building the adapter and reading index 1 both succeeded.
  EXPECT_THROW((void)present->call(model::IndexView(at0, 1)), InternalError);
}

}  // namespace eval_reduce_monoid_test
}  // namespace corvane::compiler
