// FifoQueue<T>: an unbounded multi-producer queue that keeps push order;
// push never blocks, try_pop gives the oldest element or nothing.
#pragma once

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

#if defined(CORVANE_TSAN)

// The ThreadSanitizer build's queue, as its worker pool is a std::thread
// one: oneTBB's queue allocates its shared part through the library's own
// allocator, which the sanitizer cannot see, so a part one engine gave back
// and another thread's engine reused read as a race in its constructor.
// Every such report was symbolised before a suppression could drop it,
// under the runtime's global lock, and two threads building engines spent
// minutes on it. A mutex and a deque keep the same order and are seen whole.
template <class T>
class FifoQueue {
 public:
  void push(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(value));
  }

  std::optional<T> try_pop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    std::optional<T> value(std::move(queue_.front()));
    queue_.pop_front();
    return value;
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

template <class T>
class FifoQueue {
 public:
  void push(T value) { queue_.push(std::move(value)); }

  std::optional<T> try_pop() {
    T value;
    if (!queue_.try_pop(value)) return std::nullopt;
    return value;
  }

  bool empty() const { return queue_.empty(); }
  void clear() { queue_.clear(); }

 private:
  // Pages come from the plain allocator: the pool library's own allocator
  // hands a page freed by one queue to another queue's push, and the thread
  // sanitizer, which cannot see that allocator, reports the reuse as a race.
  tbb::concurrent_queue<T, std::allocator<T>> queue_;
};

#endif

}  // namespace sarvik
