// The match collector under concurrent appends from many threads: every
// tuple arrives whole and none is lost. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/driver/scheduler.h"

namespace match_collector_stress_test {

using sarvik::Value;

TEST(MatchCollectorStress, WholeTuplesFromManyThreads) {
  constexpr std::uint32_t kThreads = 8;
  constexpr std::uint32_t kTuples = 3000;
  auto buffer = std::make_shared<sarvik::MatchBuffer>();
  sarvik::MatchCollector collector(buffer);
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&collector, t] {
      sarvik::ExecutionState state;
      for (std::uint32_t i = 0; i < kTuples; ++i) {
        const Value tuple[] = {Value(t), Value(i), Value(t ^ i)};
        ASSERT_EQ(collector.invoke(state, tuple), Value(0));
      }
    });
  }
  for (auto& t : threads) t.join();

  ASSERT_EQ(buffer->values.size(), 3u * kThreads * kTuples);
  std::vector<std::tuple<std::uint32_t, std::uint32_t>> seen;
  for (std::size_t k = 0; k < buffer->values.size(); k += 3) {
    const auto t = buffer->values[k].raw();
    const auto i = buffer->values[k + 1].raw();
    ASSERT_EQ(buffer->values[k + 2].raw(), t ^ i);
    seen.emplace_back(t, i);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

  // The copy a saved state takes holds the same tuples in its own buffer.
  auto copy = collector.clone();
  EXPECT_EQ(dynamic_cast<sarvik::MatchCollector&>(*copy).buffer()->values, buffer->values);
}

}  // namespace match_collector_stress_test
