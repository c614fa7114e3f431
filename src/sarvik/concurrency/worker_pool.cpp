// The worker pool on oneTBB arenas, or on ThreadPool in the ThreadSanitizer
// build.
#include "sarvik/concurrency/worker_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "support/internal_error.h"

#if defined(CORVANE_TSAN)
#include "sarvik/concurrency/thread_pool.h"
#else
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#endif

namespace sarvik {

// One pool: an arena of oneTBB, or a ThreadPool.
struct PoolHandle {
  explicit PoolHandle(std::size_t n)
      : threads(n),
#if defined(CORVANE_TSAN)
        pool(n)
#else
        arena(static_cast<int>(n))
#endif
  {
  }

  std::size_t threads;
#if defined(CORVANE_TSAN)
  ThreadPool pool;
#else
  tbb::task_arena arena;
#endif
};

namespace {

struct PoolRegistry {
  std::mutex mutex;
  // Empty means the environment or core count decides; it is read and written under the mutex,
  // like the two pool pointers.
  std::optional<std::size_t> override_count;
  std::shared_ptr<PoolHandle> main;
  std::shared_ptr<PoolHandle> build;
};

PoolRegistry& registry() {
  // Never destroyed: worker threads may still be parked in the pools at exit.
  static PoolRegistry* r = new PoolRegistry();
  return *r;
}

std::size_t core_count() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::size_t env_thread_count() {
  static const std::optional<std::size_t> from_env = parse_engine_threads(std::getenv("CORVANE_ENGINE_THREADS"));
  return from_env ? *from_env : core_count();
}

std::size_t count_locked(PoolRegistry& r) { return r.override_count ? *r.override_count : env_thread_count(); }

std::shared_ptr<PoolHandle> main_pool() {
  PoolRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Returning a shared pointer lets a caller keep using this pool even if a ScopedThreadCount
  // drops the registry's reference meanwhile.
  if (!r.main) r.main = std::make_shared<PoolHandle>(count_locked(r));
  return r.main;
}

// What the calling thread runs: its pool, its task key, and the counter
// its spawns and loops draw numbers from (the running task's own, else the
// thread's).
thread_local PoolHandle* t_pool = nullptr;
thread_local TaskKey t_key;
thread_local std::uint64_t t_thread_counter = 0;
thread_local std::uint64_t* t_counter = nullptr;
#if !defined(CORVANE_TSAN)
// The pool whose arena the calling thread runs an isolated job in
// (run_isolated): its loops go to the arena straight, since entering the
// arena again, even from inside it, would lift the isolation. ThreadPool
// has no arena to re-enter.
thread_local PoolHandle* t_isolated = nullptr;
#endif

// Reserves `count` consecutive numbers and returns the first: with the counter at 5, a draw of 3
// returns 5 and leaves 8 for the next draw. The counter has no lock, as it belongs to the one
// piece of work running on this thread.
std::uint64_t draw_numbers(std::uint64_t count) {
  std::uint64_t& counter = t_counter != nullptr ? *t_counter : t_thread_counter;
  std::uint64_t first = counter;
  counter += count;
  return first;
}

// Runs `body` as the calling thread's current work in `pool` under `key`,
// restoring what the thread ran before (a waiting thread runs other tasks
// in between its own).
template <class F>
void run_as(PoolHandle* pool, TaskKey key, F&& body) {
  // Each run numbers its own spawns and loops from 0. The counter is declared before `restore`, so
  // t_counter is pointed back at the outer counter before this one goes out of scope, also when
  // `body` throws.
  std::uint64_t counter = 0;
  struct Restore {
    PoolHandle* pool;
    TaskKey key;
    std::uint64_t* counter;
    ~Restore() {
      t_pool = pool;
      t_key = std::move(key);
      t_counter = counter;
    }
  } restore{std::exchange(t_pool, pool), std::exchange(t_key, std::move(key)), std::exchange(t_counter, &counter)};
  body();
}

// Returns a longer copy and leaves `key` alone: {2, 0} with index 3 gives {2, 0, 3}, which sorts
// after {2, 0} and before {2, 1}.
TaskKey extended(const TaskKey& key, std::uint64_t index) {
  TaskKey out = key;
  out.push_back(index);
  return out;
}

}  // namespace

// The first exception of a group of tasks, kept until the waiter re-raises
// it.
class FirstTaskError {
 public:
  // Must be called from inside a catch handler, where current_exception has something to return.
  // Later failures of the group are dropped.
  void capture() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
  }
  void rethrow() {
    std::exception_ptr e;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Emptying the slot means one failure is raised once: a second wait on the same scope does
      // not throw it again, and the scope can take new tasks.
      e = std::exchange(error_, nullptr);
    }
    if (e) std::rethrow_exception(e);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr error_;
};


