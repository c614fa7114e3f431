// DecisionVarId: the identifier of a decision variable, the same unsigned
// 64-bit value that the variable carries in the instance.
#pragma once

#include <compare>
#include <cstdint>

#include "corvane_ast/debug.h"

namespace corvane::compiler {

struct DecisionVarId {
  std::uint64_t value = 0;

  constexpr DecisionVarId() = default;
  constexpr explicit DecisionVarId(std::uint64_t v) : value(v) {}
  friend constexpr auto operator<=>(DecisionVarId, DecisionVarId) = default;
};

// DecisionVarId(7).
inline void write_debug(ast::DebugOut& o, DecisionVarId id) { ast::write_tuple(o, "DecisionVarId", id.value); }

}  // namespace corvane::compiler
