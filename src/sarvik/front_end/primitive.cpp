// The backend copy of a primitive that computes through apply.
#include "sarvik/front_end/primitive.h"

#include "sarvik/core-relations/database.h"

namespace sarvik {

namespace primitive_detail {

// Shares the immutable primitive: a copy is one more handle on it.
class ApplyingFunction final : public ExternalFunction {
 public:
  explicit ApplyingFunction(std::shared_ptr<const Primitive> primitive) : primitive_(std::move(primitive)) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<ApplyingFunction>(primitive_); }
  bool shareable() const override { return true; }
  std::optional<Value> invoke(ExecutionState& state, std::span<const Value> args) override {
    return primitive_->apply(state, args);
  }
  bool fails_on_equal_arguments() const override { return primitive_->fails_on_equal_arguments(); }
  std::optional<ValueComparison> comparison() const override { return primitive_->comparison(); }
  bool pure() const override { return primitive_->is_pure(); }

 private:
  std::shared_ptr<const Primitive> primitive_;
};

}  // namespace primitive_detail

std::unique_ptr<ExternalFunction> Primitive::make_external_function(std::shared_ptr<const Primitive> self) const {
  return std::make_unique<primitive_detail::ApplyingFunction>(std::move(self));
}

}  // namespace sarvik
