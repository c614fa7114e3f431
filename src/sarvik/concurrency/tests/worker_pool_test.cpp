// The worker pool: its thread-count setting, the thresholds, chunks and task
// keys that do not depend on the thread count, tasks started together under
// their own keys, exceptions that come back to the waiter, the index-build
// pool and jobs run in isolation.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace worker_pool_test {

TEST(WorkerPool, ParsesTheThreadCountSetting) {
  struct Case {
    const char* text;
    std::optional<std::size_t> count;
  };
  const Case cases[] = {
      {"1", 1}, {"15", 15}, {"256", 256},
      {"0", std::nullopt}, {"257", std::nullopt}, {"-3", std::nullopt},
      {" 4", std::nullopt}, {"4x", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_engine_threads(c.text), c.count) << (c.text ? c.text : "(unset)");
}

TEST(WorkerPool, ThresholdsFollowThePoolsThreadCount) {
  {
    ScopedThreadCount threads(15);
    EXPECT_EQ(thread_count(), 15u);
    EXPECT_TRUE(should_parallelize_large(1001));
    EXPECT_FALSE(should_parallelize_large(1000));
    EXPECT_TRUE(should_parallelize_small(2));
    EXPECT_FALSE(should_parallelize_small(1));
  }
  ScopedThreadCount threads(1);
  EXPECT_FALSE(should_parallelize_large(1001));
  EXPECT_FALSE(should_parallelize_small(2));
}

// The ranges of the chunks of n items, in the order of their keys.
std::vector<std::pair<std::size_t, std::size_t>> chunks_in_key_order(std::size_t n) {
  std::mutex mutex;
  std::vector<std::pair<TaskKey, std::pair<std::size_t, std::size_t>>> seen;
  parallel_for(n, [&](std::size_t begin, std::size_t end) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back({current_task_key(), {begin, end}});
  });
  std::sort(seen.begin(), seen.end());
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (auto& [key, range] : seen) ranges.push_back(range);
  return ranges;
}

TEST(WorkerPool, ChunksAndTheirKeyOrderDoNotDependOnTheThreadCount) {
  for (std::size_t n : {1u, 7u, 1000u, 100003u}) {
    std::vector<std::pair<std::size_t, std::size_t>> one;
    {
      ScopedThreadCount threads(1);
      one = chunks_in_key_order(n);
    }
    ScopedThreadCount threads(15);
    auto fifteen = chunks_in_key_order(n);
    EXPECT_EQ(fifteen, one) << n;
    // In key order the chunks cover [0, n) from the start.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.front().first, 0u);
    EXPECT_EQ(one.back().second, n);
    for (std::size_t i = 1; i < one.size(); ++i) EXPECT_EQ(one[i].first, one[i - 1].second);
  }
}

// Keys of three tasks that each record their key, spawn into their own
// scope and open a nested scope, as texts relative to the first task's key.
std::vector<std::string> nested_keys() {
  std::mutex mutex;
  std::vector<TaskKey> keys;
  auto record = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    keys.push_back(current_task_key());
  };
  TaskScope scope;
  for (int i = 0; i < 3; ++i) {
    scope.spawn([&] {
      record();
      scope.spawn(record);
      TaskScope inner;
      inner.spawn(record);
      inner.wait();
    });
  }
  scope.wait();
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> texts;
  for (const TaskKey& key : keys) {
    std::string text = std::to_string(key[0] - keys.front()[0]);
    for (std::size_t i = 1; i < key.size(); ++i) text += "." + std::to_string(key[i]);
    texts.push_back(text);
  }
  return texts;
}

TEST(WorkerPool, TasksExtendTheKeyOfTheWorkThatStartedThem) {
  const std::vector<std::string> expected = {"0", "0.0", "0.1", "1", "1.0", "1.1", "2", "2.0", "2.1"};
  for (std::size_t count : {1u, 15u}) {
    ScopedThreadCount threads(count);
    EXPECT_EQ(nested_keys(), expected) << count << " threads";
  }
}

