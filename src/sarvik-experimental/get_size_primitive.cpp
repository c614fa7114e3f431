// get-size! as a primitive of the front end over the bridge's function.
#include "sarvik-experimental/get_size_primitive.h"

#include "sarvik/front_end/type_constraint.h"
#include "sarvik/sarvik-bridge/get_size.h"

namespace sarvik::experimental {

// A call through apply and one through the external function both reach the bridge's
// GetSizePrimitive, so one piece of code counts the rows either way.
std::string GetSizePrimitive::name() const { return std::string(sarvik_bridge::kGetSizeName); }

std::unique_ptr<TypeConstraint> GetSizePrimitive::get_type_constraints(const Span& span) const {
  return SameSortTypeConstraint(name(), span).with_all_arguments_sort(string_sort_).with_output_sort(i64_sort_).into_box();
}

std::optional<Value> GetSizePrimitive::apply(ExecutionState& state, std::span<const Value> args) const {
  // A new bridge object serves each call, so this class keeps nothing but its two sorts.
  sarvik_bridge::GetSizePrimitive count;
  return count.invoke(state, args);
}

std::unique_ptr<ExternalFunction> GetSizePrimitive::make_external_function(std::shared_ptr<const Primitive>) const {
  return std::make_unique<sarvik_bridge::GetSizePrimitive>();
}

}  // namespace sarvik::experimental
