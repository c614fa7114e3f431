// The calling thread's stack extent, read once per thread.
#include "support/stack_guard.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace corvane {
namespace stack_guard_detail {

constinit thread_local std::uintptr_t t_stack_low_end = kStackUnread;

std::uintptr_t read_stack_low_end() {
  std::uintptr_t low = 0;
#if defined(__linux__)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = reinterpret_cast<std::uintptr_t>(addr);
    pthread_attr_destroy(&attr);
  }
#endif
  // An address this low is no stack; it would read as one of the markers.
  if (low <= kStackUnknown) low = 0;
  t_stack_low_end = low != 0 ? low : kStackUnknown;
  return low;
}

}  // namespace stack_guard_detail

std::size_t stack_bytes_remaining(bool* known) {
  const std::uintptr_t low = stack_guard_detail::stack_low_end();
  if (known) *known = low != 0;
  // The frame address rather than a local's: under AddressSanitizer locals
  // may live on a heap-allocated fake stack.
  const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (low == 0 || here < low) return 0;
  return here - low;
}

}  // namespace corvane
