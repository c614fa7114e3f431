// The engine's worker pool: one process-wide pool of engine_thread_count()
// threads, created on first use, on which every parallel step of the engine
// runs. Work never touches Python.
//
// Determinism: parallel_for cuts [0, n) into chunks fixed by n alone, and
// every chunk and every task runs under a task key: the key of the work
// that started it, extended by a number that work draws from its own
// counter in program order (chunk i of a loop takes the i-th number of the
// loop's block). Keys are unique, and their order is the program's order
// whatever thread runs what, so buffers flushed from tasks can be merged in
// key order, the same at 1 and at 15 threads. Work outside any task has the
// empty key and a counter of its thread.
//
// Exceptions thrown by tasks or chunks come back to the thread that waits;
// the first one is re-raised after every task has ended, and the pool stays
// usable.
#pragma once

#include <absl/container/inlined_vector.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sarvik {

using TaskKey = absl::InlinedVector<std::uint64_t, 4>;

// The key of the task or chunk the calling thread runs; empty outside them.
const TaskKey& current_task_key();

// The key of a hand-over made now (a buffer's flush): the current work's key
// extended by that work's next number, so that hand-overs made on one
// thread, inside or outside tasks, keep their program order among the
// chunks of the loops around them.
TaskKey next_position_key();

// CORVANE_ENGINE_THREADS as a thread count: an integer from 1 to 256,
// nothing for any other text.
std::optional<std::size_t> parse_engine_threads(const char* text);

// The count set by a live ScopedThreadCount, else CORVANE_ENGINE_THREADS
// (read once), else the number of cores.
std::size_t engine_thread_count();

// The thread count of the pool the calling thread runs in (the index-build
// pool inside an index build), else of the main pool.
std::size_t thread_count();

// Whether the calling thread is one the pools started (a worker), rather
// than a thread that calls into them and takes part in its own loops.
bool on_pool_worker();

// Whether the calling thread's pool runs every loop chunk and task on the
// thread that waits for it, so that nothing the engine starts runs beside
// that thread: a pool of one thread, whose one slot is the caller's. The
// thread-sanitizer build's pool of one thread runs its tasks on a thread
// of its own beside the caller, and says no.
bool pool_runs_on_caller_alone();

// Sets the engine's thread count for its lifetime, rebuilding the pool;
// only between engine runs (tests and benchmarks).
class ScopedThreadCount {
 public:
  explicit ScopedThreadCount(std::size_t threads);
  ScopedThreadCount(const ScopedThreadCount&) = delete;
  ScopedThreadCount& operator=(const ScopedThreadCount&) = delete;
  ~ScopedThreadCount();

 private:
  std::optional<std::size_t> previous_;
};

// Bulk loops over tables go to the pool only with two or more threads and
// at least 2 (small) or 1001 (large) items.
bool should_parallelize_small(std::size_t count);
bool should_parallelize_large(std::size_t count);

// The chunk length parallel_for uses for n items: at least `grain`, and at
// most 256 chunks.
std::size_t parallel_chunk_size(std::size_t n, std::size_t grain = 1);

// Runs body(begin, end) for every chunk of [0, n), in parallel when the
// pool has threads to spare; chunk i runs under the caller's key extended
// by the i-th number of a block the caller draws. Returns when every chunk
// has ended.
void parallel_for(std::size_t n, const std::function<void(std::size_t, std::size_t)>& body, std::size_t grain = 1);

struct PoolHandle;

class TaskScope {
 public:
  TaskScope();
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  // Waits for tasks still running; their exceptions are dropped here, since
  // a destructor must not throw (call wait to see them).
  ~TaskScope();

  // Starts `task` under the spawning work's key extended by that work's
  // next number. A task may spawn into its own scope.
  void spawn(std::function<void()> task);
  // Starts `task` under `key`, drawn earlier with next_position_key(): work
  // whose inputs are known only later still runs, and flushes its buffers,
  // at the place in key order where it was set aside.
  void spawn_under(TaskKey key, std::function<void()> task);
  // Starts task(i) under keys[i] for every i, as spawn_under would one by
  // one, but handed to the pool as one task that a parallel loop spreads
  // over the workers: tasks spawned one by one from one thread sit in that
  // thread's queue, from which every idle worker steals them one at a time.
  void spawn_each_under(std::vector<TaskKey> keys, std::function<void(std::size_t)> task);

  // Returns when every task has ended, then re-raises the first exception a
  // task threw.
  void wait();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A task of a callable that can only be moved (one that owns what it frees
// or hands on): a scope holds its tasks as std::function, which copies, so
// the callable waits in a shared holder, and the task's one run calls it
// and then drops it, with all it owns, on the thread that ran it.
template <class F>
std::function<void()> owning_task(F&& f) {
  auto held = std::make_shared<std::optional<std::decay_t<F>>>(std::forward<F>(f));
  return [held] {
    (**held)();
    held->reset();
  };
}

// Runs `job` on the index-build pool: a second pool, created on the first
// call with the then thread_count() and kept for the process. The caller
// works inside it rather than blocking idle, so nested parallel loops of
// the job use the build pool's threads.
void run_in_index_build_pool(const std::function<void()>& job);

// Runs `job` in the calling thread's pool (the main pool outside any) under
// a key drawn as run_in_index_build_pool draws it, in isolation: while the
// caller waits on the job's nested loops it runs only their chunks, never
// other work of the pool, so that a job run under a lock (an index built
// once for the tasks that share it) cannot meet that lock again on its own
// thread. The pool's idle workers take the chunks at once, where the
// index-build pool had to draw them over from the main pool and back. Only
// the job's parallel_for loops are isolated (a task it spawns is not). The
// ThreadSanitizer build's pool cannot isolate a wait, so there the job
// runs on the index-build pool.
void run_isolated(const std::function<void()>& job);

}  // namespace sarvik
