// InOrderChunks: the chunks of a loop prepared on the pool while one
// consumer takes them in chunk order, each as soon as it is ready, rather
// than once the whole loop has ended. Pool tasks and the consumer claim
// chunks from one counter, so chunks start in increasing order; a consumer
// whose next chunk is not claimed yet prepares chunks itself until it is,
// and so never waits on a chunk no thread has started.
//
// A chunk is prepared exactly once, by whichever thread claimed it; what it
// writes is the consumer's to read once await has returned for it. An
// exception a chunk throws is kept and thrown again by the await of that
// chunk, on the consumer's thread. The destructor stops the claiming and
// waits for the chunks in progress, so a consumer that gives up early
// leaves no task behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "sarvik/concurrency/worker_pool.h"

namespace sarvik {

class InOrderChunks {
 public:
  // `prepare(chunk)` for each chunk of [0, count), on `tasks` pool tasks
  // started here and on the consumer's thread.
  InOrderChunks(std::size_t count, std::size_t tasks, std::function<void(std::size_t)> prepare)
      : count_(count), prepare_(std::move(prepare)), chunks_(std::make_unique<Chunk[]>(count)) {
    for (std::size_t t = 0; t < tasks && t < count; ++t) {
      scope_.spawn([this] {
        while (claim_and_prepare()) {
        }
      });
    }
  }
  InOrderChunks(const InOrderChunks&) = delete;
  InOrderChunks& operator=(const InOrderChunks&) = delete;
  // The scope, destroyed first, then waits for the tasks.
  ~InOrderChunks() { next_.store(count_, std::memory_order_relaxed); }

  std::size_t size() const { return count_; }

  // Returns once `chunk` is prepared, preparing unclaimed chunks meanwhile;
  // rethrows what the chunk threw.
  void await(std::size_t chunk) {
    Chunk& c = chunks_[chunk];
    while (!c.done.load(std::memory_order_acquire)) {
      if (claim_and_prepare()) continue;
      // Every chunk is claimed: this one is in progress on a pool thread.
      c.done.wait(false, std::memory_order_acquire);
    }
    if (c.error) std::rethrow_exception(c.error);
  }

 private:
  struct Chunk {
    std::atomic<bool> done{false};
    std::exception_ptr error;
  };

  // Prepares the next unclaimed chunk; false when none is left.
  bool claim_and_prepare() {
    const std::size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= count_) return false;
    Chunk& c = chunks_[chunk];
    try {
      prepare_(chunk);
    } catch (...) {
      c.error = std::current_exception();
    }
    c.done.store(true, std::memory_order_release);
    c.done.notify_all();
    return true;
  }

  const std::size_t count_;
  std::function<void(std::size_t)> prepare_;
  std::unique_ptr<Chunk[]> chunks_;
  std::atomic<std::size_t> next_{0};
  // Last: its destruction waits for the tasks, which use all of the above.
  TaskScope scope_;
};

}  // namespace sarvik
