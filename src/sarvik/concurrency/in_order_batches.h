// InOrderBatches: work on items that one producer hands over in order,
// done on the pool a batch at a time while the producer goes on with its
// own, every batch started only once the one before it has ended, so the
// work of an item sees what the work of every earlier item left.
//
// The work may turn an item down (return false) when it cannot do it away
// from the producer: it stops there, and that item, the rest of its batch
// and every item still pending go back to the producer (take_rest), to be
// done in place, in order; nothing is taken from then on (taking). What
// the work writes is the producer's to read once wait has returned, and
// an exception it throws is thrown again by that wait, on the producer's
// thread. The destructor waits for a batch still running.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"

namespace sarvik {

template <class Item>
class InOrderBatches {
 public:
  explicit InOrderBatches(std::function<bool(const Item&)> work) : work_(std::move(work)) {}
  InOrderBatches(const InOrderBatches&) = delete;
  InOrderBatches& operator=(const InOrderBatches&) = delete;
  // The scope, destroyed first, waits for the running batch, which reads
  // the members below.
  ~InOrderBatches() = default;

  // Whether the work has turned down no item, so that items may still be
  // handed over.
  bool taking() const { return taking_; }
  // Items handed over and not started.
  std::size_t pending() const { return pending_.size(); }
  // Whether a batch was started and has not ended: wait would block.
  bool busy() const { return running_ && !ended_.load(std::memory_order_acquire); }

  // Hands `item` over, to be done after every item handed over before it.
  void add(Item item) { pending_.push_back(std::move(item)); }

  // Starts the pending items as one batch on the pool; only while taking,
  // with no batch running.
  void start() {
    if (pending_.empty() || running_ || !taking_) return;
    batch_ = std::move(pending_);
    pending_.clear();
    turned_down_at_ = batch_.size();
    running_ = true;
    ended_.store(false, std::memory_order_relaxed);
    scope_.spawn([this] {
      // Set however the work ends, its exception included.
      struct Ended {
        std::atomic<bool>& ended;
        ~Ended() { ended.store(true, std::memory_order_release); }
      } ended{ended_};
      for (std::size_t i = 0; i < batch_.size(); ++i) {
        if (!work_(batch_[i])) {
          turned_down_at_ = i;
          return;
        }
      }
    });
  }

  // Returns once the running batch, if any, has ended; rethrows what its
  // work threw.
  void wait() {
    if (!running_) return;
    running_ = false;
    scope_.wait();
    if (turned_down_at_ < batch_.size()) {
      taking_ = false;
      rest_.insert(rest_.end(), std::make_move_iterator(batch_.begin() + static_cast<std::ptrdiff_t>(turned_down_at_)),
                   std::make_move_iterator(batch_.end()));
    }
    batch_.clear();
  }

  // Once waited for: the items the work has not done, in hand-over order
  // (those it turned down, then those pending), now the producer's.
  std::vector<Item> take_rest() {
    std::vector<Item> rest = std::move(rest_);
    rest_.clear();
    rest.insert(rest.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    pending_.clear();
    return rest;
  }

 private:
  std::function<bool(const Item&)> work_;
  std::vector<Item> pending_;
  // The running batch and, once it has ended, where its work stopped
  // (its size when it did every item): written by the task, read by the
  // producer only after the scope's wait.
  std::vector<Item> batch_;
  std::size_t turned_down_at_ = 0;
  std::vector<Item> rest_;
  std::atomic<bool> ended_{false};
  bool running_ = false;
  bool taking_ = true;
  // Last: destroyed first, it waits for the task.
  TaskScope scope_;
};

}  // namespace sarvik
