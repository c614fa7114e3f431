// Function values made and applied by one rule over 2^15 rows, its
// matches spread over the worker pool: "unstable-fn" records captured
// sorts under the sort's lock while other workers intern and apply values.
// Runs under the thread sanitizer (make tsan); the printed sizes and the
// checks agree at 1 and 15 threads.
#include <gtest/gtest.h>

#include <string>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/tests/program_text.h"

namespace sarvik {
namespace {

std::string run_at(std::size_t threads) {
  ScopedThreadCount scoped(threads);
  EGraph egraph = EGraph::make_default();
  const char* program =
      "(sort F (UnstableFn (i64) i64))\n"
      "(sort IV (Vec i64))\n"
      "(relation num (i64))\n(num 1)\n"
      "(rule ((num x) (< x 16384)) ((num (* x 2)) (num (+ (* x 2) 1))))\n"
      "(run 15)\n"
      "(function fv (i64) F :no-merge)\n(function ap (i64) i64 :no-merge)\n(function vm (i64) IV :no-merge)\n"
      "(rule ((num x)) ((set (fv x) (unstable-fn \"+\" x)) (set (ap x) (unstable-app (unstable-fn \"*\" x) 3))"
      " (set (vm x) (unstable-vec-map (unstable-fn \"-\" x) (vec-of 1 x)))))\n"
      "(run 1)\n"
      "(print-size num)\n(print-size fv)\n(print-size ap)\n(print-size vm)\n"
      "(check (= (ap 5) 15) (= (unstable-app (fv 7) 1) 8) (= (vm 9) (vec-of 8 0)))\n";
  const std::string out = program_text::run(egraph, program);
  std::string captured;
  for (const SortPtr& s : egraph.type_info().get_sort_by_name("F")->inner_sorts()) captured += s->name() + " ";
  return out + captured;
}

TEST(SortFnStress, ParallelFunctionValuesMatchOneThread) {
  const std::string one = run_at(1);
  EXPECT_EQ(one, "32767\n32767\n32767\n32767\ni64 ");
  EXPECT_EQ(run_at(15), one);
}

}  // namespace
}  // namespace sarvik
