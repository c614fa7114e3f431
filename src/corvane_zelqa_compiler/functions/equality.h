// Equality: how a constraint's normalised function relates to zero. The
// instance message stores the value plus one.
#pragma once

#include <cstdint>

#include "corvane_ast/debug.h"

namespace corvane::compiler {

enum class Equality : std::uint8_t { EqualToZero = 0, LessThanOrEqualToZero = 1 };

// EqualToZero, LessThanOrEqualToZero.
inline void write_debug(ast::DebugOut& o, Equality e) {
  o.unit(e == Equality::EqualToZero ? "EqualToZero" : "LessThanOrEqualToZero");
}

}  // namespace corvane::compiler
