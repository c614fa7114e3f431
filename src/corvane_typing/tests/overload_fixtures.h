// Builders shared by the overload-resolution tests: array types over named
// axes, and the reading of a failure (message, frame names).
#pragma once

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_typing/call_stack.h"
#include "fixtures.h"

namespace corvane::typing::testing {

// An axis whose indices are below the natural placeholder `name`.
inline DimensionSpec dim(const char* name) { return DimensionSpec::specified(L(range_nat(var(name, nat())))); }
inline DimensionSpec any_dim() { return DimensionSpec::inferred(); }
inline Type tensor(std::vector<DimensionSpec> shape, Type element) {
  return Type::make(ty::Tensor{TensorSpec{std::move(shape), L(std::move(element))}});
}
inline Type jagged(std::vector<DimensionSpec> shape, Type element) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), L(std::move(element))}});
}

inline std::vector<std::string> frame_names(const TypingError& e) {
  std::vector<std::string> out;
  for (const auto& f : e.call_stack.frames) out.emplace_back(frame_name(f));
  return out;
}

using Names = std::vector<std::string>;

}  // namespace corvane::typing::testing
