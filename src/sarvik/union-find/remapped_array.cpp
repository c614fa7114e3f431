// The storage of RemappedArray: heap blocks while small, then 2 MiB aligned
// mappings that grow by moving their pages.
#include "sarvik/union-find/remapped_array.h"

#include <cstdint>
#include <cstdlib>

#include "support/huge_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sarvik::remapped_array_detail {
namespace {

#if defined(__linux__)
constexpr std::size_t kHugeBytes = std::size_t{2} << 20;

std::size_t round_to_huge(std::size_t bytes) {
  if (bytes > SIZE_MAX - kHugeBytes) throw std::bad_alloc();
  return (bytes + kHugeBytes - 1) & ~(kHugeBytes - 1);
}

// A fresh mapping of `bytes` (a multiple of 2 MiB) starting on a 2 MiB
// boundary, so that its huge pages stay whole when it is moved: a mapping
// moved between addresses of different offsets within 2 MiB has its huge
// pages split.
void* map_aligned(std::size_t bytes, PageAdvice advice) {
  void* raw = mmap(nullptr, bytes + kHugeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugeBytes - 1) & ~(std::uintptr_t{kHugeBytes} - 1);
  if (aligned != start) (void)munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  const std::uintptr_t end = start + bytes + kHugeBytes;
  if (end != tail) (void)munmap(reinterpret_cast<void*>(tail), end - tail);
  void* out = reinterpret_cast<void*>(aligned);
  if (advice == PageAdvice::kHuge) corvane::advise_huge_pages(out, bytes);
  return out;
}
#endif

bool mapped(std::size_t bytes) { return bytes >= kRemappedMinBytes; }

void* heap(void* data, std::size_t bytes) {
  void* out = std::realloc(data, bytes);
  if (out == nullptr) throw std::bad_alloc();
  return out;
}

}  // namespace

void* allocate(std::size_t& bytes, PageAdvice advice) {
  if (bytes == 0) return nullptr;
#if defined(__linux__)
  if (mapped(bytes)) {
    bytes = round_to_huge(bytes);
    return map_aligned(bytes, advice);
  }
#endif
  (void)advice;
  return heap(nullptr, bytes);
}

void* grow(void* data, std::size_t old_bytes, std::size_t used, std::size_t& bytes, PageAdvice advice) {
  if (data == nullptr) return allocate(bytes, advice);
#if defined(__linux__)
  if (!mapped(bytes)) return heap(data, bytes);
  bytes = round_to_huge(bytes);
  if (!mapped(old_bytes)) {
    void* out = map_aligned(bytes, advice);
    std::memcpy(out, data, used);
    std::free(data);
    return out;
  }
  // In place when the addresses after the mapping are free; otherwise onto
  // a fresh aligned range, which the move replaces.
  void* out = mremap(data, old_bytes, bytes, 0);
  if (out == MAP_FAILED) {
    void* target = map_aligned(bytes, advice);
    out = mremap(data, old_bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (out == MAP_FAILED) {
      (void)munmap(target, bytes);
      throw std::bad_alloc();
    }
  }
  if (advice == PageAdvice::kHuge) corvane::advise_huge_pages(out, bytes);
  return out;
#else
  (void)old_bytes;
  (void)advice;
  (void)used;
  return heap(data, bytes);
#endif
}

void release(void* data, std::size_t bytes) noexcept {
  if (data == nullptr) return;
#if defined(__linux__)
  if (mapped(bytes)) {
    (void)munmap(data, bytes);
    return;
  }
#endif
  std::free(data);
}

}  // namespace sarvik::remapped_array_detail
