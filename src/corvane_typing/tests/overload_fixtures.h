// Builders shared by the overload-resolution tests: array types over named
// axes, and Names for comparing a failure's frame names.
#pragma once

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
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

using Names = std::vector<std::string>;

}  // namespace corvane::typing::testing
