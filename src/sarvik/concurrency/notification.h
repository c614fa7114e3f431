// Notification: a one-shot event. It is set once and wakes every waiter;
// a wait after it was set returns at once, without a lock. NotifyOnDrop
// sets a shared one when the handle goes away, which is how a thread learns
// that the last holder of something has let it go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace sarvik {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void notify() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      notified_.store(true, std::memory_order_release);
    }
    wakeup_.notify_all();
  }

  void wait() {
    if (notified_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is set under the lock, so a waiter that saw it false here is
    // asleep before the notifier can set it: no wake-up is lost.
    wakeup_.wait(lock, [this] { return notified_.load(std::memory_order_acquire); });
  }

  bool has_been_notified() const { return notified_.load(std::memory_order_acquire); }

 private:
  std::condition_variable wakeup_;
  std::mutex mutex_;
  std::atomic<bool> notified_{false};
};

class NotifyOnDrop {
 public:
  explicit NotifyOnDrop(std::shared_ptr<Notification> notification) : notification_(std::move(notification)) {}
  NotifyOnDrop(NotifyOnDrop&&) = default;
  NotifyOnDrop& operator=(NotifyOnDrop&& other) noexcept {
    if (this != &other) {
      fire();
      notification_ = std::move(other.notification_);
    }
    return *this;
  }
  ~NotifyOnDrop() { fire(); }

  const std::shared_ptr<Notification>& notification() const { return notification_; }

 private:
  void fire() {
    if (notification_ && !notification_->has_been_notified()) notification_->notify();
  }
  std::shared_ptr<Notification> notification_;
};

}  // namespace sarvik
