// run_with_deep_stack: runs a recursive algorithm on a thread with a large
// reserved stack when its input is too deep for the calling thread's stack.
//
// Inference, checking, evaluation and compilation recurse once per nesting
// level of an expression, and a Python loop `e = e + x[i]` builds chains a
// million levels deep. Rather than rewriting every rule with an explicit
// stack, the outermost entry measures the input's depth once and, when the
// calling thread's remaining stack does not cover depth * bytes_per_level,
// runs the algorithm on a worker thread whose stack is sized for it. The
// caller blocks until the worker is done, so the data is never touched by
// two threads at once; the worker must not call into Python. What the
// algorithm returns is moved back and what it throws is rethrown in the
// caller. The stack is reserved address space (not committed memory), so a
// generous size costs nothing until it is touched.
//
// The worker's stack is capped (max_deep_stack_bytes). Input deeper than
// the cap allows still runs on the capped stack; the recursive algorithm
// must check stack_nearly_exhausted (support/stack_guard.h) with a reserve
// below kDeepStackMargin and stop with an InternalError, which is then
// carried back like any other exception.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

// Stack kept free on top of depth * bytes_per_level, both when deciding to
// run directly and when sizing the worker's stack. Callers' reserves for
// stack_nearly_exhausted should stay well below it.
inline constexpr std::size_t kDeepStackMargin = std::size_t{4} << 20;

// True on a worker started by run_with_deep_stack and inside any
// run_with_deep_stack call on the calling thread.
bool inside_deep_stack_run();

// The largest worker stack the runner reserves (default 4 GiB on 64-bit
// hosts).
std::size_t max_deep_stack_bytes();

// Test hook: lowers (or raises) the largest worker stack; 0 restores the
// default. Returns the previous setting (0 when it was the default).
std::size_t set_max_deep_stack_bytes_for_testing(std::size_t bytes);

// How many threads run_with_deep_stack has started in the process: tests
// check with it that work whose input fits the calling thread's stack, a
// pool worker's among them, starts none.
std::size_t deep_stack_threads_started();

namespace deep_stack_detail {

// Marks the calling thread as inside a run for the guard's lifetime.
class RunScope {
 public:
  RunScope();
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  bool outer_;
};

// depth * bytes_per_level + kDeepStackMargin, saturating.
std::size_t stack_needed(std::size_t depth, std::size_t bytes_per_level);

// True when the calling thread's remaining stack covers `needed` bytes, or
// when the platform does not tell the stack's extent (then nothing better
// than running directly is possible).
bool fits_on_current_stack(std::size_t needed);

// Runs body(context) on a new thread with a stack of at least
// min(needed, max_deep_stack_bytes()) bytes and waits for it. body must not
// throw. Throws InternalError when no such thread can be started.
void run_on_worker(std::size_t needed, void (*body)(void*) noexcept, void* context);

template <class R>
struct Outcome {
  using Stored = std::conditional_t<std::is_reference_v<R>, std::remove_reference_t<R>*, R>;
  std::optional<Stored> value;
  std::exception_ptr error;
};

template <>
struct Outcome<void> {
  std::exception_ptr error;
};

template <class Fn, class R>
struct WorkerJob {
  Fn* fn;
  Outcome<R> outcome;

  static void run(void* self) noexcept {
    auto* job = static_cast<WorkerJob*>(self);
    RunScope scope;
    try {
      if constexpr (std::is_void_v<R>) {
        std::invoke(*job->fn);
      } else if constexpr (std::is_reference_v<R>) {
        job->outcome.value.emplace(std::addressof(std::invoke(*job->fn)));
      } else {
        job->outcome.value.emplace(std::invoke(*job->fn));
      }
    } catch (...) {
      job->outcome.error = std::current_exception();
    }
  }
};

}  // namespace deep_stack_detail

// Runs fn() and returns its result. measure_depth() (the input's nesting,
// measured with an explicit-stack walk) is called only at the outermost
// entry: inside a run (on the worker or on the caller's own thread) fn runs
// directly without measuring again.
template <class Measure, class Fn>
auto run_with_deep_stack(Measure&& measure_depth, std::size_t bytes_per_level, Fn&& fn)
    -> std::invoke_result_t<Fn&> {
  using R = std::invoke_result_t<Fn&>;
  if (inside_deep_stack_run()) return std::invoke(fn);
  const std::size_t depth = std::invoke(measure_depth);
  const std::size_t needed = deep_stack_detail::stack_needed(depth, bytes_per_level);
  if (deep_stack_detail::fits_on_current_stack(needed)) {
    deep_stack_detail::RunScope scope;
    return std::invoke(fn);
  }
  using Fun = std::remove_reference_t<Fn>;
  deep_stack_detail::WorkerJob<Fun, R> job{std::addressof(fn), {}};
  deep_stack_detail::run_on_worker(needed, &deep_stack_detail::WorkerJob<Fun, R>::run, &job);
  if (job.outcome.error) std::rethrow_exception(job.outcome.error);
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_reference_v<R>) {
    return static_cast<R>(**job.outcome.value);
  } else {
    return std::move(*job.outcome.value);
  }
}

}  // namespace corvane
