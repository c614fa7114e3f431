// Containers near the size bounds through the command loop: a vector of a
// million elements extracts as one call over all of its literals, at 1 and
// 15 worker threads.
#include <gtest/gtest.h>

#include <string>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tests/program_text.h"

namespace sarvik {
namespace {

TEST(SortSizes, AMillionElementVectorExtractsAsOneVecOf) {
  constexpr int kLength = 1000000;
  std::string expected = "(vec-of";
  for (int i = 0; i < kLength; ++i) expected += " " + std::to_string(i);
  expected += ")\n";
  for (std::size_t threads : {1u, 15u}) {
    ScopedThreadCount scoped(threads);
    const std::string out = program_text::run_fresh("(sort IV (Vec i64))\n(extract (vec-range 1000000))");
    // Compared without printing seven megabytes on a failure.
    EXPECT_EQ(out.size(), expected.size()) << threads << " threads";
    EXPECT_TRUE(out == expected) << threads << " threads, starts " << out.substr(0, 80);
  }
}

}  // namespace
}  // namespace sarvik
