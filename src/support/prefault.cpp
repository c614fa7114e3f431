// Prefaulting a buffer's pages before writing it (Linux 5.14 and later).
#include "support/prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvane {

void prefault_for_writing(void* data, std::size_t size) noexcept {
#if defined(__linux__)
#if defined(MADV_POPULATE_WRITE)
  constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
  constexpr int kPopulateWrite = 23;  // Linux 5.14's value; older kernels refuse it
#endif
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const auto mask = static_cast<std::uintptr_t>(page) - 1;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + mask) & ~mask;
  const std::uintptr_t last = (begin + size) & ~mask;
  if (last <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), last - first, kPopulateWrite);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace corvane
