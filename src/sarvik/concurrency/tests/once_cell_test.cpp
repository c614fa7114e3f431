// OnceCell, PoisonMutex and FifoQueue: one computation for many callers and
// a reset for the next phase; a lock refused after a failed holder; push
// order kept per producer, and across threads whose pushes follow one
// another, by pops and by takes of the whole queue.
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/fifo_queue.h"
#include "sarvik/concurrency/once_cell.h"
#include "sarvik/concurrency/poison_mutex.h"
#include "support/internal_error.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace once_cell_test {

TEST(OnceCell, ComputesOnceForManyCallersAndAgainAfterReset) {
  OnceCell<int> cell;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (cell.get_or_init([&] { return 40 + ++runs; }) != 41) wrong.fetch_add(1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(wrong.load(), 0);
  cell.reset();
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_THROW(cell.get_or_init([]() -> int { throw std::runtime_error("no index"); }), std::runtime_error);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(cell.get_or_init([] { return 7; }), 7);
  OnceCell<int> copy = cell;
  EXPECT_EQ(*copy.get(), 7);
}

TEST(PoisonMutex, RefusesTheDataAfterAHolderFailed) {
  PoisonMutex<int> mutex(1);
  *mutex.lock() = 2;
  try {
    auto guard = mutex.lock();
    *guard = 3;
    throw std::runtime_error("failed half way");
  } catch (const std::runtime_error&) {
  }
  try {
    mutex.lock();
    ADD_FAILURE() << "a poisoned lock was taken";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "a lock was poisoned by a thread that failed while holding it");
  }
}

TEST(FifoQueue, KeepsEachProducersOrder) {
  const int per_producer = static_cast<int>(corvane::testing::stress_size(20000, 2000));
  FifoQueue<std::pair<int, int>> queue;
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < per_producer; ++i) queue.push({p, i});
    });
  }
  for (auto& t : producers) t.join();
  std::vector<int> next(4, 0);
  while (auto item = queue.try_pop()) {
    ASSERT_EQ(item->second, next[item->first]);
    ++next[item->first];
  }
  EXPECT_EQ(next, std::vector<int>(4, per_producer));
  EXPECT_TRUE(queue.empty());
}

// Takes of the whole queue while producers push, after a few single pops
// each time: every element comes out once, each producer's in its order,
// and the queue stays usable after each take.
TEST(FifoQueue, TakeAllKeepsEachProducersOrderBesidePushes) {
  const int per_producer = static_cast<int>(corvane::testing::stress_size(20000, 2000));
  FifoQueue<std::pair<int, int>> queue;
  EXPECT_TRUE(queue.take_all().empty());  // before the first push
  std::atomic<int> running{4};
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < per_producer; ++i) queue.push({p, i});
      --running;
    });
  }
  std::vector<int> next(4, 0);
  auto check = [&](const std::pair<int, int>& item) {
    ASSERT_EQ(item.second, next[item.first]);
    ++next[item.first];
  };
  bool last = false;
  while (!last) {
    last = running.load() == 0;
    for (int i = 0; i < 3; ++i) {
      if (auto item = queue.try_pop()) check(*item);
    }
    for (const auto& item : queue.take_all()) check(item);
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(next, std::vector<int>(4, per_producer));
  EXPECT_TRUE(queue.empty());
  queue.push({0, 1});
  EXPECT_EQ(queue.take_all(), (std::vector<std::pair<int, int>>{{0, 1}}));
}

// Pushes that follow one another across threads (each thread starts once
// the one before has pushed, and more threads take part than the queue has
// lanes, so some share one) come out in that order, by takes and by pops,
// also with a take between them: merges sort staged writes by key and
// rely on push order among equal keys.
TEST(FifoQueue, KeepsTheOrderOfPushesThatFollowAcrossThreads) {
  constexpr int kThreads = 40;
  for (const bool by_pops : {false, true}) {
    FifoQueue<int> queue;
    std::vector<int> out;
    auto drain = [&] {
      if (!by_pops) {
        for (int v : queue.take_all()) out.push_back(v);
        return;
      }
      while (auto v = queue.try_pop()) out.push_back(*v);
    };
    int pushed = 0;
    for (int t = 0; t < kThreads; ++t) {
      // The pushes of round t come after every earlier round's, on a thread
      // of their own; the calling thread pushes in between too.
      std::thread([&] {
        for (int i = 0; i < 3; ++i) queue.push(pushed++);
      }).join();
      queue.push(pushed++);
      if (t == kThreads / 2) drain();
    }
    drain();
    std::vector<int> expected(static_cast<std::size_t>(pushed));
    for (int i = 0; i < pushed; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(out, expected) << (by_pops ? "by pops" : "by takes");
    EXPECT_TRUE(queue.empty());
  }
}

}  // namespace once_cell_test
}  // namespace sarvik