const TaskKey& current_task_key() { return t_key; }

TaskKey next_position_key() { return extended(t_key, draw_numbers(1)); }

std::optional<std::size_t> parse_engine_threads(const char* text) {
  if (text == nullptr) return std::nullopt;
  const char* end = text + std::strlen(text);
  std::size_t n = 0;
  auto [ptr, ec] = std::from_chars(text, end, n);
  // The whole text must be the number: "8" gives 8, while "8x" stops short of the end, an empty
  // text fails to parse, and "0" and "257" fall outside the range.
  if (ec != std::errc() || ptr != end || n < 1 || n > 256) return std::nullopt;
  return n;
}

// Reports the count a new main pool would get without creating one, unlike thread_count, which
// builds the main pool when called outside any pool.
std::size_t engine_thread_count() {
  PoolRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return count_locked(r);
}

std::size_t thread_count() {
  if (t_pool != nullptr) return t_pool->threads;
  return main_pool()->threads;
}

bool on_pool_worker() {
#if defined(CORVANE_TSAN)
  return ThreadPool::on_worker();
#else
  // Slot 0 of an arena is kept for the thread that enters it.
  return tbb::this_task_arena::current_thread_index() > 0;
#endif
}

bool pool_runs_on_caller_alone() {
#if defined(CORVANE_TSAN)
  return false;
#else
  return thread_count() == 1;
#endif
}

ScopedThreadCount::ScopedThreadCount(std::size_t threads) {
  if (threads < 1) throw corvane::InternalError("the engine needs at least one thread");
  PoolRegistry& r = registry();
  // Declared outside the locked block so that, if this is the last reference, the old pool is torn
  // down after the registry mutex is released; joining threads under that mutex could block on a
  // job that needs it. The next main_pool call builds a pool with the new count.
  std::shared_ptr<PoolHandle> old;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    previous_ = r.override_count;
    r.override_count = threads;
    old = std::move(r.main);
  }
}

ScopedThreadCount::~ScopedThreadCount() {
  PoolRegistry& r = registry();
  std::shared_ptr<PoolHandle> old;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // Puts back what the constructor found, so nested lifetimes have to end in reverse order of
    // their start.
    r.override_count = previous_;
    old = std::move(r.main);
  }
}

// The item count is tested first, so a loop too short to share never creates the main pool just to
// ask its size.
bool should_parallelize_small(std::size_t count) { return count >= 2 && thread_count() > 1; }
bool should_parallelize_large(std::size_t count) { return count >= 1001 && thread_count() > 1; }

std::size_t parallel_chunk_size(std::size_t n, std::size_t grain) {
  constexpr std::size_t kMaxChunks = 256;
  // Rounds up, so the limit on chunks holds: 1000 items give length 4 and 250 chunks. The final 1
  // in the maximum keeps the length from being 0 when both n and grain are 0, as callers divide by
  // it.
  std::size_t by_count = (n + kMaxChunks - 1) / kMaxChunks;
  return std::max<std::size_t>({grain, by_count, 1});
}

