// ReadOptimizedLock<T>: a reader-writer lock for data read on every hot path
// and changed rarely (the slot buffer of a ConcurrentVec). Readers take no
// mutex: admission is one compare-and-swap on the lock word. A writer sets
// the writer bit, which turns new readers away, then waits until the
// readers admitted before it have gone; readers and writers that find the
// bit set sleep on the word until the writer releases it.
//
// A thread must not take the write lock while it holds a read guard of the
// same lock: the writer would wait for its own reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace sarvik {

template <class T>
class ReadOptimizedLock {
 public:
  ReadOptimizedLock() = default;
  explicit ReadOptimizedLock(T data) : data_(std::move(data)) {}
  ReadOptimizedLock(const ReadOptimizedLock&) = delete;
  ReadOptimizedLock& operator=(const ReadOptimizedLock&) = delete;

  class ReadGuard {
   public:
    ReadGuard(ReadGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard() {
      if (lock_) lock_->release_read();
    }
    const T& operator*() const { return lock_->data_; }
    const T* operator->() const { return &lock_->data_; }
    // Shared access that may still change parts no other reader touches
    // (slots at or above a published length).
    T& shared_mut() const { return lock_->data_; }

   private:
    friend class ReadOptimizedLock;
    explicit ReadGuard(ReadOptimizedLock* lock) : lock_(lock) {}
    ReadOptimizedLock* lock_;
  };

  class WriteGuard {
   public:
    WriteGuard(WriteGuard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() {
      if (lock_) lock_->release_write();
    }
    T& operator*() const { return lock_->data_; }
    T* operator->() const { return &lock_->data_; }

   private:
    friend class ReadOptimizedLock;
    explicit WriteGuard(ReadOptimizedLock* lock) : lock_(lock) {}
    ReadOptimizedLock* lock_;
  };

  ReadGuard read() {
    admit([](std::uint32_t s) { return s + 1; });
    return ReadGuard(this);
  }

  WriteGuard lock() {
    admit([](std::uint32_t readers) { return readers | kWriter; });
    // The readers admitted before the bit was set drain; the last one wakes
    // this writer.
    std::uint32_t s = state_.load(std::memory_order_acquire);
    while (s != kWriter) {
      state_.wait(s, std::memory_order_acquire);
      s = state_.load(std::memory_order_acquire);
    }
    return WriteGuard(this);
  }

  // Direct access for the owner while no other thread can reach the lock
  // (construction, destruction, single-threaded phases).
  T& unsynchronized() { return data_; }
  const T& unsynchronized() const { return data_; }

 private:
  static constexpr std::uint32_t kWriter = 0x80000000u;

  // Waits while a writer holds or waits for the lock, then moves the state
  // from s to next(s) in one compare-and-swap.
  template <class Next>
  void admit(Next next) {
    std::uint32_t s = state_.load(std::memory_order_acquire);
    for (;;) {
      if (s & kWriter) {
        state_.wait(s, std::memory_order_acquire);
        s = state_.load(std::memory_order_acquire);
        continue;
      }
      if (state_.compare_exchange_weak(s, next(s), std::memory_order_acquire, std::memory_order_acquire)) return;
    }
  }

  void release_read() {
    std::uint32_t before = state_.fetch_sub(1, std::memory_order_release);
    if (before == (kWriter | 1)) state_.notify_all();
  }

  void release_write() {
    state_.store(0, std::memory_order_release);
    state_.notify_all();
  }

  std::atomic<std::uint32_t> state_{0};
  T data_{};
};

}  // namespace sarvik
