// FifoQueue<T>: an unbounded multi-producer queue that keeps push order;
// push never blocks, try_pop gives the oldest element or nothing.
#pragma once

#include <oneapi/tbb/concurrent_queue.h>

#include <memory>
#include <optional>
#include <utility>

namespace sarvik {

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

}  // namespace sarvik
