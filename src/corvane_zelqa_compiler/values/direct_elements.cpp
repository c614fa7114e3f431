// The element functions whose elements a reader may compute itself.
#include "corvane_zelqa_compiler/values/direct_elements.h"

#include <utility>

#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

// Wraps a numeric buffer or a run of consecutive decision variables as an ordinary element
// function, and recovers the buffer or the first variable from an array built that way. The two
// builders hide these classes behind ElementFn, and direct_elements identifies them again by
// dynamic_cast. Both routes have to number elements in the same row-major order.
class StoredNumbersFn final : public model::ElementFn<EvalValue> {
 public:
  explicit StoredNumbersFn(model::NumericStorage storage) : storage_(std::move(storage)) {}
  EvalValue call(model::IndexView index) const override { return EvalValue::constant(storage_.at(index)); }
  const model::NumericStorage& storage() const { return storage_; }

 private:
  const model::NumericStorage storage_;
};

class VariableRunFn final : public model::ElementFn<EvalValue> {
 public:
  VariableRunFn(model::ArrayDims shape, DecisionVarId first) : shape_(std::move(shape)), first_(first) {}
  EvalValue call(model::IndexView index) const override {
    if (index.size() != shape_.size()) throw InternalError("a decision-variable element was read with a wrong index");
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < shape_.size(); ++k) {
      // Without this test an index past one axis would land on another element: in shape 2 by 3,
      // index (0, 3) would give offset 3, the same as (1, 0).
      if (index[k] >= shape_[k]) throw InternalError("a decision-variable element was read outside its shape");
      // In shape 2 by 3, index (1, 2) goes from 0 to 1 and then to 1 * 3 + 2 = 5. An empty shape
      // leaves the offset at 0.
      offset = offset * shape_[k] + index[k];
    }
    return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(first_.value + offset)));
  }
  DecisionVarId first() const { return first_; }

 private:
  const model::ArrayDims shape_;
  const DecisionVarId first_;
};

}  // namespace

TensorValue stored_numbers_array(model::NumericStorage storage) {
  // The shape is taken out first because storage is moved away in the next statement.
  model::ArrayDims shape = storage.shape();
  return TensorValue(std::move(shape), model::ElementFnRef<EvalValue>(new StoredNumbersFn(std::move(storage))));
}

TensorValue variable_run_array(model::ArrayDims shape, DecisionVarId first) {
  model::ArrayDims dims = shape;
  return TensorValue(std::move(dims), model::ElementFnRef<EvalValue>(new VariableRunFn(std::move(shape), first)));
}

// The spans do not keep the buffer alive, so the array's element function must outlive their use.
std::optional<DirectElements> direct_elements(const TensorValue& array) {
  const model::ElementFn<EvalValue>* fn = array.element_fn().get();
  if (const auto* numbers = dynamic_cast<const StoredNumbersFn*>(fn)) {
    const model::NumericStorage& s = numbers->storage();
    if (s.kind() == model::NumericStorage::Kind::Integer) return DirectElements{.integers = s.integer_data()};
    return DirectElements{.floats = s.float_data()};
  }
  if (const auto* run = dynamic_cast<const VariableRunFn*>(fn)) return DirectElements{.first_variable = run->first()};
  return std::nullopt;
}

}  // namespace corvane::compiler
