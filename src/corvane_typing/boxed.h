// Boxed<T>: an immutable boxed value inside an evidence record (the inner
// evidence of a lifted comparison or fold). Copies share the box, which is
// safe because nothing changes a record once built; equality, hashing and
// the debug form are those of the boxed value.
#pragma once

#include <memory>
#include <utility>

#include "support/hasher.h"

namespace corvane::ast {
class DebugOut;
}

namespace corvane::typing {

template <class T>
class Boxed {
 public:
  Boxed(T value) : ptr_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit by design
  const T& operator*() const { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }
  const T& get() const { return *ptr_; }

  friend bool operator==(const Boxed& a, const Boxed& b) { return a.ptr_ == b.ptr_ || *a.ptr_ == *b.ptr_; }

 private:
  std::shared_ptr<const T> ptr_;
};

template <class T>
void hash_into(Hasher& h, const Boxed<T>& b) {
  hash_into(h, *b);
}

template <class T>
void write_debug(ast::DebugOut& o, const Boxed<T>& b) {
  write_debug(o, *b);
}

}  // namespace corvane::typing