struct TaskScope::State {
  std::shared_ptr<PoolHandle> owner;  // keeps the main pool alive
  PoolHandle* pool = nullptr;
  FirstTaskError error;
  // True while there is nothing to wait for, so an unused scope skips the pool entirely. Atomic
  // because tasks on other threads may spawn into the same scope.
  std::atomic<bool> waited{true};
#if defined(CORVANE_TSAN)
  std::size_t pending = 0;  // under the pool's mutex
#else
  tbb::task_group group;
#endif
};

TaskScope::TaskScope() : state_(std::make_shared<State>()) {
  // Inside a task or chunk the scope joins the pool already running it and holds no reference of
  // its own; outside, `owner` keeps the main pool alive for the scope's lifetime.
  if (t_pool != nullptr) {
    state_->pool = t_pool;
  } else {
    state_->owner = main_pool();
    state_->pool = state_->owner.get();
  }
}

TaskScope::~TaskScope() {
  try {
    wait();
  } catch (...) {
    // Seen only by a caller that waits; a destructor must not throw.
  }
}

void TaskScope::spawn(std::function<void()> task) { spawn_under(extended(t_key, draw_numbers(1)), std::move(task)); }

void TaskScope::spawn_under(TaskKey key, std::function<void()> task) {
  State* s = state_.get();
  // Cleared before the task is handed over, so that a later wait, including the destructor's, does
  // not skip it.
  s->waited = false;
  // oneTBB calls a task through a const reference.
  auto run = [s, key = std::move(key), task = std::move(task)] {
    try {
      run_as(s->pool, key, task);
    } catch (...) {
      s->error.capture();
    }
  };
#if defined(CORVANE_TSAN)
  // Counted before it is queued: otherwise a worker could finish the job first and take the
  // unsigned count below 0, or a waiter could see 0 and return early.
  s->pool->pool.add_pending(&s->pending);
  s->pool->pool.submit([s, run = std::move(run)] {
    run();
    s->pool->pool.finish(&s->pending);
  });
#else
  // Entering the arena makes the group queue the task there rather than in whatever arena the
  // caller is in. Capturing `run` by reference is fine, since execute returns only after the
  // lambda has moved it out.
  s->pool->arena.execute([s, &run] { s->group.run(std::move(run)); });
#endif
}

void TaskScope::spawn_each_under(std::vector<TaskKey> keys, std::function<void(std::size_t)> task) {
  if (keys.empty()) return;
  State* s = state_.get();
  s->waited = false;
#if defined(CORVANE_TSAN)
  // One shared callable serves all the indices, so what it captured is not copied for each task.
  auto shared = std::make_shared<const std::function<void(std::size_t)>>(std::move(task));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    spawn_under(std::move(keys[i]), [shared, i] { (*shared)(i); });
  }
#else
  // Each index catches its own failure, so that one does not end the
  // loop's other indices unrun.
  auto run = [s, keys = std::move(keys), task = std::move(task)] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, keys.size(), 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t i = r.begin(); i != r.end(); ++i) {
            try {
              run_as(s->pool, keys[i], [&] { task(i); });
            } catch (...) {
              s->error.capture();
            }
          }
        },
        tbb::simple_partitioner());
  };
  s->pool->arena.execute([s, &run] { s->group.run(std::move(run)); });
#endif
}

void TaskScope::wait() {
  State* s = state_.get();
  if (!s->waited) {
#if defined(CORVANE_TSAN)
    PoolHandle* saved = std::exchange(t_pool, s->pool);
    s->pool->pool.run_until_done(&s->pending);
    t_pool = saved;
#else
    // The waiting thread joins the arena and runs tasks itself, which a pool of one thread depends
    // on.
    s->pool->arena.execute([s] { s->group.wait(); });
#endif
    // Set before the error is raised, so if this throws, the destructor's own wait finds nothing
    // left to do.
    s->waited = true;
  }
  s->error.rethrow();
}

