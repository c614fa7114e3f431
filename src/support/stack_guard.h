// How much C stack the calling thread has left. The few walks that must
// recurse (debug forms, the lattice on nested types) check it and stop with
// an internal error instead of overflowing the stack.
#pragma once

#include <cstddef>

namespace corvane {

// What a recursive walk keeps free when it checks the stack: room for the
// frames below the check, the error it throws and the unwinding.
inline constexpr std::size_t kRecursionStackReserve = std::size_t{256} << 10;

// True when fewer than `reserve` bytes of the calling thread's stack remain.
// Where the platform does not tell the stack's extent, `known` is set to
// false and the answer is false; callers then fall back to a depth limit.
bool stack_nearly_exhausted(std::size_t reserve, bool* known = nullptr);

// Bytes of the calling thread's stack left below the caller's frame; 0 with
// `known` set to false when the platform does not tell the stack's extent.
std::size_t stack_bytes_remaining(bool* known = nullptr);

}  // namespace corvane
