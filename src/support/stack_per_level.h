// The stack one level of a recursive walk takes, for sizing the stack it
// runs on (support/deep_stack.h's run_with_deep_stack).
#pragma once

#include <cstddef>

namespace corvane {

// `plain` bytes, but at least `sanitized` under AddressSanitizer, whose
// redzones give every local a slot of its own, and under ThreadSanitizer.
constexpr std::size_t stack_bytes_per_level(std::size_t plain, std::size_t sanitized = std::size_t{8} << 10) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return plain > sanitized ? plain : sanitized;
#else
  (void)sanitized;
  return plain;
#endif
}

}  // namespace corvane
