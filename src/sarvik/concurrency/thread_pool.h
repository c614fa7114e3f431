// ThreadPool: the std::thread backend of the worker pool, used by the
// ThreadSanitizer build (oneTBB's own hand-offs are not instrumented there
// and would be reported as races). One job queue under a mutex; threads
// that wait run queued jobs meanwhile, so the calling thread is one of the
// pool's threads, and a pool of one thread runs everything on it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sarvik {

class ThreadPool {
 public:
  // `threads` counts the caller: threads - 1 workers are started.
  explicit ThreadPool(std::size_t threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  std::size_t threads() const { return threads_; }
  // Whether the calling thread is a worker some ThreadPool started.
  static bool on_worker();

  // Queues a job. Jobs must not throw: the worker pool catches their
  // exceptions and hands them to the waiting thread.
  void submit(std::function<void()> job);

  // Runs queued jobs on the calling thread until `*pending` is 0; `pending`
  // is read and written only under the pool's mutex (see `finish`).
  void run_until_done(const std::size_t* pending);
  void add_pending(std::size_t* pending);
  void finish(std::size_t* pending);

 private:
  void work();
  void run_front(std::unique_lock<std::mutex>& lock);

  std::size_t threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace sarvik
