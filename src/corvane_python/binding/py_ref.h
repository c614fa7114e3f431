// Owned and borrowed references to Python objects.
//
// PyRef owns one reference and drops it on destruction; PyBorrowed names an
// object someone else keeps alive. Both must only be used while the calling
// thread holds the interpreter lock: dropping a reference can run arbitrary
// Python code (__del__, weakref callbacks).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace corvane::python {

class PyBorrowed {
 public:
  constexpr PyBorrowed() = default;
  constexpr PyBorrowed(PyObject* p) : p_(p) {}  // NOLINT: implicit on purpose

  PyObject* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  PyObject* p_ = nullptr;
};

class PyRef {
 public:
  constexpr PyRef() = default;
  constexpr PyRef(std::nullptr_t) {}

  // Takes over a reference the caller owns (the result of a "new reference"
  // API). A null pointer gives an empty handle.
  static PyRef steal(PyObject* p) { return PyRef(p); }
  // Adds a reference of its own to an object someone else keeps alive.
  static PyRef new_ref(PyBorrowed p) {
    Py_XINCREF(p.get());
    return PyRef(p.get());
  }

  PyRef(const PyRef& o) : p_(o.p_) { Py_XINCREF(p_); }
  PyRef(PyRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  PyRef& operator=(PyRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~PyRef() { Py_XDECREF(p_); }

  PyObject* get() const { return p_; }
  PyBorrowed borrow() const { return PyBorrowed(p_); }
  explicit operator bool() const { return p_ != nullptr; }

  // Gives the reference to the caller (to return it to CPython, or to hand
  // it to an API that steals).
  [[nodiscard]] PyObject* release() { return std::exchange(p_, nullptr); }
  void reset() { Py_CLEAR(p_); }

  friend bool operator==(const PyRef& a, const PyRef& b) { return a.p_ == b.p_; }

 private:
  explicit PyRef(PyObject* p) : p_(p) {}
  PyObject* p_ = nullptr;
};

}  // namespace corvane::python
