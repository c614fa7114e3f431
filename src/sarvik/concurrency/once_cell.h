// OnceCell<T>: a value computed by the first caller that needs it, while
// the others wait for it; `reset` empties it again for the next phase (the
// database resets its cached indexes after every merge). A computation that
// throws leaves the cell empty, and the next caller computes again.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace sarvik {

template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  // A copy holds a copy of the value, if there is one.
  OnceCell(const OnceCell& other) {
    if (const T* v = other.get()) set_locked(std::make_unique<T>(*v));
  }
  OnceCell& operator=(const OnceCell& other) {
    if (this != &other) {
      reset();
      if (const T* v = other.get()) set_locked(std::make_unique<T>(*v));
    }
    return *this;
  }

  // The value, or null while none was computed.
  const T* get() const { return ready_.load(std::memory_order_acquire); }

  template <class Make>
  const T& get_or_init(Make&& make) {
    if (const T* v = get()) return *v;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const T* v = ready_.load(std::memory_order_relaxed)) return *v;
    value_ = std::make_unique<T>(std::forward<Make>(make)());
    ready_.store(value_.get(), std::memory_order_release);
    return *value_;
  }

  // Empties the cell. Only while nobody else uses it.
  void reset() {
    ready_.store(nullptr, std::memory_order_relaxed);
    value_.reset();
  }

 private:
  void set_locked(std::unique_ptr<T> v) {
    value_ = std::move(v);
    ready_.store(value_.get(), std::memory_order_release);
  }

  std::mutex mutex_;
  std::unique_ptr<T> value_;
  std::atomic<const T*> ready_{nullptr};
};

}  // namespace sarvik
