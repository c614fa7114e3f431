// ComputedOnce<T, Args...>: a value computed on its first use and kept, for
// every holder that shares it and every thread that asks for it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "support/internal_error.h"

namespace corvane {

template <class T, class... Args>
class ComputedOnce {
 public:
  using Computation = std::function<T(Args...)>;

  explicit ComputedOnce(Computation computation) : computation_(std::move(computation)) {}
  ComputedOnce(const ComputedOnce&) = delete;
  ComputedOnce& operator=(const ComputedOnce&) = delete;

  // The kept value, running the computation first when there is none yet.
  // The computation runs outside the lock, at most once, and is released
  // after it ran. A caller arriving meanwhile waits for it; a force from
  // within the computation itself (on its own thread) is an internal error,
  // never a deadlock. A computation that throws leaves no value and no
  // computation behind: the next force is an internal error, so that a
  // computation never runs twice.
  const T& force(Args... args) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!value_ && running_) {
      if (runner_ == std::this_thread::get_id()) {
        throw InternalError("a once-computed value was forced from within its own computation");
      }
      ready_.wait(lock);
    }
    if (value_) return *value_;
    if (!computation_) throw InternalError("a once-computed value has no computation left to run");
    Computation computation = std::move(*computation_);
    computation_.reset();
    running_ = true;
    runner_ = std::this_thread::get_id();
    lock.unlock();

    std::optional<T> value;
    try {
      value.emplace(computation(std::forward<Args>(args)...));
    } catch (...) {
      lock.lock();
      finish_run();
      throw;
    }
    // Released before the value is published: what it captured is needed
    // no more.
    computation = nullptr;

    lock.lock();
    value_ = std::move(value);
    finish_run();
    return *value_;
  }

  bool evaluated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_.has_value();
  }

 private:
  void finish_run() {
    running_ = false;
    runner_ = std::thread::id();
    ready_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable ready_;  // signalled when a computation ends
  std::optional<Computation> computation_;
  bool running_ = false;
  std::thread::id runner_;
  std::optional<T> value_;
};

}  // namespace corvane
