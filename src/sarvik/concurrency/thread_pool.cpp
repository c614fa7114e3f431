// The std::thread backend of the worker pool.
#include "sarvik/concurrency/thread_pool.h"

#include <utility>

namespace sarvik {

ThreadPool::ThreadPool(std::size_t threads) : threads_(threads == 0 ? 1 : threads) {
  // The count is raised to at least 1 first, so the subtraction cannot wrap; with 4 threads the
  // loop starts three workers, with 1 none.
  workers_.reserve(threads_ - 1);
  for (std::size_t i = 1; i < threads_; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so a worker between testing its condition and going to sleep cannot
    // miss the wake-up.
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void ThreadPool::add_pending(std::size_t* pending) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++*pending;
}

void ThreadPool::finish(std::size_t* pending) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --*pending;
  }
  // Workers and waiters on other counters sleep on the same condition variable, so waking just one
  // could miss the thread this count releases.
  changed_.notify_all();
}

void ThreadPool::run_until_done(const std::size_t* pending) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (*pending != 0) {
    if (jobs_.empty()) {
      // No predicate is needed: after any wake-up, even a spurious one, the loop tests the count
      // and the queue again.
      changed_.wait(lock);
      continue;
    }
    run_front(lock);
  }
}

// Runs the first queued job with the lock released, and drops it (and what
// it holds) before taking the lock again.
void ThreadPool::run_front(std::unique_lock<std::mutex>& lock) {
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  lock.unlock();
  job();
  job = nullptr;
  lock.lock();
}

namespace {
thread_local bool t_on_worker = false;
}  // namespace

bool ThreadPool::on_worker() { return t_on_worker; }

void ThreadPool::work() {
  t_on_worker = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // An empty queue here means stopping, so jobs queued before the destructor ran are still run
    // before it joins.
    if (jobs_.empty()) return;
    run_front(lock);
  }
}

}  // namespace sarvik
