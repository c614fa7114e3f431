// ConcurrentVec: slots growing in powers of two, views that see what was
// published before them, and pushes racing with readers.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/concurrent_vec.h"
#include "support/internal_error.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace concurrent_vec_test {

TEST(ConcurrentVec, SlotsGrowInPowersOfTwo) {
  ConcurrentVec<int> vec;
  std::vector<std::size_t> slots;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(vec.push(i * 10), static_cast<std::size_t>(i));
    slots.push_back(vec.slot_count());
  }
  // The fourth push (index 3) needs no growth; the fifth grows to 8.
  EXPECT_EQ(slots, (std::vector<std::size_t>{1, 2, 4, 4, 8}));
  EXPECT_EQ(vec.read()[4], 40);
}

TEST(ConcurrentVec, EnsureIndexPublishesZeros) {
  ConcurrentVec<AtomicFlag> flags(128);
  flags.ensure_index(10);
  EXPECT_EQ(flags.size(), 11u);
  auto view = flags.read();
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(view[i].value.load(), 0) << i;
}

TEST(ConcurrentVec, AViewSeesOnlyWhatWasPublishedBeforeIt) {
  ConcurrentVec<int> vec;
  vec.push(1);
  {
    auto before = vec.read();
    EXPECT_EQ(before.size(), 1u);
  }
  vec.push(2);
  auto before_third = vec.read();
  EXPECT_EQ(before_third.size(), 2u);
  try {
    (void)before_third[2];
    ADD_FAILURE() << "read past the published length";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "index out of bounds: the len is 2 but the index is 2");
  }
}

// Pushers and readers at once: every index is handed out once, and every
// published element reads back as pushed.
TEST(ConcurrentVec, StressPushesAndReads) {
  const std::size_t per_thread = corvane::testing::stress_size(20000, 2000);
  constexpr int kPushers = 4;
  ConcurrentVec<std::uint64_t> vec;
  std::vector<std::vector<std::size_t>> indexes(kPushers);
  std::atomic<bool> done{false};
  std::atomic<std::size_t> bad_reads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kPushers; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < per_thread; ++k) indexes[t].push_back(vec.push((std::uint64_t{1} + t) << 32 | k));
    });
  }
  std::thread reader([&] {
    while (!done.load()) {
      auto view = vec.read();
      for (std::size_t i = 0; i < view.size(); ++i) {
        if ((view[i] >> 32) == 0) bad_reads.fetch_add(1);
      }
    }
  });
  for (auto& t : threads) t.join();
  done.store(true);
  reader.join();
  EXPECT_EQ(bad_reads.load(), 0u);
  ASSERT_EQ(vec.size(), per_thread * kPushers);
  auto view = vec.read();
  std::vector<bool> seen(vec.size());
  for (int t = 0; t < kPushers; ++t) {
    for (std::size_t k = 0; k < per_thread; ++k) {
      std::size_t i = indexes[t][k];
      EXPECT_FALSE(seen[i]);
      seen[i] = true;
      EXPECT_EQ(view[i], (std::uint64_t{1} + t) << 32 | k);
    }
  }
}

}  // namespace concurrent_vec_test
}  // namespace sarvik
