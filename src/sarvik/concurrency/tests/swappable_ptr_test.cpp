// SwappablePtr: a replaced object lives exactly as long as its last reader,
// whether that reader borrowed it or holds a count.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/swappable_ptr.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace swappable_ptr_test {

std::atomic<long> g_live{0};

struct Tracked {
  explicit Tracked(long v) : value(v) { g_live.fetch_add(1); }
  ~Tracked() {
    alive.store(false);
    g_live.fetch_sub(1);
  }
  void add_ref() { refs.fetch_add(1, std::memory_order_relaxed); }
  bool release_ref() { return refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  std::atomic<std::size_t> refs{1};
  std::atomic<bool> alive{true};
  long value;
};

TEST(SwappablePtr, AReplacedObjectDiesWithItsLastReader) {
  {
    SwappablePtr<Tracked> ptr(new Tracked(1));
    auto borrowed = ptr.load();
    // More references at once than a thread has loan slots: the last ones
    // are counted.
    std::vector<SwappablePtr<Tracked>::Ref> many;
    for (int i = 0; i < 12; ++i) many.push_back(ptr.load());
    Tracked* old = ptr.swap(new Tracked(2));
    SwappablePtr<Tracked>::release(old);
    EXPECT_EQ(g_live.load(), 2);
    EXPECT_EQ(borrowed->value, 1);
    borrowed.reset();
    for (auto& ref : many) EXPECT_EQ(ref->value, 1);
    EXPECT_EQ(g_live.load(), 2);
    many.clear();
    EXPECT_EQ(g_live.load(), 1);
    EXPECT_EQ(ptr.load()->value, 2);

    // A swap from a stale expectation refuses and drops its offer.
    EXPECT_FALSE(ptr.compare_and_swap(old, new Tracked(3)));
    EXPECT_EQ(g_live.load(), 1);
    EXPECT_TRUE(ptr.compare_and_swap(ptr.load().get(), new Tracked(4)));
    EXPECT_EQ(ptr.load()->value, 4);
    EXPECT_EQ(g_live.load(), 1);
  }
  EXPECT_EQ(g_live.load(), 0);
}

// Readers on 12 threads, some holding a reference across a replacement,
// swappers on 3; no reader may find its object destroyed, and every
// replaced object is destroyed in the end.
TEST(SwappablePtr, StressReadersAcrossSwaps) {
  const std::size_t rounds = corvane::testing::stress_size(20000, 2000);
  {
    SwappablePtr<Tracked> ptr(new Tracked(0));
    std::atomic<std::size_t> dead_reads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
      threads.emplace_back([&] {
        for (std::size_t i = 0; i < rounds; ++i) {
          if (i % 2 == 0) {
            SwappablePtr<Tracked>::release(ptr.swap(new Tracked(static_cast<long>(i))));
            continue;
          }
          auto seen = ptr.load();
          ptr.compare_and_swap(seen.get(), new Tracked(static_cast<long>(i)));
        }
      });
    }
    for (int r = 0; r < 12; ++r) {
      threads.emplace_back([&, r] {
        SwappablePtr<Tracked>::Ref held;
        for (std::size_t i = 0; i < rounds; ++i) {
          auto ref = ptr.load();
          if (!ref->alive.load()) dead_reads.fetch_add(1);
          if ((i + static_cast<std::size_t>(r)) % 7 == 0) held = std::move(ref);
          if (held.get() != nullptr && !held->alive.load()) dead_reads.fetch_add(1);
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(dead_reads.load(), 0u);
    EXPECT_EQ(g_live.load(), 1);
  }
  EXPECT_EQ(g_live.load(), 0);
}

}  // namespace swappable_ptr_test
}  // namespace sarvik
