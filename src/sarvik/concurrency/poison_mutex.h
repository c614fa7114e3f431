// PoisonMutex<T>: a mutex that owns the data it guards and refuses to hand
// it out again once a thread failed (threw) while holding it, since the
// data may then be half changed.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

#include "support/internal_error.h"

namespace sarvik {

template <class T>
class PoisonMutex {
 public:
  PoisonMutex() = default;
  explicit PoisonMutex(T data) : data_(std::move(data)) {}

  class Guard {
   public:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      // Leaving by an exception poisons: the holder may have stopped half
      // way through a change.
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
      owner_->mutex_.unlock();
    }
    T& operator*() const { return owner_->data_; }
    T* operator->() const { return &owner_->data_; }

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
    PoisonMutex* owner_;
    int exceptions_;
  };

  // The guard; an internal error if an earlier holder failed.
  Guard lock() {
    mutex_.lock();
    return admitted();
  }

  // For locks held a few hundred nanoseconds by many threads (the intern
  // shards): tries for a while before sleeping, since a futex sleep and
  // wake cost more than the wait.
  Guard lock_spinning() {
    for (int i = 0; i < kSpins; ++i) {
      if (mutex_.try_lock()) return admitted();
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    mutex_.lock();
    return admitted();
  }

 private:
  static constexpr int kSpins = 200;

  Guard admitted() {
    if (poisoned_) {
      mutex_.unlock();
      throw corvane::InternalError("a lock was poisoned by a thread that failed while holding it");
    }
    return Guard(this);
  }

  std::mutex mutex_;
  bool poisoned_ = false;
  T data_{};
};

}  // namespace sarvik
