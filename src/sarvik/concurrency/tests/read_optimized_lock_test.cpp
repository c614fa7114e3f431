// ReadOptimizedLock: readers together, a writer only after the readers it
// found have gone, readers only after a writer has gone, and readers and
// writers racing on one value.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/read_optimized_lock.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace read_optimized_lock_test {

TEST(ReadOptimizedLock, AWriterWaitsForTheLastOfThreeReaders) {
  ReadOptimizedLock<int> lock(1);
  std::vector<std::optional<ReadOptimizedLock<int>::ReadGuard>> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(lock.read());
  std::atomic<bool> acquired{false};
  std::thread writer([&] {
    auto guard = lock.lock();
    *guard = 2;
    acquired.store(true);
  });
  readers[0].reset();
  readers[1].reset();
  // Not a timing check of the lock: the writer must still be out after any
  // wait while the third reader holds on.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acquired.load());
  EXPECT_EQ(**readers[2], 1);
  readers[2].reset();
  writer.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(*lock.read(), 2);
}

TEST(ReadOptimizedLock, AWriteLockWithNoReadersDoesNotBlock) {
  ReadOptimizedLock<int> lock(0);
  { *lock.lock() = 5; }
  { *lock.lock() += 1; }
  EXPECT_EQ(*lock.read(), 6);
}

TEST(ReadOptimizedLock, AReaderThatFindsAWriterSeesItsChange) {
  ReadOptimizedLock<int> lock(1);
  std::optional<ReadOptimizedLock<int>::WriteGuard> writer(lock.lock());
  std::atomic<bool> entered{false};
  int seen = 0;
  std::thread reader([&] {
    auto guard = lock.read();
    entered.store(true);
    seen = *guard;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  **writer = 7;
  writer.reset();
  reader.join();
  EXPECT_EQ(seen, 7);
}

// Two writers start from one unlocked state: one wins the swap, the other
// waits for it and then locks, so no increment is lost.
TEST(ReadOptimizedLock, WritersRacingFromOneStateBothLock) {
  ReadOptimizedLock<int> lock(0);
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> ready{0};
    auto write = [&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      auto guard = lock.lock();
      ++*guard;
    };
    std::thread a(write);
    std::thread b(write);
    a.join();
    b.join();
  }
  EXPECT_EQ(*lock.read(), 400);
}

// Writers keep two fields equal; a reader must never see them differ.
TEST(ReadOptimizedLock, StressReadersAndWriters) {
  struct Pair {
    long a = 0;
    long b = 0;
  };
  const std::size_t rounds = corvane::testing::stress_size(20000, 2000);
  ReadOptimizedLock<Pair> lock;
  std::atomic<std::size_t> torn{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&] {
      for (std::size_t i = 0; i < rounds; ++i) {
        auto guard = lock.lock();
        ++guard->a;
        ++guard->b;
      }
    });
  }
  for (int r = 0; r < 4; ++r) {
    threads.emplace_back([&] {
      for (std::size_t i = 0; i < rounds; ++i) {
        auto guard = lock.read();
        if (guard->a != guard->b) torn.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_EQ(lock.read()->a, static_cast<long>(2 * rounds));
}

// Fifteen threads over twelve locks: readers that hold a guard of every
// lock at once, more than a thread has loan slots (so some are counted
// ones), and writers that reallocate a guarded vector, which a reader still
// inside it would notice (torn values, or a use after free under the
// sanitizers). Readers take the locks in one order and writers one lock at
// a time, so no reader waits for a writer that waits for it.
TEST(ReadOptimizedLock, StressNestedReadersAndGrowingWriters) {
  const std::size_t rounds = corvane::testing::stress_size(4000, 400);
  constexpr std::size_t kLocks = 12;
  std::vector<std::unique_ptr<ReadOptimizedLock<std::vector<long>>>> locks;
  for (std::size_t i = 0; i < kLocks; ++i) {
    locks.push_back(std::make_unique<ReadOptimizedLock<std::vector<long>>>(std::vector<long>(4, 0)));
  }
  std::atomic<std::size_t> torn{0};
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < 3; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t i = 0; i < rounds; ++i) {
        auto guard = locks[(w + i) % kLocks]->lock();
        std::vector<long> grown(guard->size() % 64 + 4, guard->front() + 1);
        *guard = std::move(grown);
      }
    });
  }
  for (std::size_t r = 0; r < 12; ++r) {
    threads.emplace_back([&, r] {
      const std::size_t depth = 1 + r;
      for (std::size_t i = 0; i < rounds; ++i) {
        std::vector<ReadOptimizedLock<std::vector<long>>::ReadGuard> guards;
        guards.reserve(depth);
        for (std::size_t d = 0; d < depth; ++d) guards.push_back(locks[d]->read());
        for (const auto& guard : guards) {
          for (long x : *guard) {
            if (x != guard->front()) torn.fetch_add(1);
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0u);
  long writes = 0;
  for (const auto& lock : locks) writes += lock->read()->front();
  EXPECT_EQ(writes, static_cast<long>(3 * rounds));
}

}  // namespace read_optimized_lock_test
}  // namespace sarvik
