// FifoQueue<T>: an unbounded multi-producer queue that keeps push order;
// push never blocks, try_pop gives the oldest element or nothing.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#if defined(CORVANE_TSAN)
#include <deque>
#include <mutex>
#else
#include <oneapi/tbb/concurrent_queue.h>
#endif

namespace sarvik {
namespace fifo_queue_detail {

#if defined(CORVANE_TSAN)

// The ThreadSanitizer build's queue, as its worker pool is a std::thread
// one: oneTBB's queue allocates its shared part through the library's own
// allocator, which the sanitizer cannot see, so a part one engine gave back
// and another thread's engine reused read as a race in its constructor.
// Every such report was symbolised before a suppression could drop it,
// under the runtime's global lock, and two threads building engines spent
// minutes on it. A mutex and a deque keep the same order and are seen whole.
template <class T>
class Backing {
 public:
  void push(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(value));
  }

  bool try_pop(T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    value = std::move(queue_.front());
    queue_.pop_front();
    return true;
  }

  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.empty();
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> queue_;
};

#else

// Pages come from the plain allocator: the pool library's own allocator
// hands a page freed by one queue to another queue's push, and the thread
// sanitizer, which cannot see that allocator, reports the reuse as a race.
template <class T>
using Backing = tbb::concurrent_queue<T, std::allocator<T>>;

#endif

}  // namespace fifo_queue_detail

// The queue itself is made by the first push: an engine instance has a
// queue per table, most tables are never written, and a oneTBB queue
// allocates over a kilobyte of padded counters when it is constructed.
template <class T>
class FifoQueue {
 public:
  FifoQueue() = default;
  FifoQueue(const FifoQueue&) = delete;
  FifoQueue& operator=(const FifoQueue&) = delete;
  ~FifoQueue() { delete queue_.load(std::memory_order_acquire); }

  void push(T value) {
    Queue* queue = queue_.load(std::memory_order_acquire);
    if (queue == nullptr) {
      auto fresh = std::make_unique<Queue>();
      // A producer that loses the race pushes into the winner's queue.
      if (queue_.compare_exchange_strong(queue, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        queue = fresh.release();
      }
    }
    queue->push(std::move(value));
  }

  std::optional<T> try_pop() {
    Queue* queue = queue_.load(std::memory_order_acquire);
    T value;
    if (queue == nullptr || !queue->try_pop(value)) return std::nullopt;
    return value;
  }

  bool empty() const {
    const Queue* queue = queue_.load(std::memory_order_acquire);
    return queue == nullptr || queue->empty();
  }

  void clear() {
    if (Queue* queue = queue_.load(std::memory_order_acquire)) queue->clear();
  }

 private:
  using Queue = fifo_queue_detail::Backing<T>;
  std::atomic<Queue*> queue_{nullptr};
};

}  // namespace sarvik