void parallel_for(std::size_t n, const std::function<void(std::size_t, std::size_t)>& body, std::size_t grain) {
  if (n == 0) return;
  const std::size_t chunk = parallel_chunk_size(n, grain);
  // Rounds up so a short last chunk is counted: 10 items with grain 4 make 3 chunks, [0, 4), [4,
  // 8) and [8, 10), the last cut off by the min with n.
  const std::size_t chunks = (n + chunk - 1) / chunk;
  std::shared_ptr<PoolHandle> owner;
  PoolHandle* pool = t_pool;
  if (pool == nullptr) {
    owner = main_pool();
    pool = owner.get();
  }
  // Copied, because run_as replaces t_key whenever this thread runs a chunk itself.
  const TaskKey base = t_key;
  // The whole block is drawn before any chunk starts, so keys do not depend on scheduling: with
  // first at 5, three chunks get the base key extended by 5, 6 and 7.
  const std::uint64_t first = draw_numbers(chunks);
  FirstTaskError error;
  auto run_chunk = [&](std::size_t i) {
    try {
      run_as(pool, extended(base, first + i), [&] { body(i * chunk, std::min(n, (i + 1) * chunk)); });
    } catch (...) {
      error.capture();
    }
  };
  // The serial path still goes through run_chunk, so keys and error handling match the parallel
  // path, and a failing chunk does not stop the later ones.
  if (chunks == 1 || pool->threads == 1) {
    for (std::size_t i = 0; i < chunks; ++i) run_chunk(i);
  } else {
#if defined(CORVANE_TSAN)
    // This counter and the captured locals live on this stack frame, so the function must not
    // leave before run_until_done returns.
    std::size_t pending = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
      pool->pool.add_pending(&pending);
      pool->pool.submit([&, i] {
        run_chunk(i);
        pool->pool.finish(&pending);
      });
    }
    PoolHandle* saved = std::exchange(t_pool, pool);
    pool->pool.run_until_done(&pending);
    t_pool = saved;
#else
    auto loop = [&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, chunks, 1),
          [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i) run_chunk(i);
          },
          tbb::simple_partitioner());
    };
    if (t_isolated == pool) {
      loop();
    } else {
      pool->arena.execute(loop);
    }
#endif
  }
  error.rethrow();
}

void run_in_index_build_pool(const std::function<void()>& job) {
  // Read before locking: outside any pool thread_count calls main_pool, which takes the same
  // non-recursive mutex and would deadlock.
  const std::size_t threads = thread_count();
  PoolRegistry& r = registry();
  PoolHandle* build = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.build) r.build = std::make_shared<PoolHandle>(threads);
    // A plain pointer is enough, since the registry never replaces or drops the build pool once it
    // is made.
    build = r.build.get();
  }
  FirstTaskError error;
  auto run = [&] {
    try {
      run_as(build, extended(t_key, draw_numbers(1)), job);
    } catch (...) {
      error.capture();
    }
  };
#if defined(CORVANE_TSAN)
  run();
#else
  build->arena.execute(run);
#endif
  error.rethrow();
}

void run_isolated(const std::function<void()>& job) {
#if defined(CORVANE_TSAN)
  run_in_index_build_pool(job);
#else
  std::shared_ptr<PoolHandle> owner;
  PoolHandle* pool = t_pool;
  if (pool == nullptr) {
    owner = main_pool();
    pool = owner.get();
  }
  FirstTaskError error;
  // Drawn before entering the arena, from the counter of the work that made the call.
  TaskKey key = extended(t_key, draw_numbers(1));
  pool->arena.execute([&] {
    tbb::this_task_arena::isolate([&] {
      // Tells parallel_for to start its loops directly while the job runs. The previous value is
      // kept for nested calls, and since the job's exceptions are caught below, it is put back on
      // failure too.
      PoolHandle* const outer = std::exchange(t_isolated, pool);
      try {
        run_as(pool, std::move(key), job);
      } catch (...) {
        error.capture();
      }
      t_isolated = outer;
    });
  });
  // Raised only here, once the arena is left and the thread's state is restored.
  error.rethrow();
#endif
}

}  // namespace sarvik
