// Whole saturations at every thread count the benchmarks use: the AC sum
// of nine leaves (past the parallel thresholds of the rule-set run and the
// merges), the AC sum of eight in the term encoding (whose rebuild rules
// call the boolean primitives on the workers) and a transitive closure
// print the same tables, sizes and extracted roots at 1, 2, 4, 8 and 15
// threads. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"

namespace thread_counts_stress_test {

constexpr std::size_t kThreadCounts[] = {1, 2, 4, 8, 15};

// The printed outputs of the program, one string, at `threads` threads;
// an error's display when it fails.
std::string run_printed(std::size_t threads, const std::string& program, bool encoded) {
  sarvik::ScopedThreadCount scoped(threads);
  sarvik::EGraph egraph = encoded ? sarvik::EGraph::make_term_encoded(false) : sarvik::EGraph::make_default();
  auto ran = egraph.parse_and_run_program(std::nullopt, program);
  if (!ran.ok()) return "error: " + ran.error().to_string();
  std::string printed;
  for (const sarvik::CommandOutput& output : ran.value()) printed += output.to_string();
  return printed;
}

std::string ac_program(int leaves) {
  std::string sum = "(Var 1)";
  for (int i = 2; i <= leaves; ++i) sum = "(Add " + sum + " (Var " + std::to_string(i) + "))";
  return "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
         "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n(let $root " + sum + ")\n"
         "(run-schedule (saturate (run)))\n(print-size Add)\n(print-function Add 100000)\n"
         "(extract $root)\n(extract $root 8)\n(extract (Add (Var 9) (Var 1)))\n";
}

// Chains long enough for a few hundred iterations and, together, for the
// parallel rule-set run.
std::string closure_program() {
  std::string program =
      "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n"
      "(rule ((path a b) (edge b c)) ((path a c)))\n";
  for (int chain = 0; chain < 4; ++chain) {
    const int length = 60 + 40 * chain;
    for (int i = 1; i < length; ++i) {
      const int node = chain * 1000 + i;
      program += "(edge " + std::to_string(node - 1) + " " + std::to_string(node) + ")\n";
    }
  }
  return program + "(run-schedule (saturate (run)))\n(print-size path)\n(print-function path 100000)\n";
}

TEST(ThreadCountsStress, SaturationsPrintTheSameAtEveryThreadCount) {
  struct Case {
    const char* name;
    std::string program;
    bool encoded;
    const char* size;
  };
  // 3^n - 2^(n+1) + 1 Add rows; the four chains' paths, n(n-1)/2 each.
  const Case cases[] = {
      {"ac9", ac_program(9), false, "18660\n"},
      {"ac8 encoded", ac_program(8), true, "6050\n"},
      {"closure", closure_program(), false, "32560\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string one = run_printed(1, c.program, c.encoded);
    ASSERT_TRUE(one.starts_with(c.size)) << one.substr(0, 200);
    for (std::size_t threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(run_printed(threads, c.program, c.encoded), one);
    }
  }
}

}  // namespace thread_counts_stress_test
