// Interpreter-lock discipline.
//
// The module holds the interpreter lock for everything it does with Python
// objects. ScopedGilRelease lets long native work run without it (the work
// must not touch Python objects, PyRef included). OnceCell is a process-wide
// value computed once; a thread that finds another thread computing it waits
// with the interpreter lock released, so the computing thread can take the
// lock if it needs it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "corvane_python/binding/py_ref.h"
#include "support/internal_error.h"

namespace corvane::python {

class ScopedGilRelease {
 public:
  ScopedGilRelease() : state_(PyEval_SaveThread()) {}
  ScopedGilRelease(const ScopedGilRelease&) = delete;
  ScopedGilRelease& operator=(const ScopedGilRelease&) = delete;
  ~ScopedGilRelease() { PyEval_RestoreThread(state_); }

 private:
  PyThreadState* state_;
};

// Releases the interpreter lock for its lifetime only when the calling
// thread holds it (worker threads never do).
class ScopedGilReleaseIfHeld {
 public:
  ScopedGilReleaseIfHeld() {
    if (Py_IsInitialized() && PyGILState_Check()) state_ = PyEval_SaveThread();
  }
  ScopedGilReleaseIfHeld(const ScopedGilReleaseIfHeld&) = delete;
  ScopedGilReleaseIfHeld& operator=(const ScopedGilReleaseIfHeld&) = delete;
  ~ScopedGilReleaseIfHeld() {
    if (state_ != nullptr) PyEval_RestoreThread(state_);
  }

 private:
  PyThreadState* state_ = nullptr;
};

// A value initialised at most once per process, on first use. For native
// data, and for the module object itself (a reference that is never
// released); other cached Python objects belong in the cached-object store
// (module_state.h).
//
// If the initialiser throws, the cell stays empty, the exception reaches
// the caller, and the next caller tries again. An initialiser that asks for
// its own cell is an InternalError instead of a deadlock.
template <class T>
class OnceCell {
 public:
  template <class F>
  const T& get_or_init(F&& init) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (state_ == State::Ready) return *value_;
      if (state_ == State::Empty) break;
      if (owner_ == std::this_thread::get_id()) {
        throw InternalError("a once-only value was requested while it was being initialised");
      }
      lock.unlock();
      {
        // Never hold the mutex while waiting for the interpreter lock: the
        // initialising thread may hold that lock and want the mutex.
        ScopedGilReleaseIfHeld released;
        std::unique_lock wait_lock(mutex_);
        ready_or_empty_.wait(wait_lock, [this] { return state_ != State::Running; });
      }
      lock.lock();
    }
    state_ = State::Running;
    owner_ = std::this_thread::get_id();
    lock.unlock();
    try {
      T value = std::forward<F>(init)();
      lock.lock();
      value_.emplace(std::move(value));
      state_ = State::Ready;
    } catch (...) {
      // The value's move into the cell runs under the lock; a throwing
      // move must not make this relock throw and leave the cell Running.
      if (!lock.owns_lock()) lock.lock();
      state_ = State::Empty;
      owner_ = {};
      ready_or_empty_.notify_all();
      throw;
    }
    ready_or_empty_.notify_all();
    return *value_;
  }

  // The value when it is initialised, null otherwise.
  const T* get() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Ready ? &*value_ : nullptr;
  }

 private:
  enum class State { Empty, Running, Ready };
  mutable std::mutex mutex_;
  std::condition_variable ready_or_empty_;
  State state_ = State::Empty;
  std::thread::id owner_;
  std::optional<T> value_;
};

}  // namespace corvane::python