TEST(WorkerPool, ATaskSpawnedUnderAnEarlierKeySortsWhereItsKeyWasDrawn) {
  // Keys drawn in the order early, spawn, late; the set-aside task starts
  // last but runs, and flushes, under the first key, and its own draws
  // extend that key, before the plain spawn's.
  for (std::size_t count : {1u, 15u}) {
    ScopedThreadCount threads(count);
    std::mutex mutex;
    std::vector<std::pair<TaskKey, std::string>> seen;
    auto record = [&](std::string what) {
      const TaskKey flushed = next_position_key();
      std::lock_guard<std::mutex> lock(mutex);
      seen.emplace_back(flushed, std::move(what));
    };
    const TaskKey early = next_position_key();
    TaskScope scope;
    scope.spawn([&] { record("spawned"); });
    record("late");
    scope.spawn_under(early, [&] {
      EXPECT_EQ(current_task_key(), early);
      record("set aside");
    });
    scope.wait();
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> order;
    for (const auto& [key, what] : seen) order.push_back(what);
    EXPECT_EQ(order, (std::vector<std::string>{"set aside", "spawned", "late"})) << count << " threads";
  }
}

// Tasks started as one loop each run once under the key drawn for them,
// their own draws extend it, so their hand-overs sort in the order the
// keys were drawn among the spawning work's others; a failing one comes
// back once every index has run.
TEST(WorkerPool, TasksStartedTogetherRunOnceEachUnderTheirOwnKeys) {
  const std::size_t n = corvane::testing::stress_size(500, 100);
  for (std::size_t count : {1u, 15u}) {
    ScopedThreadCount threads(count);
    std::vector<TaskKey> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back(next_position_key());
    const TaskKey after = next_position_key();
    std::vector<TaskKey> flushed(n);
    std::vector<std::atomic<int>> runs(n);
    std::atomic<int> wrong_key{0};
    TaskScope scope;
    scope.spawn_each_under(std::vector<TaskKey>(), [&](std::size_t) { wrong_key.fetch_add(1); });
    scope.spawn_each_under(keys, [&](std::size_t i) {
      if (current_task_key() != keys[i]) wrong_key.fetch_add(1);
      runs[i].fetch_add(1);
      flushed[i] = next_position_key();
      if (i == n / 2) throw std::runtime_error("index " + std::to_string(i));
    });
    EXPECT_THROW(scope.wait(), std::runtime_error);
    EXPECT_EQ(wrong_key.load(), 0) << count << " threads";
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(runs[i].load(), 1) << "index " << i << ", " << count << " threads";
      if (i == 0) continue;
      ASSERT_LT(flushed[i - 1], flushed[i]) << "index " << i << ", " << count << " threads";
    }
    EXPECT_LT(flushed[n - 1], after);
  }
}

TEST(WorkerPool, TaskExceptionsComeBackAfterEveryTaskEnded) {
  ScopedThreadCount threads(15);
  const int tasks = 64;
  std::atomic<int> ended{0};
  TaskScope scope;
  for (int i = 0; i < tasks; ++i) {
    scope.spawn([&ended, i] {
      struct Count {
        std::atomic<int>& n;
        ~Count() { n.fetch_add(1); }
      } count{ended};
      if (i % 3 == 0) throw std::runtime_error("task " + std::to_string(i));
    });
  }
  try {
    scope.wait();
    ADD_FAILURE() << "no exception came back";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("task ", 0), 0u);
    EXPECT_EQ(ended.load(), tasks);
  }
  // The pool runs the next scope normally.
  std::atomic<int> ran{0};
  TaskScope next;
  for (int i = 0; i < tasks; ++i) next.spawn([&ran] { ran.fetch_add(1); });
  next.wait();
  EXPECT_EQ(ran.load(), tasks);

  EXPECT_THROW(parallel_for(10000, [](std::size_t begin, std::size_t) {
                 if (begin == 0) throw std::logic_error("first chunk");
               }),
               std::logic_error);
}

