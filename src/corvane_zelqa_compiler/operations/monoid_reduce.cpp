// Monoid reductions of value streams and the fold element adapters.
#include "corvane_zelqa_compiler/operations/monoid_reduce.h"

#include <cstdint>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using ast::OverloadedFoldOp;
using AF = ArithmeticFunction;

AF combine(OverloadedFoldOp op, AF acc, AF x) {
  switch (op) {
    case OverloadedFoldOp::Sum:
      return AF::add(std::move(acc), std::move(x));
    case OverloadedFoldOp::Prod:
      return AF::mul(std::move(acc), std::move(x));
    case OverloadedFoldOp::Min:
      return AF::min(std::move(acc), std::move(x));
    case OverloadedFoldOp::Max:
      return AF::max(std::move(acc), std::move(x));
  }
  throw InternalError("unknown fold operator");
}

std::optional<AF> start_value(OverloadedFoldOp op) {
  if (op == OverloadedFoldOp::Sum) return AF::constant(Number(std::int64_t{0}));
  if (op == OverloadedFoldOp::Prod) return AF::constant(Number(std::int64_t{1}));
  return std::nullopt;
}

class AsFunctionFn final : public model::ElementFn<FunctionElement> {
 public:
  explicit AsFunctionFn(model::ElementFnRef<EvalValue> inner) : inner_(std::move(inner)) {}
  FunctionElement call(model::IndexView index) const override {
    model::check_element_call_stack();
    return into_arithmetic_function(inner_->call(index));
  }

 private:
  const model::ElementFnRef<EvalValue> inner_;
};

class PresentFn final : public model::ElementFn<FunctionElement> {
 public:
  explicit PresentFn(model::ElementFnRef<std::optional<FunctionElement>> inner) : inner_(std::move(inner)) {}
  FunctionElement call(model::IndexView index) const override {
    model::check_element_call_stack();
    std::optional<FunctionElement> e = inner_->call(index);
    if (!e) throw InternalError("an absent element in a fold along axes");
    return std::move(*e);
  }

 private:
  const model::ElementFnRef<std::optional<FunctionElement>> inner_;
};

}  // namespace

std::unique_ptr<ValueStream> set_stream(SetIterator it) {
  return make_value_stream([it = std::move(it)]() mutable { return it.next(); });
}

// Room for a sum of up to this many operands is made at once; a larger
// hint (a set that could be huge but is read only in part) grows as usual.
constexpr std::uint64_t kMaxReservedOperands = std::uint64_t{1} << 24;

// The elements a linear term kernel may miss in a row before a sum stops
// giving it the rest.
constexpr std::uint64_t kKernelTrials = 16;

namespace {

// Room for all elements once the sum has an operand list (from its
// second element on).
void reserve_expected(AF& acc, std::uint64_t& expected) {
  if (expected != 0 && expected <= kMaxReservedOperands && acc.reserve_operands(expected + 1)) expected = 0;
}

// The next element of a sum, added where the sum lies; the failure of an
// element that is not a function.
std::optional<CompileError> add_sum_element(AF& acc, EvalValue v, std::uint64_t& expected) {
  // A function element is read where it lies: a leaf becomes the next
  // entry of the sum's buffer without being moved out of its value.
  const ArithmeticFunction* element = v.get_if<ValueKind::Function>();
  if (element != nullptr && acc.add_leaf_in_place(*element)) {
    reserve_expected(acc, expected);
    return std::nullopt;
  }
  auto f = into_arithmetic_function(std::move(v));
  if (!f.ok()) return std::move(f).error();
  // A sum grows its operand list where it lies, one element at a time.
  acc.add_in_place(std::move(f).value());
  reserve_expected(acc, expected);
  return std::nullopt;
}

}  // namespace

EvalResult<ArithmeticFunction> reduce_values_strict(OverloadedFoldOp op, std::unique_ptr<ValueStream> stream,
                                                    std::uint64_t expected) {
  if (!stream) throw InternalError("a reduction needs a value stream");
  std::optional<AF> acc = start_value(op);
  if (!acc) {
    std::optional<EvalValue> first = stream->next();
    if (!first) return err(compile_error(CompilerError::empty_fold(op)));
    auto f = into_arithmetic_function(std::move(*first));
    if (!f.ok()) return err(std::move(f).error());
    acc = std::move(f).value();
  }
  while (std::optional<EvalValue> v = stream->next()) {
    if (op == OverloadedFoldOp::Sum) {
      if (std::optional<CompileError> failure = add_sum_element(*acc, std::move(*v), expected))
        return err(std::move(*failure));
      continue;
    }
    auto f = into_arithmetic_function(std::move(*v));
    if (!f.ok()) return err(std::move(f).error());
    acc = combine(op, std::move(*acc), std::move(f).value());
  }
  return std::move(*acc);
}

