// The nesting depth that inference, checking and conversion recurse
// through: expression levels plus the levels of the types written in them
// (signatures, lambda hints, and the expressions embedded in those types).
// Measured once by the outermost entry to size the stack it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "corvane_ast/expr.h"

namespace corvane::typing {

// Counted with an explicit stack; a node shared along several paths is
// walked again only when reached at a greater depth.
std::size_t typing_nesting_depth(const ast::LExpr& e);
std::size_t typing_nesting_depth(const ast::LType& t);

// Whether typing_nesting_depth(e) is above `limit`, walking no further than
// the first level past it: a chain a million levels deep is refused after
// `limit` of them.
bool typing_nesting_depth_exceeds(const ast::LExpr& e, std::size_t limit);

}  // namespace corvane::typing

namespace corvane::typing {

// The C stack that inference, checking and conversion use per nesting
// level in this build, measured once per process on small calibration
// inputs (with a safety allowance); the deep-stack runner sizes its worker
// from it.
std::size_t typing_stack_bytes_per_level();

// While a calibration runs on the calling thread: the lowest stack address
// that a checker prologue has seen (0 when no calibration runs).
extern constinit thread_local std::uintptr_t g_stack_low_mark;

}  // namespace corvane::typing