TEST(WorkerPool, IndexBuildsRunInTheirOwnPool) {
  ScopedThreadCount threads(15);
  std::size_t inside = 0;
  std::atomic<std::size_t> sum{0};
  run_in_index_build_pool([&] {
    inside = thread_count();
    parallel_for(10000, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) sum.fetch_add(i, std::memory_order_relaxed);
    });
  });
  EXPECT_EQ(inside, 15u);
  EXPECT_EQ(sum.load(), 10000u * 9999u / 2);
  EXPECT_THROW(run_in_index_build_pool([] { throw std::runtime_error("build failed"); }), std::runtime_error);
}

// Tasks that each build something as a parallel loop run in isolation, as
// an index is built under its cache's lock: a thread waiting on its own
// build's loop never starts another task (which could take that lock
// again, on the thread that holds it), every
// chunk still runs once, the build's work runs under its caller's key
// extended by one number, and a build's exception comes back to its task.
TEST(WorkerPool, AnIsolatedJobsWaitRunsOnlyItsOwnChunks) {
  for (std::size_t count : {1u, 15u}) {
    ScopedThreadCount threads(count);
    const std::size_t tasks = corvane::testing::stress_size(200, 40);
    static thread_local int building = 0;
    std::atomic<int> started_inside_a_build{0};
    std::atomic<int> wrong_keys{0};
    std::atomic<int> failures_seen{0};
    std::vector<std::atomic<int>> visits(tasks * 64);
    TaskScope scope;
    for (std::size_t t = 0; t < tasks; ++t) {
      scope.spawn([&, t] {
        if (building != 0) started_inside_a_build.fetch_add(1);
        const TaskKey outer = current_task_key();
        try {
          run_isolated([&] {
            ++building;
            const TaskKey inner = current_task_key();
            if (inner.size() != outer.size() + 1 || !std::equal(outer.begin(), outer.end(), inner.begin())) {
              wrong_keys.fetch_add(1);
            }
            // Chunks long enough that a waiting thread goes looking for work.
            parallel_for(64, [&](std::size_t begin, std::size_t end) {
              for (std::size_t i = begin; i < end; ++i) {
                std::uint64_t x = t * 64 + i;
                for (int k = 0; k < 20000; ++k) x = x * 6364136223846793005u + 1442695040888963407u;
                volatile std::uint64_t kept = x;
                static_cast<void>(kept);
                visits[t * 64 + i].fetch_add(1);
              }
            });
            --building;
            if (t % 50 == 7) throw std::runtime_error("build failed");
          });
        } catch (const std::runtime_error&) {
          failures_seen.fetch_add(1);
        }
      });
    }
    scope.wait();
    EXPECT_EQ(started_inside_a_build.load(), 0) << count << " threads";
    EXPECT_EQ(wrong_keys.load(), 0) << count << " threads";
    std::size_t expected_failures = 0;
    for (std::size_t t = 0; t < tasks; ++t) expected_failures += t % 50 == 7 ? 1 : 0;
    EXPECT_EQ(failures_seen.load(), static_cast<int>(expected_failures)) << count << " threads";
    for (const auto& v : visits) ASSERT_EQ(v.load(), 1) << count << " threads";
  }
}

// Many small tasks with nested loops, at 15 threads: every item is visited
// once.
TEST(WorkerPool, StressNestedTasksAndLoops) {
  ScopedThreadCount threads(15);
  const std::size_t tasks = corvane::testing::stress_size(200, 40);
  std::vector<std::atomic<int>> visits(tasks * 100);
  TaskScope scope;
  for (std::size_t t = 0; t < tasks; ++t) {
    scope.spawn([&visits, t] {
      parallel_for(100, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) visits[t * 100 + i].fetch_add(1);
      });
    });
  }
  scope.wait();
  for (const auto& v : visits) ASSERT_EQ(v.load(), 1);
}

}  // namespace worker_pool_test
}  // namespace sarvik
