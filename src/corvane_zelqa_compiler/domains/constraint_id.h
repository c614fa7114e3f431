// ConstraintId: the identifier of one compiled constraint instance, the
// same unsigned 64-bit value that the constraint carries in the instance.
#pragma once

#include <compare>
#include <cstdint>

#include "corvane_ast/debug.h"

namespace corvane::compiler {

struct ConstraintId {
  std::uint64_t value = 0;

  constexpr ConstraintId() = default;
  constexpr explicit ConstraintId(std::uint64_t v) : value(v) {}
  friend constexpr auto operator<=>(ConstraintId, ConstraintId) = default;
};

// ConstraintId(4).
inline void write_debug(ast::DebugOut& o, ConstraintId id) { ast::write_tuple(o, "ConstraintId", id.value); }

}  // namespace corvane::compiler
