// RemappedArray<T>: a growable array of plain values whose large storage
// is its own memory mapping, grown by moving the mapping (the kernel moves
// its page tables) rather than by copying the elements into fresh storage.
// The union-find table's arrays hold an entry per id and grow in most
// merges of a saturation: each growth copied every stored entry and took
// the faults of fresh pages under the copy, on the merge's critical path.
//
// New elements are left unwritten (as under `UnfilledVector`): every one
// is set by the owner before anyone reads it. Storage below
// `kRemappedMinBytes` comes from the heap, where a copy is cheap; from
// there on it is mapped, 2 MiB aligned and advised huge pages, so that a
// moved mapping keeps them, unless the array is made with
// PageAdvice::kSmall. A failed mapping throws std::bad_alloc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace sarvik {

// From 1 MiB rather than 4: a heap block grows in the allocator area of the
// thread that first took it, and a table's row store that went on to a
// mapping left its last blocks free in that area, where at 15 threads the
// threads of later merges, allocating from areas of their own, did not
// reuse them; mapped from 4 MiB, a proof run's peak at 15 threads stood
// some 18 MiB higher, a term-encoded one's 16 MiB.
inline constexpr std::size_t kRemappedMinBytes = std::size_t{1} << 20;

// Whether an array's mappings are advised huge pages. An array that grows
// by appending, each page written once at the end (a table's row store),
// takes ordinary pages: a fresh huge page is zeroed whole at its first
// touch, and the row stores of a saturation with proofs, growing in nearly
// every merge, had spent a tenth of the run there, the merge waiting on
// each 2 MiB zeroed (2 to 4 ms a page, where ordinary pages of the same
// bytes faulted in well under 1 ms), more than the page walks of the
// lookups' row reads cost without them.
enum class PageAdvice : bool { kHuge, kSmall };

namespace remapped_array_detail {

// Storage of at least `bytes` bytes (0 gives null): heap storage below
// kRemappedMinBytes, else a mapping whose length, a multiple of 2 MiB, is
// returned in `bytes`.
void* allocate(std::size_t& bytes, PageAdvice advice);
// Storage of at least `bytes` bytes holding the first `used` bytes of
// `data` (of `old_bytes`, as `allocate` or `grow` returned them), which it
// replaces; `bytes` is updated as by `allocate`. A mapping is moved, not
// copied.
void* grow(void* data, std::size_t old_bytes, std::size_t used, std::size_t& bytes, PageAdvice advice);
void release(void* data, std::size_t bytes) noexcept;

}  // namespace remapped_array_detail

template <class T>
class RemappedArray {
  // Copied as bytes and moved with their pages: plain values only (a pair
  // of ids among them, whose assignment is not trivial but whose copy is).
  static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "a remapped array moves its elements as bytes");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  RemappedArray() = default;
  explicit RemappedArray(PageAdvice advice) : advice_(advice) {}
  RemappedArray(const RemappedArray& other) : advice_(other.advice_) {
    reserve(other.size_);
    if (other.size_ != 0) std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
  }
  RemappedArray(RemappedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        bytes_(std::exchange(other.bytes_, 0)),
        advice_(other.advice_) {}
  RemappedArray& operator=(RemappedArray other) noexcept {
    swap(other);
    return *this;
  }
  ~RemappedArray() { remapped_array_detail::release(data_, bytes_); }

  void swap(RemappedArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(bytes_, other.bytes_);
    std::swap(advice_, other.advice_);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return bytes_ / sizeof(T); }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  // Keeps the storage, as a vector's clear does.
  void clear() { size_ = 0; }

  // Room for n elements, exactly as asked when it grows: callers that grow
  // step by step ask for twice the capacity themselves.
  void reserve(std::size_t n) {
    if (n <= capacity()) return;
    std::size_t bytes = n * sizeof(T);
    if (bytes / sizeof(T) != n) throw std::bad_alloc();
    data_ = static_cast<T*>(remapped_array_detail::grow(data_, bytes_, size_ * sizeof(T), bytes, advice_));
    bytes_ = bytes;
  }
  // Elements beyond the old size are left unwritten.
  void resize(std::size_t n) {
    if (n > capacity()) reserve(std::max(n, 2 * capacity()));
    size_ = n;
  }
  void push_back(const T& value) {
    if (size_ == capacity()) reserve(std::max<std::size_t>(16, 2 * capacity()));
    data_[size_++] = value;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity()) reserve(std::max<std::size_t>(16, 2 * capacity()));
    data_[size_] = T(std::forward<Args>(args)...);
    return data_[size_++];
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  // What the storage holds, as allocate and grow gave it.
  std::size_t bytes_ = 0;
  PageAdvice advice_ = PageAdvice::kHuge;
};

}  // namespace sarvik
