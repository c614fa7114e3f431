// ReadOptimizedLock<T>: a reader-writer lock for data read on every hot path
// and changed rarely (the slot buffer of a ConcurrentVec, so every interned
// value's lookup). Readers take no mutex and write no shared word: a read
// borrows the lock's current state through a SwappablePtr.
//
// The state is Unlocked or Locked. An unlocked state notifies its
// notification when its last holder lets it go; a writer swaps in a Locked
// state, so new readers wait on the writer's notification, and then waits
// for the unlocked state it replaced to die, that is, for every reader
// admitted before it. Releasing installs a fresh unlocked state and wakes
// everyone who found the lock locked.
//
// A thread must not take the write lock while it holds a read guard of the
// same lock: the writer would wait for its own reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "sarvik/concurrency/notification.h"
#include "sarvik/concurrency/swappable_ptr.h"

namespace sarvik {

namespace read_optimized_lock_detail {

class LockState {
 public:
  static LockState* unlocked() { return new LockState(std::make_shared<Notification>(), false); }
  static LockState* locked(std::shared_ptr<Notification> on_release) {
    return new LockState(std::move(on_release), true);
  }

  bool is_locked() const { return locked_; }
  // Unlocked: notified when this state dies. Locked: notified when the
  // writer releases.
  const std::shared_ptr<Notification>& notification() const { return notification_; }

  void add_ref() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Acquire-release, so that everything a holder did happens before the
  // destruction, and so before the notification a writer waits on.
  bool release_ref() { return refs_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

  ~LockState() {
    if (!locked_) notification_->notify();
  }

 private:
  LockState(std::shared_ptr<Notification> notification, bool locked)
      : notification_(std::move(notification)), locked_(locked) {}
  std::atomic<std::size_t> refs_{1};
  std::shared_ptr<Notification> notification_;
  bool locked_;
};

}  // namespace read_optimized_lock_detail

template <class T>
class ReadOptimizedLock {
  using LockState = read_optimized_lock_detail::LockState;
  using StateRef = typename SwappablePtr<LockState>::Ref;

 public:
  ReadOptimizedLock() : ReadOptimizedLock(T{}) {}
  explicit ReadOptimizedLock(T data) : state_(LockState::unlocked()), data_(std::move(data)) {}
  ReadOptimizedLock(const ReadOptimizedLock&) = delete;
  ReadOptimizedLock& operator=(const ReadOptimizedLock&) = delete;

  class ReadGuard {
   public:
    ReadGuard(ReadGuard&& other) noexcept = default;
    ReadGuard& operator=(ReadGuard&&) = delete;
    const T& operator*() const { return lock_->data_; }
    const T* operator->() const { return &lock_->data_; }
    // Shared access that may still change parts no other reader touches
    // (slots at or above a published length).
    T& shared_mut() const { return lock_->data_; }

   private:
    friend class ReadOptimizedLock;
    ReadGuard(ReadOptimizedLock* lock, StateRef state) : lock_(lock), state_(std::move(state)) {}
    ReadOptimizedLock* lock_;
    StateRef state_;  // an unlocked state; returning it may admit a writer
  };

  class WriteGuard {
   public:
    WriteGuard(WriteGuard&& other) noexcept
        : lock_(std::exchange(other.lock_, nullptr)), on_release_(std::move(other.on_release_)) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() {
      if (lock_) lock_->release_write(std::move(on_release_));
    }
    T& operator*() const { return lock_->data_; }
    T* operator->() const { return &lock_->data_; }

   private:
    friend class ReadOptimizedLock;
    WriteGuard(ReadOptimizedLock* lock, std::shared_ptr<Notification> on_release)
        : lock_(lock), on_release_(std::move(on_release)) {}
    ReadOptimizedLock* lock_;
    std::shared_ptr<Notification> on_release_;
  };

  ReadGuard read() {
    for (;;) {
      StateRef state = state_.load();
      if (!state->is_locked()) return ReadGuard(this, std::move(state));
      wait_for_release(std::move(state));
    }
  }

  WriteGuard lock() {
    for (;;) {
      StateRef current = state_.load();
      if (current->is_locked()) {
        wait_for_release(std::move(current));
        continue;
      }
      std::shared_ptr<Notification> replaced_gone = current->notification();
      auto on_release = std::make_shared<Notification>();
      // Only one writer's swap from a given unlocked state succeeds; the
      // others find it locked on their next look.
      if (!state_.compare_and_swap(current.get(), LockState::locked(on_release))) continue;
      // Our own reference last: the replaced state now dies with the last
      // reader admitted before the swap (at once if there was none).
      current.reset();
      replaced_gone->wait();
      return WriteGuard(this, std::move(on_release));
    }
  }

  // Direct access for the owner while no other thread can reach the lock
  // (construction, destruction, single-threaded phases).
  T& unsynchronized() { return data_; }
  const T& unsynchronized() const { return data_; }

 private:
  static void wait_for_release(StateRef locked) {
    std::shared_ptr<Notification> released = locked->notification();
    locked.reset();
    released->wait();
  }

  void release_write(std::shared_ptr<Notification> on_release) noexcept {
    SwappablePtr<LockState>::release(state_.swap(LockState::unlocked()));
    on_release->notify();
  }

  SwappablePtr<LockState> state_;
  T data_;
};

}  // namespace sarvik
