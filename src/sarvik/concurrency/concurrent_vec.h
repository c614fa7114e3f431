// ConcurrentVec<T>: an append-only array that many threads read while one
// at a time appends. An element keeps its index for the vector's life, so
// an index handed out once (an interned value, a table's flag) finds the
// element from any thread with no mutex on the read path.
//
// Readers see the published length: a writer stores the element before it
// publishes the length that covers it (release), and a reader loads the
// length (acquire) before it reads. The slot buffer grows in powers of two
// under the buffer lock's write side, that is only while no reader holds
// it, so published elements never move under a reader.
//
// A thread releases its read view before it pushes: a growth waits for
// every view, its own included.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include "sarvik/concurrency/poison_mutex.h"
#include "sarvik/concurrency/read_optimized_lock.h"
#include "support/internal_error.h"

namespace sarvik {

template <class T>
class ConcurrentVec {
 public:
  explicit ConcurrentVec(std::size_t capacity = 512) { buffer_.unsynchronized().reserve(capacity); }
  ConcurrentVec(const ConcurrentVec&) = delete;
  ConcurrentVec& operator=(const ConcurrentVec&) = delete;

  // The elements published when the view was made; later pushes are not
  // visible through it.
  class View {
   public:
    const T& operator[](std::size_t i) const {
      if (i >= len_) {
        throw corvane::InternalError(fmt::format("index out of bounds: the len is {} but the index is {}", len_, i));
      }
      return (*guard_)[i];
    }
    std::size_t size() const { return len_; }

   private:
    friend class ConcurrentVec;
    View(typename ReadOptimizedLock<std::vector<T>>::ReadGuard guard, std::size_t len)
        : guard_(std::move(guard)), len_(len) {}
    typename ReadOptimizedLock<std::vector<T>>::ReadGuard guard_;
    std::size_t len_;
  };

  View read() const {
    std::size_t len = len_.load(std::memory_order_acquire);
    return View(buffer_.read(), len);
  }

  std::size_t size() const { return len_.load(std::memory_order_acquire); }

  // Appends `value` and returns its index.
  std::size_t push(T value) {
    auto guard = write_mutex_.lock_spinning();
    std::size_t i = len_.load(std::memory_order_relaxed);
    write_slot(i, std::move(value));
    len_.store(i + 1, std::memory_order_release);
    return i;
  }

  // Makes index i part of the vector, every new slot up to it a default
  // (zero) element. Takes no lock when i is already covered.
  void ensure_index(std::size_t i) {
    if (len_.load(std::memory_order_acquire) > i) return;
    auto guard = write_mutex_.lock();
    if (len_.load(std::memory_order_relaxed) > i) return;
    write_slot(i, T{});
    len_.store(i + 1, std::memory_order_release);
  }

  // The number of addressable slots: 1, 2, 4, 8, ... as indexes need them.
  std::size_t slot_count() const { return buffer_.read()->size(); }

 private:
  // Only the holder of write_mutex_ stores, and only at or above the
  // published length, which no reader looks at.
  void write_slot(std::size_t i, T value) {
    for (;;) {
      {
        auto guard = buffer_.read();
        if (i < guard->size()) {
          guard.shared_mut()[i] = std::move(value);
          return;
        }
      }
      auto guard = buffer_.lock();
      if (guard->size() <= i) guard->resize(std::bit_ceil(i + 1));
    }
  }

  mutable ReadOptimizedLock<std::vector<T>> buffer_;
  std::atomic<std::size_t> len_{0};
  PoisonMutex<char> write_mutex_;
};

// An atomic byte that can live in a ConcurrentVec: it is copied only while
// the vector grows, under the buffer's write lock, when nobody reads it.
// Readers set and clear it through the vector's read-only views.
struct AtomicFlag {
  mutable std::atomic<std::uint8_t> value{0};

  AtomicFlag() = default;
  AtomicFlag(const AtomicFlag& other) : value(other.value.load(std::memory_order_relaxed)) {}
  AtomicFlag& operator=(const AtomicFlag& other) {
    value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
};

}  // namespace sarvik
