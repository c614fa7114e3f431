// The calling thread's stack extent, read once per thread.
#include "support/stack_guard.h"

#include <cstdint>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace corvane {
namespace {

// The lowest usable address of the calling thread's stack (stacks grow
// down), or 0 when the platform does not tell.
std::uintptr_t stack_low_end() {
  thread_local std::uintptr_t low = [] {
    std::uintptr_t result = 0;
#if defined(__linux__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) result = reinterpret_cast<std::uintptr_t>(addr);
      pthread_attr_destroy(&attr);
    }
#endif
    return result;
  }();
  return low;
}

// The frame address rather than a local's: under AddressSanitizer locals may
// live on a heap-allocated fake stack.
std::uintptr_t current_stack_address() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

}  // namespace

bool stack_nearly_exhausted(std::size_t reserve, bool* known) {
  std::uintptr_t low = stack_low_end();
  if (known) *known = low != 0;
  return low != 0 && current_stack_address() < low + reserve;
}

std::size_t stack_bytes_remaining(bool* known) {
  std::uintptr_t low = stack_low_end();
  if (known) *known = low != 0;
  const std::uintptr_t here = current_stack_address();
  if (low == 0 || here < low) return 0;
  return here - low;
}

}  // namespace corvane
