// Asking for huge pages under the large buffers that are read at random
// (hash slots, row stores): a 4 KiB page per translation-buffer entry
// leaves most of their probes waiting on a page walk as well as on the
// load, and each fresh page on a trap of its own.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

// Buffers below this size are left to ordinary pages: a huge page under a
// small table would multiply its memory.
inline constexpr std::size_t kHugePageMinBytes = std::size_t{4} << 20;

// The size of a huge page.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Marks the whole 2 MiB pages inside [data, data + size) to be backed by
// huge pages when first touched, if size is at least kHugePageMinBytes. A
// hint only, never changing a byte: where the system lacks it or refuses,
// the buffer keeps ordinary pages. Pages already touched stay as they are.
void advise_huge_pages(void* data, std::size_t size) noexcept;

// `v.reserve(n)`, except that a large new storage is advised before the
// elements move into it, so that the move's own first touches already
// take huge pages.
template <class T>
void reserve_advised(std::vector<T>& v, std::size_t n) {
  static_assert(std::is_nothrow_move_constructible_v<T>);
  if (n <= v.capacity()) return;
  if (n * sizeof(T) < kHugePageMinBytes) {
    v.reserve(n);
    return;
  }
  std::vector<T> fresh;
  fresh.reserve(n);
  advise_huge_pages(fresh.data(), n * sizeof(T));
  fresh.insert(fresh.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  v.swap(fresh);
}

// Storage of `bytes` bytes, aligned to a huge page and advised when it is a
// whole number of them, so that it takes no more memory for its huge pages
// than it asks for; smaller storage is ordinary. Throws std::bad_alloc.
void* allocate_huge_aligned(std::size_t bytes);
void free_huge_aligned(void* data, std::size_t bytes) noexcept;

// A fixed number of trivially copyable elements in storage from
// allocate_huge_aligned, for a buffer read at random that is often an
// exact number of huge pages (a table's hash slots). Not copyable: an
// owner copies the elements it needs.
template <class T>
class HugeAlignedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  HugeAlignedArray() = default;
  // n copies of `fill`.
  HugeAlignedArray(std::size_t n, const T& fill)
      : data_(static_cast<T*>(allocate_huge_aligned(n * sizeof(T)))), size_(n) {
    std::uninitialized_fill_n(data_, n, fill);
  }
  HugeAlignedArray(HugeAlignedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  HugeAlignedArray& operator=(HugeAlignedArray&& other) noexcept {
    HugeAlignedArray(std::move(other)).swap(*this);
    return *this;
  }
  ~HugeAlignedArray() { free_huge_aligned(data_, size_ * sizeof(T)); }

  void swap(HugeAlignedArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace corvane
