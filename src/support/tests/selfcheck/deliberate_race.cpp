// The ThreadSanitizer pass's self-check: two threads write one counter
// without synchronisation. Built only for `make tsan TSAN_SELFCHECK=1`,
// where the pass must fail with a data-race report naming this file.
#include <thread>

#include <gtest/gtest.h>

namespace corvane {
namespace deliberate_race {

int counter = 0;

[[gnu::noinline]] void bump() {
  for (int i = 0; i < 1000; ++i) counter = counter + 1;
}

TEST(ThreadSanitizerSelfCheck, UnsynchronisedWritesAreReported) {
  std::thread a(bump);
  std::thread b(bump);
  a.join();
  b.join();
  EXPECT_GT(counter, 0);
}

}  // namespace deliberate_race
}  // namespace corvane
