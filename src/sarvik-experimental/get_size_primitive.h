// "get-size!": any number of String arguments to i64, the rows of the
// user-visible tables (all of them, or those named), through the bridge's
// row count.
#pragma once

#include "sarvik/front_end/primitive.h"
#include "sarvik/sort.h"

namespace sarvik::experimental {

class GetSizePrimitive final : public Primitive {
 public:
  GetSizePrimitive(SortPtr string_sort, SortPtr i64_sort)
      : string_sort_(std::move(string_sort)), i64_sort_(std::move(i64_sort)) {}

  std::string name() const override;
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override;
  std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const override;
  std::unique_ptr<ExternalFunction> make_external_function(std::shared_ptr<const Primitive> self) const override;

 private:
  SortPtr string_sort_;
  SortPtr i64_sort_;
};

}  // namespace sarvik::experimental
