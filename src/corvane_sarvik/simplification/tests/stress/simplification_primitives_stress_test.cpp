// The float primitives on the worker threads: rules calling "sqrt", "ln"
// and "float-<" over 10^5 rows leave the same rows at 1 and at 15 threads,
// with one Value per distinct result, and a call with the wrong number of
// arguments made on a worker comes back to the caller. Runs under the
// thread sanitizer (make tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane_sarvik/simplification/simplification_primitives.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/numeric-id/ordered_double.h"
#include "sarvik/tests/program_text.h"
#include "support/internal_error.h"

namespace corvane::sarvik_simplification {
namespace simplification_primitives_stress_test {

using sarvik::OrderedDouble;
using sarvik::Value;

constexpr std::int64_t kRows = 100000;

// N holds 1 .. kRows - 1. The square roots of k % 1000 - 500 and the
// logarithms of k % 997, called in the queries, leave out the keys outside
// their domains; "below" keeps the keys whose root is under 10.
const char* const kProgram =
    "(relation N (i64)) (ruleset seed)"
    "(rule ((N k) (< k 50000)) ((N (* 2 k)) (N (+ (* 2 k) 1))) :ruleset seed)"
    "(N 1) (run-schedule (saturate (run seed)))"
    "(function root (i64) f64 :no-merge) (function logarithm (i64) f64 :no-merge)"
    "(relation below (i64)) (ruleset apply) (ruleset guard)"
    "(rule ((N k) (= r (sqrt (to-f64 (- (% k 1000) 500))))) ((set (root k) r)) :ruleset apply)"
    "(rule ((N k) (= l (ln (to-f64 (% k 997))))) ((set (logarithm k) l)) :ruleset apply)"
    "(rule ((= r (root k)) (float-< r 10.0)) ((below k)) :ruleset guard)"
    "(run-schedule (run apply) (run guard))"
    "(print-size) (print-function root 100000) (print-function logarithm 100000) (print-function below 100000)";

struct ProgramRun {
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  std::string output;

  explicit ProgramRun(std::size_t threads) {
    sarvik::ScopedThreadCount count(threads);
    if (!register_simplification_primitives(egraph).ok()) throw InternalError("registration failed");
    output = sarvik::program_text::run(egraph, kProgram);
  }

  // Every stored result of the function, by its number: exactly one
  // Value, the one interning the number gives now.
  void expect_one_value_per_result(const char* function, double (*expected)(std::int64_t)) {
    sarvik::BaseValues& bv = egraph.database().base_values();
    std::map<double, Value> seen;
    std::size_t rows = 0;
    for (std::int64_t k = 1; k < kRows; ++k) {
      const Value key[] = {bv.get(k)};
      std::optional<Value> v = egraph.lookup_function(function, key);
      const double x = expected(k);
      if (!v) {
        EXPECT_TRUE(std::isnan(x)) << function << " " << k;
        continue;
      }
      ++rows;
      ASSERT_EQ(bv.unwrap<OrderedDouble>(*v), OrderedDouble(x)) << function << " " << k;
      auto [at, fresh] = seen.emplace(x, *v);
      if (!fresh) {
        EXPECT_EQ(at->second, *v) << function << " " << k;
      }
      EXPECT_EQ(bv.get(OrderedDouble(x)), *v) << function << " " << k;
    }
    EXPECT_GT(rows, 0u);
  }
};

// NaN marks a key the function leaves out.
double root(std::int64_t k) {
  const double x = static_cast<double>(k % 1000 - 500);
  return x > 0.0 ? std::sqrt(x) : NAN;
}
double logarithm(std::int64_t k) {
  const double x = static_cast<double>(k % 997);
  return x > 0.0 ? std::log(x) : NAN;
}

TEST(SimplificationPrimitivesStress, RulesGiveTheSameRowsAtEveryThreadCount) {
  ProgramRun one(1);
  ASSERT_EQ(one.output.rfind("error: ", 0), std::string::npos) << one.output;
  ProgramRun many(15);
  EXPECT_EQ(many.output, one.output);
  many.expect_one_value_per_result("root", &root);
  many.expect_one_value_per_result("logarithm", &logarithm);
}

TEST(SimplificationPrimitivesStress, WrongArgumentCountOnAWorkerReachesTheCaller) {
  sarvik::ScopedThreadCount count(15);
  sarvik::EGraph egraph = sarvik::experimental::new_experimental();
  ASSERT_TRUE(register_simplification_primitives(egraph).ok());
  const sarvik::PrimitiveEntry& sqrt = egraph.type_info().get_prims("sqrt")->back();
  const Value two = egraph.database().base_values().get(OrderedDouble(2.0));
  try {
    sarvik::parallel_for(64, [&](std::size_t begin, std::size_t end) {
      sarvik::ExecutionState state(egraph.database());
      for (std::size_t i = begin; i < end; ++i) {
        const std::vector<Value> args(i % 2 == 0 ? 1 : 2, two);
        (void)sqrt.primitive->apply(state, args);
      }
    });
    ADD_FAILURE() << "no error came back";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "wrong number of arguments");
  }
  // The pool stays usable.
  std::atomic<int> ran = 0;
  sarvik::parallel_for(64, [&](std::size_t begin, std::size_t end) { ran += static_cast<int>(end - begin); });
  EXPECT_EQ(ran.load(), 64);
}

}  // namespace simplification_primitives_stress_test
}  // namespace corvane::sarvik_simplification
