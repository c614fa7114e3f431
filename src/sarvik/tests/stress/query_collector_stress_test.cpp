// A prelude query over more rows than the database's parallel threshold:
// the collector is called from the worker threads at once, loses no row,
// and the sorted result is the same at 1 and 15 threads. Runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/prelude.h"

namespace query_collector_stress_test {

namespace prelude = sarvik::prelude;

// 110 x 110 pairs, made in one rule run.
std::vector<sarvik::Value> collect(std::size_t threads) {
  sarvik::ScopedThreadCount scoped(threads);
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  std::string program = "(relation a (i64))\n(relation e (i64 i64))\n(rule ((a x) (a y)) ((e x y)))\n";
  for (int i = 0; i < 110; ++i) program += "(a " + std::to_string(i) + ")\n";
  program += "(run 1)";
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  EXPECT_TRUE(ran.ok()) << ran.error().to_string();
  const auto i64 = egraph.type_info().get_sort_by_name("i64");
  auto result = prelude::query(
      egraph, {{"y", i64}, {"x", i64}},
      {sarvik::Fact::fact(prelude::call("e", {prelude::var("x"), prelude::var("y")}))});
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.value().rows, 12100u);
  EXPECT_EQ(result.value().data.size(), 24200u);
  std::vector<sarvik::Value> data = result.value().data;
  // Each row whole: (y, x) of a pair the rule made, every pair once.
  auto& values = egraph.database().base_values();
  std::vector<bool> seen(12100, false);
  for (std::size_t k = 0; k < data.size(); k += 2) {
    const auto y = values.unwrap<std::int64_t>(data[k]);
    const auto x = values.unwrap<std::int64_t>(data[k + 1]);
    EXPECT_FALSE(seen[static_cast<std::size_t>(x * 110 + y)]);
    seen[static_cast<std::size_t>(x * 110 + y)] = true;
  }
  return data;
}

TEST(QueryCollectorStress, ManyRowsFromTheWorkers) { EXPECT_EQ(collect(15), collect(1)); }

}  // namespace query_collector_stress_test
