// The stack one level of a recursive walk takes, for sizing the stack it
// runs on (support/deep_stack.h's run_with_deep_stack).
#pragma once

#include <cstddef>

namespace corvane {

// `plain` bytes, but at least 8 KiB under AddressSanitizer, whose redzones
// give every local a slot of its own, and under ThreadSanitizer.
constexpr std::size_t stack_bytes_per_level(std::size_t plain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return plain > (std::size_t{8} << 10) ? plain : std::size_t{8} << 10;
#else
  return plain;
#endif
}

}  // namespace corvane
