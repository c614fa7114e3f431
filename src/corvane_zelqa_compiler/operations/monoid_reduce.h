// Monoid reductions of evaluated values into one arithmetic function (sum,
// product, minimum, maximum), and the element adapters that folds along
// tensor axes put around delayed-array element functions.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "corvane_ast/operators.h"
#include "corvane_model/element_fn.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// A stream of evaluated values, pulled one at a time; nothing once the end
// has been reported.
class ValueStream {
 public:
  virtual ~ValueStream() = default;
  virtual std::optional<EvalValue> next() = 0;
};

namespace detail {
template <class F>
class FnValueStream final : public ValueStream {
 public:
  explicit FnValueStream(F f) : f_(std::move(f)) {}
  std::optional<EvalValue> next() override { return f_(); }

 private:
  F f_;
};
}  // namespace detail

// A stream over a callable F: std::optional<EvalValue>() (called until it
// gives nothing).
template <class F>
std::unique_ptr<ValueStream> make_value_stream(F f) {
  return std::make_unique<detail::FnValueStream<F>>(std::move(f));
}

// The elements of a set iteration; a failing element arrives as the Error
// value in its place.
std::unique_ptr<ValueStream> set_stream(SetIterator it);

// Sum and product start from the integer constants 0 and 1; minimum and
// maximum start from the first element and fail with EmptyFold on an empty
// stream. The accumulator is always the left operand, so a flattened node
// keeps stream order. The first element that is not a constant or a
// function of decision variables ends the reduction with its conversion
// error (an Error element with its own error and frames); later elements
// are not pulled. The stream is released on every path. A sum whose
// stream is known to hold `expected` elements makes room for them in its
// operand list once, instead of growing it step by step; nothing else
// depends on it.
EvalResult<ArithmeticFunction> reduce_values_strict(ast::OverloadedFoldOp op, std::unique_ptr<ValueStream> stream,
                                                    std::uint64_t expected = 0);
// The sum of `fun` applied to each element of the set `inner` (the
// elements of the set mapped by `fun`, added as reduce_values_strict over
// its iterator would add them, with room made for an exact size), each
// element computed by `kernel` where it can and by `fun` where it cannot,
// so values and failures are those of the general path. Fails as the
// mapped set's iterator fails to be made.
EvalResult<ArithmeticFunction> reduce_mapped_sum(const Lambda& fun, const LinearTermKernel& kernel,
                                                 const SetValue& inner);
// As reduce_values_strict, but a failure goes into `error_slot` (given
// empty), which the caller reads before the returned function; the
// returned function is then meaningless.
ArithmeticFunction reduce_values(ast::OverloadedFoldOp op, std::unique_ptr<ValueStream> stream,
                                 std::optional<CompileError>& error_slot, std::uint64_t expected = 0);

// An element of a fold along tensor axes: a function, or the failure of the
// element it came from, carried in place so that the fold's result element
// becomes that failure and nothing else is lost.
using FunctionElement = EvalResult<ArithmeticFunction>;

// Combines two elements by the monoid's operation (the left one first); the
// left failure wins over the right one.
FunctionElement combine_elements(ast::OverloadedFoldOp op, FunctionElement lhs, FunctionElement rhs);
// A Function value, or an Error value with the failure's own frames.
EvalValue function_element_value(FunctionElement e);

// Each element of `inner` taken as an arithmetic function; an element that
// is not one (an Error value included) keeps its failure in place.
model::ElementFnRef<FunctionElement> element_as_function(model::ElementFnRef<EvalValue> inner);
// The present elements of `inner`; an absent one is an internal fault (the
// fold set-up rejects empty axes beforehand).
model::ElementFnRef<FunctionElement> element_present(model::ElementFnRef<std::optional<FunctionElement>> inner);

}  // namespace corvane::compiler
