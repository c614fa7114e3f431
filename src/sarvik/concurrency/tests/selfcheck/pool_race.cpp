// The ThreadSanitizer pass's self-check on the worker pool's thread
// backend: two pool tasks write one counter without synchronisation, and
// the pass must fail with a data-race report naming this file. Built only
// for `make tsan TSAN_SELFCHECK=1`.
#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"

namespace sarvik {
namespace pool_race {

int counter = 0;

[[gnu::noinline]] void bump() {
  for (int i = 0; i < 100000; ++i) counter = counter + 1;
}

TEST(ThreadSanitizerSelfCheck, RacingPoolTasksAreReported) {
  ScopedThreadCount threads(4);
  TaskScope scope;
  scope.spawn(bump);
  scope.spawn(bump);
  scope.wait();
  EXPECT_GT(counter, 0);
}

}  // namespace pool_race
}  // namespace sarvik
