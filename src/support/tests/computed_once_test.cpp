// Once-computed values: one run of the computation whatever the number of
// callers and threads, waiters that see its value, a throwing computation
// that leaves no half state, and a computation that reaches its own value
// stopped instead of deadlocked. These run under ThreadSanitizer too.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/computed_once.h"
#include "support/internal_error.h"
#include "support/tests/stress_size.h"

namespace corvane {
namespace computed_once_test {

using Text = ComputedOnce<std::string, int>;

TEST(ComputedOnce, RunsOnceAndKeepsTheValue) {
  int runs = 0;
  Text cell([&runs](int n) {
    ++runs;
    return std::string(static_cast<std::size_t>(n), 'x');
  });
  EXPECT_FALSE(cell.evaluated());
  EXPECT_EQ(cell.force(3), "xxx");
  // The argument of a later force is not used: the value is kept.
  EXPECT_EQ(cell.force(5), "xxx");
  EXPECT_TRUE(cell.evaluated());
  EXPECT_EQ(runs, 1);
}

TEST(ComputedOnce, AThrowingComputationLeavesNoHalfState) {
  int runs = 0;
  Text cell([&runs](int) -> std::string {
    ++runs;
    throw InternalError("broken definition");
  });
  EXPECT_THROW(cell.force(0), InternalError);
  EXPECT_FALSE(cell.evaluated());
  // The computation was taken out before it ran: it never runs twice.
  try {
    cell.force(0);
    ADD_FAILURE() << "a second force succeeded";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "a once-computed value has no computation left to run");
  }
  EXPECT_EQ(runs, 1);
}

TEST(ComputedOnce, ForcingItselfIsAnInternalErrorNotADeadlock) {
  std::shared_ptr<Text> cell;
  cell = std::make_shared<Text>([&cell](int n) { return cell->force(n); });
  try {
    cell->force(1);
    ADD_FAILURE() << "a self-referring value was computed";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "a once-computed value was forced from within its own computation");
  }
}

// Many threads race for a batch of fresh cells, round after round: each
// cell's computation runs once, and every thread reads the value it made.
TEST(ComputedOnce, ConcurrentCallersShareTheOneRun) {
  constexpr int kThreads = 8;
  constexpr int kCells = 16;
  const std::size_t rounds = testing::stress_size(200, 20);
  for (std::size_t round = 0; round < rounds; ++round) {
    std::vector<std::unique_ptr<Text>> cells;
    std::vector<std::atomic<int>> runs(kCells);
    for (int c = 0; c < kCells; ++c) {
      cells.push_back(std::make_unique<Text>([&runs, c](int n) {
        runs[c].fetch_add(1);
        return std::to_string(c * 1000 + n);
      }));
    }
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Each thread walks the cells from another start, so that first
        // forces happen on every thread.
        for (int k = 0; k < kCells; ++k) {
          const int c = (k + t) % kCells;
          seen[t].push_back(cells[c]->force(t));
        }
      });
    }
    for (auto& t : threads) t.join();
    for (int c = 0; c < kCells; ++c) ASSERT_EQ(runs[c].load(), 1) << "cell " << c << ", round " << round;
    for (int t = 0; t < kThreads; ++t) {
      for (int k = 0; k < kCells; ++k) {
        const int c = (k + t) % kCells;
        ASSERT_EQ(seen[t][k], cells[c]->force(0));
      }
    }
  }
}

// A slow computation: callers that arrive while it runs wait for it.
TEST(ComputedOnce, CallersArrivingDuringTheRunWaitForIt) {
  std::atomic<int> runs = 0;
  std::atomic<bool> started = false;
  Text cell([&](int) {
    ++runs;
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string("done");
  });
  std::thread first([&] { EXPECT_EQ(cell.force(0), "done"); });
  while (!started) std::this_thread::yield();
  std::vector<std::thread> waiters;
  for (int t = 0; t < 4; ++t) waiters.emplace_back([&] { EXPECT_EQ(cell.force(0), "done"); });
  first.join();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(runs, 1);
}

}  // namespace computed_once_test
}  // namespace corvane
