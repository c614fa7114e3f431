// Programs of the extended e-graph whose rules run on the worker threads:
// dynamic costs, fresh names, multi-extract and a Rational rule over 10^5
// rows print the same texts and table sizes at 1 and at 15 threads.
#include <gtest/gtest.h>

#include <string>

#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tests/program_text.h"

namespace sarvik::experimental {
namespace extended_program_stress_test {

std::string run(std::size_t threads, const std::string& text) {
  // Declared before the e-graph, so the count is in force while the e-graph is built and its scope
  // ends only after the e-graph is destroyed.
  ScopedThreadCount count(threads);
  EGraph egraph = new_experimental();
  return program_text::run(egraph, text);
}

TEST(ExtendedProgramStress, OutputsAgreeAcrossThreadCounts) {
  // The repeat counts let each chain finish. Seed starts at 0 and gains one number per round, so
  // round 300 matches n = 299 and sets the cost of (Num 299) to 897. The seed and fill rules
  // double: from 1, a number k below the bound adds 2k and 2k+1, so R ends as 1 to 4999 after 12
  // rounds and N as 1 to 99999 after 16, both within the 20 given.
  const std::string programs[] = {
      "(with-dynamic-cost (datatype Math (Num i64) (Add Math Math))) (relation Seed (i64))"
      "(ruleset grow) (rule ((Seed n) (< n 300)) ((Seed (+ n 1)) (union (Num n) (Add (Num n) (Num 0)))"
      " (set-cost (Num n) (* n 3))) :ruleset grow)"
      "(Seed 0) (run-schedule (repeat 300 (run grow))) (extract (Num 299)) (extract (Num 7) 3)"
      "(multi-extract 2 (Num 5) (Num 250)) (print-size)",
      "(datatype S (Leaf i64)) (relation R (i64)) (relation Out (i64 S)) (ruleset r)"
      "(rule ((R x)) ((let a (unstable-fresh! S)) (let b (unstable-fresh! S)) (Out x a) (Out x b)) :ruleset r)"
      "(ruleset seed) (rule ((R n) (< n 2500)) ((R (* 2 n)) (R (+ (* 2 n) 1))) :ruleset seed)"
      "(R 1) (run-schedule (repeat 20 (run seed)) (run r) (run r)) (print-size Out)"
      "(extract (get-size! \"Out\" \"R\"))",
      "(relation N (i64)) (relation Q (Rational)) (ruleset fill)"
      "(rule ((N k) (< k 50000)) ((N (* 2 k)) (N (+ (* 2 k) 1))) :ruleset fill)"
      "(N 1) (run-schedule (repeat 20 (run fill))) (ruleset halve)"
      "(rule ((N k)) ((Q (+ (rational k (+ k 1)) (rational 1 (+ (% k 7) 2))))) :ruleset halve)"
      "(run-schedule (run halve)) (print-size Q) (extract (get-size!))",
  };
  for (const std::string& program : programs) {
    const std::string one = run(1, program);
    // Searching back from position 0 tests only for a prefix. Without this check, two runs failing
    // with the same error would compare equal and pass.
    EXPECT_EQ(one.rfind("error: ", 0), std::string::npos) << one;
    EXPECT_EQ(run(15, program), one);
  }
}

}  // namespace extended_program_stress_test
}  // namespace sarvik::experimental
