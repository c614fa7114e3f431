// Asking for huge pages under the large buffers that are read at random
// (hash slots, union-find arrays): a 4 KiB page per translation-buffer
// entry leaves most of their probes waiting on a page walk as well as on
// the load, and each fresh page on a trap of its own. Tables' row stores,
// which grow in nearly every merge, keep ordinary pages (see PageAdvice).
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

namespace corvane {

// Buffers below this size are left to ordinary pages: a huge page under a
// small table would multiply its memory.
inline constexpr std::size_t kHugePageMinBytes = std::size_t{4} << 20;

// Marks the whole 2 MiB pages inside [data, data + size) to be backed by
// huge pages when first touched, if size is at least kHugePageMinBytes. A
// hint only, never changing a byte: where the system lacks it or refuses,
// the buffer keeps ordinary pages. Pages already touched stay as they are.
void advise_huge_pages(void* data, std::size_t size) noexcept;

// `v.reserve(n)`, except that a large new storage is advised before the
// elements move into it, so that the move's own first touches already
// take huge pages; `prepare(data)` is then called on the new storage
// before they move (only when there is one).
template <class T, class Prepare>
void reserve_advised(std::vector<T>& v, std::size_t n, Prepare&& prepare) {
  static_assert(std::is_nothrow_move_constructible_v<T>);
  if (n <= v.capacity()) return;
  if (n * sizeof(T) < kHugePageMinBytes) {
    v.reserve(n);
    return;
  }
  std::vector<T> fresh;
  fresh.reserve(n);
  advise_huge_pages(fresh.data(), n * sizeof(T));
  prepare(static_cast<void*>(fresh.data()));
  fresh.insert(fresh.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  v.swap(fresh);
}

template <class T>
void reserve_advised(std::vector<T>& v, std::size_t n) {
  reserve_advised(v, n, [](void*) {});
}

}  // namespace corvane
