// How much C stack the calling thread has left. The few walks that must
// recurse (debug forms, the lattice on nested types) check it and stop with
// an internal error instead of overflowing the stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// What a recursive walk keeps free when it checks the stack: room for the
// frames below the check, the error it throws and the unwinding.
inline constexpr std::size_t kRecursionStackReserve = std::size_t{256} << 10;

namespace stack_guard_detail {

// The calling thread's stack extent as last read: kStackUnread until the
// thread's first check, kStackUnknown when the platform does not tell, and
// otherwise the lowest usable address (stacks grow down). A plain word with
// no dynamic initialisation, so that the walks that check at every node
// read it with no initialisation guard and no call of their own.
inline constexpr std::uintptr_t kStackUnread = 0;
inline constexpr std::uintptr_t kStackUnknown = 1;
extern constinit thread_local std::uintptr_t t_stack_low_end;

// Reads the calling thread's stack extent, stores it in t_stack_low_end and
// returns the lowest usable address, or 0 when the platform does not tell.
std::uintptr_t read_stack_low_end();

// The lowest usable address of the calling thread's stack, or 0 when the
// platform does not tell.
inline std::uintptr_t stack_low_end() {
  const std::uintptr_t low = t_stack_low_end;
  if (low > kStackUnknown) [[likely]] return low;
  return low == kStackUnknown ? 0 : read_stack_low_end();
}

}  // namespace stack_guard_detail

// True when fewer than `reserve` bytes of the calling thread's stack remain.
// Where the platform does not tell the stack's extent, `known` is set to
// false and the answer is false; callers then fall back to a depth limit.
// Inline, since the walks check at every node: the frame compared is the
// caller's (the frame address rather than a local's, because under
// AddressSanitizer locals may live on a heap-allocated fake stack).
inline bool stack_nearly_exhausted(std::size_t reserve, bool* known = nullptr) {
  const std::uintptr_t low = stack_guard_detail::stack_low_end();
  if (known) *known = low != 0;
  return low != 0 && reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < low + reserve;
}

// Bytes of the calling thread's stack left below the caller's frame; 0 with
// `known` set to false when the platform does not tell the stack's extent.
std::size_t stack_bytes_remaining(bool* known = nullptr);

}  // namespace corvane
