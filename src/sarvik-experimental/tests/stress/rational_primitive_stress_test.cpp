// The Rational primitives' backend copies called at once from the engine's
// worker threads: every call sees its own arguments, equal results share
// one interned value, and the contents are those of a run on one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sarvik-experimental/rational_sort.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/call_resolution.h"

namespace sarvik::experimental {
namespace rational_primitive_stress_test {

// i/(i+1) + 1/(i mod 7 + 2), for each i, as "n/d" or "none".
std::vector<std::string> sums(std::size_t threads, std::size_t n) {
  ScopedThreadCount count(threads);
  EGraph egraph = EGraph::make_default();
  EXPECT_TRUE(egraph.add_arcsort(make_rational_sort(), Span()).ok());
  const auto& sorts = egraph.type_info().sorts();
  const SortPtr R = sorts.at("Rational");
  const ExternalFunctionId plus = resolve_call("+", {R, R, R}, egraph.type_info()).as_primitive().prim_with_id.id;
  Database& db = egraph.database();
  std::vector<std::optional<Value>> out(n);
  parallel_for(n, [&](std::size_t begin, std::size_t end) {
    ExecutionState state(db);
    for (std::size_t i = begin; i < end; ++i) {
      const auto k = static_cast<std::int64_t>(i);
      const Value args[] = {db.base_values().get(*MachineRational::normalise(k, k + 1)),
                            db.base_values().get(*MachineRational::normalise(1, k % 7 + 2))};
      out[i] = state.call_external_func(plus, args);
    }
  });
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < n; ++i) {
    if (!out[i]) {
      shown.push_back("none");
      continue;
    }
    const auto x = db.base_values().unwrap<MachineRational>(*out[i]);
    // The value interned by a worker is the one a fresh lookup finds.
    EXPECT_EQ(db.base_values().get(x), *out[i]);
    shown.push_back(std::to_string(x.numer()) + "/" + std::to_string(x.denom()));
  }
  return shown;
}

TEST(RationalPrimitiveStress, ConcurrentCallsAgreeWithOneThread) {
  constexpr std::size_t n = 20000;
  const auto one = sums(1, n);
  EXPECT_EQ(one[1], "5/6");  // 1/2 + 1/3
  EXPECT_EQ(sums(15, n), one);
}

}  // namespace rational_primitive_stress_test
}  // namespace sarvik::experimental
