// The deep-stack runner's worker thread: a reserved stack with a guard
// page, started, joined and released around one job.
#include "support/deep_stack.h"

#include <fmt/format.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane {
namespace {

constexpr std::size_t kDefaultMaxStack =
    sizeof(void*) >= 8 ? std::size_t{4} << 30 : std::size_t{256} << 20;

// A worker never gets less than this, whatever the cap: the recursive
// algorithm's own reserve must fit.
constexpr std::size_t kMinimumStack = std::size_t{1} << 20;

// When the system refuses to reserve the full size (strict overcommit,
// address-space limits), halve it down to this before giving up; the
// algorithm's stack checks then stop input that does not fit.
constexpr std::size_t kSmallestRetry = std::size_t{64} << 20;

// Unmapped-for-access space below the stack, so that an overflow past the
// algorithm's checks faults instead of writing into a neighbouring mapping.
constexpr std::size_t kGuardBytes = std::size_t{64} << 10;

std::atomic<std::size_t> g_max_stack_override{0};
// Threads started by run_on_worker, for deep_stack_threads_started.
std::atomic<std::size_t> g_threads_started{0};

thread_local bool t_inside_run = false;

std::size_t page_size() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

std::size_t round_up(std::size_t n, std::size_t unit) {
  const std::size_t rem = n % unit;
  if (rem == 0) return n;
  if (n > std::numeric_limits<std::size_t>::max() - (unit - rem)) return n - rem;
  return n + (unit - rem);
}

// A reserved, not committed, stack mapping with a guard at its low end.
class StackMapping {
 public:
  StackMapping(std::size_t stack_bytes, std::size_t guard_bytes) {
    total_ = stack_bytes + guard_bytes;
    void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
    if (p == MAP_FAILED) {
      error_ = errno;
      return;
    }
    base_ = static_cast<char*>(p);
    // Without the guard the mapping is still a working stack; an overflow
    // is then only caught by the algorithm's own checks.
    (void)mprotect(base_, guard_bytes, PROT_NONE);
    stack_ = base_ + guard_bytes;
    stack_bytes_ = stack_bytes;
  }
  ~StackMapping() {
    if (base_) munmap(base_, total_);
  }
  StackMapping(const StackMapping&) = delete;
  StackMapping& operator=(const StackMapping&) = delete;

  bool ok() const { return base_ != nullptr; }
  int error() const { return error_; }
  // Gives the mapping up without unmapping it.
  void leak() { base_ = nullptr; }
  void* stack() const { return stack_; }
  std::size_t stack_bytes() const { return stack_bytes_; }

 private:
  char* base_ = nullptr;
  char* stack_ = nullptr;
  std::size_t total_ = 0;
  std::size_t stack_bytes_ = 0;
  int error_ = 0;
};

struct ThreadStart {
  void (*body)(void*) noexcept;
  void* context;
};

void* thread_main(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  start->body(start->context);
  return nullptr;
}

class ThreadAttr {
 public:
  ThreadAttr() { ok_ = pthread_attr_init(&attr_) == 0; }
  ~ThreadAttr() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  bool ok() const { return ok_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_ = false;
};

[[noreturn]] void fail_to_start(std::size_t bytes, int error) {
  throw InternalError(fmt::format("could not start a thread with a {}-byte stack for deeply nested input: {}", bytes,
                                  std::strerror(error)));
}

}  // namespace

bool inside_deep_stack_run() { return t_inside_run; }

std::size_t max_deep_stack_bytes() {
  const std::size_t set = g_max_stack_override.load(std::memory_order_relaxed);
  return set != 0 ? set : kDefaultMaxStack;
}

std::size_t set_max_deep_stack_bytes_for_testing(std::size_t bytes) {
  return g_max_stack_override.exchange(bytes, std::memory_order_relaxed);
}

std::size_t deep_stack_threads_started() { return g_threads_started.load(std::memory_order_relaxed); }

namespace deep_stack_detail {

RunScope::RunScope() : outer_(t_inside_run) { t_inside_run = true; }
RunScope::~RunScope() { t_inside_run = outer_; }

std::size_t stack_needed(std::size_t depth, std::size_t bytes_per_level) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (bytes_per_level != 0 && depth > (kMax - kDeepStackMargin) / bytes_per_level) return kMax;
  return depth * bytes_per_level + kDeepStackMargin;
}

bool fits_on_current_stack(std::size_t needed) {
  bool known = false;
  const std::size_t remaining = stack_bytes_remaining(&known);
  return !known || remaining >= needed;
}

void run_on_worker(std::size_t needed, void (*body)(void*) noexcept, void* context) {
  const std::size_t page = page_size();
  std::size_t bytes = needed < max_deep_stack_bytes() ? needed : max_deep_stack_bytes();
  if (bytes < kMinimumStack) bytes = kMinimumStack;
  if (bytes < static_cast<std::size_t>(PTHREAD_STACK_MIN)) bytes = PTHREAD_STACK_MIN;
  bytes = round_up(bytes, page);
  const std::size_t guard = round_up(kGuardBytes, page);

  for (;;) {
    StackMapping mapping(bytes, guard);
    if (!mapping.ok()) {
      if (bytes / 2 < kSmallestRetry) fail_to_start(bytes, mapping.error());
      bytes = round_up(bytes / 2, page);
      continue;
    }
    ThreadAttr attr;
    if (!attr.ok()) fail_to_start(bytes, ENOMEM);
    if (int rc = pthread_attr_setstack(attr.get(), mapping.stack(), mapping.stack_bytes()); rc != 0) {
      fail_to_start(bytes, rc);
    }
    ThreadStart start{body, context};
    pthread_t thread;
    if (int rc = pthread_create(&thread, attr.get(), &thread_main, &start); rc != 0) fail_to_start(bytes, rc);
    g_threads_started.fetch_add(1, std::memory_order_relaxed);
    // The job has already run when join returns; its outcome is in context.
    // A failed join would leave the thread running on the mapping, so it
    // must not be released: give up the mapping rather than the process.
    if (int rc = pthread_join(thread, nullptr); rc != 0) {
      mapping.leak();
      throw InternalError(fmt::format("could not wait for the deep-stack worker thread: {}", std::strerror(rc)));
    }
    return;
  }
}

}  // namespace deep_stack_detail
}  // namespace corvane
