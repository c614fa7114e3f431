// FifoQueue<T>: an unbounded multi-producer queue that keeps push order;
// push waits at most for another caller's single move, try_pop gives the
// oldest element or nothing, take_all every element at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sarvik {
namespace fifo_queue_detail {

// A mutex over a vector read from a head index. A push holds the lock only
// to move one element in, so producers that end their tasks together wait
// a few moves at most; a queue that handed out tickets made each push wait,
// yielding its core, until every push with an earlier ticket of its lane
// had finished, page allocation included, and on a busy machine a
// producer preempted in there stalled the others behind it. The vector is
// emptied, keeping its storage, when the last element is taken: queues are
// drained once a merge, so a steady run allocates nothing under the lock.
// The thread sanitizer sees this queue whole.
template <class T>
class Backing {
 public:
  void push(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(value));
  }

  bool try_pop(T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (head_ == items_.size()) return false;
    value = std::move(items_[head_]);
    if (++head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
    return true;
  }

  // The vector itself, handed over: a drain that popped element by element
  // into a vector of its own held that copy, grown by doubling, beside the
  // storage the queue kept. The queue keeps room for as many elements
  // again, which nothing writes until pushes reach it, so that a steady
  // run still allocates nothing under the lock.
  std::vector<T> take_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<T> room;
    room.reserve(items_.size() - head_);
    std::vector<T> taken = std::exchange(items_, std::move(room));
    taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(std::exchange(head_, 0)));
    return taken;
  }

  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return head_ == items_.size();
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    head_ = 0;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> items_;
  std::size_t head_ = 0;
};

}  // namespace fifo_queue_detail

// The queue itself is made by the first push: an engine instance has a
// queue per table, and most tables are never written.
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

  // Every element, oldest first, the queue left empty.
  std::vector<T> take_all() {
    Queue* queue = queue_.load(std::memory_order_acquire);
    return queue == nullptr ? std::vector<T>() : queue->take_all();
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
