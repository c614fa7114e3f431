// FifoQueue<T>: an unbounded multi-producer queue that keeps push order;
// push waits at most for another caller's single move, try_pop gives the
// oldest element or nothing, take_all every element at once.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sarvik {
namespace fifo_queue_detail {

// Lanes of a queue: a thread pushes into one lane, taken in turn by the
// threads as they first push, so up to this many threads never share a
// lock or a cache line when they push together.
inline constexpr std::size_t kLanes = 16;

inline std::size_t own_lane() {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t lane = next.fetch_add(1, std::memory_order_relaxed) % kLanes;
  return lane;
}

// An element and its place in push order.
template <class T>
struct Stamped {
  std::uint64_t stamp;
  T value;
};

// One lane: a mutex over a vector read from a head index. The vector is
// emptied, keeping its storage, when the last element is taken: queues are
// drained once a merge, so a steady run allocates nothing under the lock.
template <class T>
struct alignas(128) Lane {
  mutable std::mutex mutex;
  std::vector<Stamped<T>> items;
  std::size_t head = 0;

  bool holds_any() const { return head != items.size(); }
  void clear() {
    items.clear();
    head = 0;
  }
};

// Lanes whose elements carry stamps drawn from one counter under their
// lane's lock, so that each lane's stamps rise and a push that happened
// before another has the smaller stamp: merged by stamp, the lanes give
// push order. One mutex over one vector made every batch task of a
// parallel rule-set run wait for the others' pushes when they ended
// together: at 15 threads it was half of what handing on a batch's
// writes cost. The thread sanitizer sees this queue whole.
template <class T>
class Backing {
 public:
  void push(T value) {
    Lane<T>& lane = lanes_[own_lane()];
    std::lock_guard<std::mutex> lock(lane.mutex);
    const std::uint64_t stamp = next_stamp_.fetch_add(1, std::memory_order_relaxed);
    lane.items.push_back(Stamped<T>{stamp, std::move(value)});
  }

  // Holds every lane's lock while it looks, so the oldest is the oldest of
  // the whole queue (lanes are locked in index order, and a push takes one
  // lock only).
  bool try_pop(T& value) {
    std::array<std::unique_lock<std::mutex>, kLanes> locks;
    Lane<T>* oldest = nullptr;
    for (std::size_t i = 0; i < kLanes; ++i) {
      Lane<T>& lane = lanes_[i];
      locks[i] = std::unique_lock<std::mutex>(lane.mutex);
      if (!lane.holds_any()) continue;
      if (oldest == nullptr || lane.items[lane.head].stamp < oldest->items[oldest->head].stamp) oldest = &lane;
    }
    if (oldest == nullptr) return false;
    value = std::move(oldest->items[oldest->head].value);
    if (++oldest->head == oldest->items.size()) oldest->clear();
    return true;
  }

  // Each lane's vector is handed over whole, and the lane keeps room for as
  // many elements again, which nothing writes until pushes reach it, so
  // that a steady run still allocates nothing under a lock. Lanes are
  // taken one after another: each producer's elements come out in its
  // order, while elements pushed during the take may come out now or at
  // the next take.
  std::vector<T> take_all() {
    std::array<std::vector<Stamped<T>>, kLanes> taken;
    std::array<std::size_t, kLanes> heads{};
    std::size_t total = 0;
    std::size_t lanes_taken = 0;
    std::size_t last_taken = 0;
    for (std::size_t i = 0; i < kLanes; ++i) {
      Lane<T>& lane = lanes_[i];
      std::lock_guard<std::mutex> lock(lane.mutex);
      if (!lane.holds_any()) continue;
      std::vector<Stamped<T>> room;
      room.reserve(lane.items.size() - lane.head);
      taken[i] = std::exchange(lane.items, std::move(room));
      heads[i] = std::exchange(lane.head, 0);
      total += taken[i].size() - heads[i];
      ++lanes_taken;
      last_taken = i;
    }
    std::vector<T> out;
    out.reserve(total);
    if (lanes_taken == 1) {
      std::vector<Stamped<T>>& only = taken[last_taken];
      for (std::size_t k = heads[last_taken]; k < only.size(); ++k) out.push_back(std::move(only[k].value));
      return out;
    }
    // The lanes' runs merged by stamp through a heap of each lane's next.
    std::array<std::pair<std::uint64_t, std::size_t>, kLanes> fronts;
    std::size_t live = 0;
    for (std::size_t i = 0; i < kLanes; ++i) {
      if (heads[i] < taken[i].size()) fronts[live++] = {taken[i][heads[i]].stamp, i};
    }
    const auto later = [](const auto& a, const auto& b) { return a.first > b.first; };
    std::make_heap(fronts.begin(), fronts.begin() + live, later);
    while (live > 0) {
      std::pop_heap(fronts.begin(), fronts.begin() + live, later);
      const std::size_t i = fronts[live - 1].second;
      out.push_back(std::move(taken[i][heads[i]].value));
      if (++heads[i] < taken[i].size()) {
        fronts[live - 1].first = taken[i][heads[i]].stamp;
        std::push_heap(fronts.begin(), fronts.begin() + live, later);
      } else {
        --live;
      }
    }
    return out;
  }

  bool empty() const {
    for (const Lane<T>& lane : lanes_) {
      std::lock_guard<std::mutex> lock(lane.mutex);
      if (lane.holds_any()) return false;
    }
    return true;
  }

  void clear() {
    for (Lane<T>& lane : lanes_) {
      std::lock_guard<std::mutex> lock(lane.mutex);
      lane.clear();
    }
  }

 private:
  std::array<Lane<T>, kLanes> lanes_;
  alignas(128) std::atomic<std::uint64_t> next_stamp_{0};
};

}  // namespace fifo_queue_detail

// The queue itself is made by the first push: an engine instance has a
// queue per table, and most tables are never written. The handle has a
// cache line of its own: every push reads it, and counters written per
// push had shared its line.
template <class T>
class alignas(64) FifoQueue {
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
