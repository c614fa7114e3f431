// Rc<T>: an intrusive, atomically counted handle to an immutable object.
// Trees of such objects are shared between holders (a copy is O(1)) and are
// never changed while shared (a sole holder, seen by ref_count_acquire, may
// change one in place). Releasing the last handle of a tree frees it
// iteratively: objects whose count drops to zero while another
// object is being destroyed are queued instead of destroyed recursively, so
// freeing a 1,000,000-deep chain needs no deep C stack.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace corvane {

class RcObject {
 public:
  RcObject() = default;
  RcObject(const RcObject&) = delete;
  RcObject& operator=(const RcObject&) = delete;
  virtual ~RcObject() = default;

  void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(this);
  }
  std::uint32_t ref_count() const noexcept { return refs_.load(std::memory_order_relaxed); }
  // The count, ordered after every release another thread made: a holder
  // that reads 1 may change the object in place, as no one else reads it.
  std::uint32_t ref_count_acquire() const noexcept { return refs_.load(std::memory_order_acquire); }

 private:
  static void destroy(const RcObject* object) noexcept;
  mutable std::atomic<std::uint32_t> refs_{0};
};

template <class T>
class Rc {
 public:
  Rc() = default;
  Rc(std::nullptr_t) {}
  explicit Rc(T* p) : p_(p) { if (p_) p_->retain(); }
  Rc(const Rc& o) : p_(o.p_) { if (p_) p_->retain(); }
  Rc(Rc&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Rc(const Rc<U>& o) : p_(o.get()) { if (p_) p_->retain(); }
  ~Rc() { if (p_) p_->release(); }

  Rc& operator=(Rc o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <class... Args>
  static Rc make(Args&&... args) {
    return Rc(new T(std::forward<Args>(args)...));
  }

 private:
  T* p_ = nullptr;
};

}  // namespace corvane
