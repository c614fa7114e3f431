// Box<T>: an owned, never-null heap value that copies deeply, for the one
// child of a syntax node whose type is the node's own (a schedule inside a
// schedule, the command inside `fail`).
#pragma once

#include <memory>
#include <utility>

namespace sarvik {

template <class T>
class Box {
 public:
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  // Null only after a move or release.
  bool empty() const { return ptr_ == nullptr; }
  std::unique_ptr<T> release() { return std::move(ptr_); }

  friend bool operator==(const Box& a, const Box& b) { return *a.ptr_ == *b.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace sarvik
