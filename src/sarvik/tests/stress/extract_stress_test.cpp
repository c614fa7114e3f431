// Evaluation and extraction on 15 worker threads over tables above the
// backend's parallel threshold: the evaluation sink hands its value from
// a worker to the caller, and the extractor reads what parallel merges
// wrote. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"

namespace extract_stress_test {

using sarvik::Expr;

TEST(ExtractStress, EvaluationAndExtractionAfterParallelRuns) {
  sarvik::ScopedThreadCount threads(15);
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  auto ran = egraph.parse_and_run_program(std::nullopt,
                                          "(datatype M (Var i64) (Add M M))\n"
                                          "(rewrite (Add a b) (Add b a))\n"
                                          "(rewrite (Add (Add a b) c) (Add a (Add b c)))");
  ASSERT_TRUE(ran.ok());
  Expr sum = sarvik::prelude::call("Var", {sarvik::prelude::int_lit(1)});
  for (int i = 2; i <= 9; ++i) {
    sum = sarvik::prelude::call("Add", {std::move(sum), sarvik::prelude::call("Var", {sarvik::prelude::int_lit(i)})});
  }
  auto root = egraph.eval_expr(sum);
  ASSERT_TRUE(root.ok());
  ASSERT_TRUE(egraph.parse_and_run_program(std::nullopt, "(run-schedule (saturate (run)))").ok());
  auto first = egraph.extract_cheapest_term(root.value().first, root.value().second);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value().cost, 3u * 9 - 1);
  for (int round = 0; round < 3; ++round) {
    auto again = egraph.eval_expr(sum);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().second, root.value().second);
    auto term = egraph.extract_cheapest_term(again.value().first, again.value().second);
    ASSERT_TRUE(term.ok());
    EXPECT_EQ(term.value().termdag.to_string(term.value().term), first.value().termdag.to_string(first.value().term));
  }
}

}  // namespace extract_stress_test
