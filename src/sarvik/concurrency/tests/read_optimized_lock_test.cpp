// ReadOptimizedLock: readers together, a writer only after the readers it
// found have gone, and readers and writers racing on one value.
#include <atomic>
#include <chrono>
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

}  // namespace read_optimized_lock_test
}  // namespace sarvik