EvalResult<ArithmeticFunction> reduce_mapped_sum(const Lambda& fun, const LinearTermKernel& kernel,
                                                 const SetValue& inner) {
  AF acc = AF::constant(Number(std::int64_t{0}));
  // Each element: the kernel's entry, or the lambda applied, added as
  // reduce_values_strict adds it.
  std::uint64_t expected = 0;
  // A body the kernel never takes (two variables, say) stops being offered
  // to it once its first elements have all missed.
  std::uint64_t misses = 0;
  const auto by_kernel = [&](const Number& number) {
    if (misses >= kKernelTrials) return false;
    if (!kernel.add_to(number, acc)) [[unlikely]] {
      ++misses;
      return false;
    }
    reserve_expected(acc, expected);
    misses = 0;
    return true;
  };
  const SetNode& range = node_of(inner);
  if (range.kind == SetKind::Range) {
    // The range's elements, as its iterator makes them.
    expected = range.start < range.end ? range.end - range.start : 0;
    for (std::uint64_t k = range.start; k < range.end; ++k) {
      // A run the kernel takes whole goes into the sum's buffer in one go,
      // once the sum has one.
      if (std::vector<AF::SumEntry>* entries = acc.sum_entries(); entries != nullptr && misses < kKernelTrials) {
        reserve_expected(acc, expected);
        const std::uint64_t taken = kernel.append_product_terms(k, range.end, *entries);
        if (taken > k) misses = 0;
        k = taken;
        if (k == range.end) break;
      }
      const Number number(static_cast<std::int64_t>(k));
      if (by_kernel(number)) [[likely]]
        continue;
      if (std::optional<CompileError> failure = add_sum_element(acc, fun.apply(EvalValue::constant(number)), expected))
        return err(std::move(*failure));
    }
    return acc;
  }
  auto it = iter(inner);
  if (!it.ok()) return err(std::move(it).error());
  const SetSizeHint hint = it.value().size_hint();
  expected = hint.upper && *hint.upper == hint.lower ? hint.lower : 0;
  while (std::optional<EvalValue> x = it.value().next()) {
    const Number* number = x->get_if<ValueKind::Constant>();
    if (number != nullptr && by_kernel(*number)) continue;
    // What the mapped set's iterator gives for the element: the lambda applied.
    if (std::optional<CompileError> failure = add_sum_element(acc, fun.apply(std::move(*x)), expected))
      return err(std::move(*failure));
  }
  return acc;
}

ArithmeticFunction reduce_values(OverloadedFoldOp op, std::unique_ptr<ValueStream> stream,
                                 std::optional<CompileError>& error_slot, std::uint64_t expected) {
  auto r = reduce_values_strict(op, std::move(stream), expected);
  if (r.ok()) return std::move(r).value();
  error_slot = std::move(r).error();
  return AF::constant(Number(std::int64_t{0}));
}

FunctionElement combine_elements(OverloadedFoldOp op, FunctionElement lhs, FunctionElement rhs) {
  if (!lhs.ok()) return lhs;
  if (!rhs.ok()) return rhs;
  return combine(op, std::move(lhs).value(), std::move(rhs).value());
}

EvalValue function_element_value(FunctionElement e) {
  if (!e.ok()) return error_value(std::move(e).error());
  return EvalValue::function(std::move(e).value());
}

model::ElementFnRef<FunctionElement> element_as_function(model::ElementFnRef<EvalValue> inner) {
  if (!inner) throw InternalError("an element adapter needs an element function");
  return model::ElementFnRef<FunctionElement>(new AsFunctionFn(std::move(inner)));
}

model::ElementFnRef<FunctionElement> element_present(model::ElementFnRef<std::optional<FunctionElement>> inner) {
  if (!inner) throw InternalError("an element adapter needs an element function");
  return model::ElementFnRef<FunctionElement>(new PresentFn(std::move(inner)));
}

}  // namespace corvane::compiler
