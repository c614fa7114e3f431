// enumerate() and the set-like check.
#include "corvane_typing/overload_enumerate.h"

#include "corvane_typing/builders.h"
#include "corvane_typing/set_iteration.h"

namespace corvane::typing {

Result<std::pair<Type, SetDict>, TypingError> resolve_enumerate(const Type& operand, SrcSpan loc) {
  auto iteration = typing_check_set_iteration(operand, loc);
  if (!iteration.ok()) {
    return err(typing_error(te::InstanceNotFound{"enumerate", operand, loc}).push(frame::CheckEnumerate{operand, loc}));
  }
  // The type half of the iteration's answer is discarded, since the dictionary alone yields the
  // element type.
  SetDict dict = std::move(iteration).value().second;
  // Each position is typed as a plain static natural, with no bound taken from the operand. The
  // element type must be read here, because the return below moves dict into the evidence.
  Type pair = tuple_of({LType(scalar(Stage::Static, ScalarKind::Natural)), LType(set_dict_element_type(dict))});
  return std::pair{set_of(LType(std::move(pair))), std::move(dict)};
}

Result<std::pair<Type, SetDict>, TypingError> resolve_set_like(const Type& operand, SrcSpan loc) {
  return typing_check_set_iteration(operand, loc);
}

}  // namespace corvane::typing
