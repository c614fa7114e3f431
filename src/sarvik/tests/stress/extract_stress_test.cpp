// Evaluation and extraction on 15 worker threads over tables above the
// backend's parallel threshold: the evaluation sink hands its value from
// a worker to the caller, the extractor reads what parallel merges wrote,
// and a listing's rows are rebuilt on the pool. Runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/extraction/function_row_listing.h"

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

// A listing over thousands of rows, above the pool's thresholds: sets of
// e-classes (one empty, some shared by several rows, some holding sets),
// e-classes with several rows of equal cost, and a cycle through a union.
// Each constructor is declared before those of its children, so that rows
// are costed through the lists of their readers rather than in their
// order. The rows' terms are the same at 1 and 15 workers.
std::vector<std::string> listed_terms(std::size_t threads) {
  sarvik::ScopedThreadCount count(threads);
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  std::string program =
      "(sort M)\n(sort MS (Set M))\n(sort MSS (Set MS))\n(sort H)\n(constructor One (MS M) H)\n"
      "(constructor Nest (MSS) H)\n(constructor Add (M M) M)\n(constructor Neg (M) M)\n"
      "(constructor Var (i64) M)\n(relation found (H))\n"
      "(found (One (set-diff (set-of (Var 0)) (set-of (Var 0))) (Var 0)))\n";
  constexpr int kRows = 3000;
  for (int i = 0; i < kRows; ++i) {
    const std::string v = "(Var " + std::to_string(i) + ")";
    const std::string w = "(Var " + std::to_string(i + 1) + ")";
    program += "(union (Add " + v + " " + w + ") (Add " + w + " " + v + "))\n";
    program += "(union (Neg (Neg " + v + ")) " + v + ")\n";
    program += "(found (One (set-of " + v + " (Add " + v + " " + w + ") (Neg " + w + ")) (Neg " + v + ")))\n";
    if (i % 3 == 0) program += "(found (One (set-of (Add (Add " + v + " " + w + ") " + v + ")) " + w + "))\n";
    if (i % 7 == 0) program += "(found (Nest (set-of (set-of " + v + ") (set-of (Add " + w + " " + v + ")))))\n";
  }
  const auto ran = egraph.parse_and_run_program(std::nullopt, program);
  EXPECT_TRUE(ran.ok()) << (ran.ok() ? "" : ran.error().to_string());
  auto listing = sarvik::FunctionRowListing::list(egraph, "found", std::numeric_limits<std::size_t>::max(), false);
  EXPECT_TRUE(listing.ok());
  if (!listing.ok()) return {};
  const sarvik::FunctionRowTerms terms = listing.value().terms(egraph, 0, listing.value().size());
  std::vector<std::string> out;
  for (const sarvik::TermId term : terms.terms) out.push_back(terms.termdag.to_string(term));
  return out;
}

TEST(ExtractStress, ListingCostsTheSameAtOneAndFifteenWorkers) {
  const std::vector<std::string> one = listed_terms(1);
  ASSERT_EQ(one.size(), 1u + 3000 + 1000 + 429);
  EXPECT_EQ(listed_terms(15), one);
  // Of two equal rows of an e-class, the first in the table is chosen.
  const char* const first[] = {
      "(found (One (set-of) (Var 0)))",
      "(found (One (set-of (Var 0) (Add (Var 0) (Var 1)) (Neg (Var 1))) (Neg (Var 0))))",
      "(found (One (set-of (Add (Add (Var 0) (Var 1)) (Var 0))) (Var 1)))",
      "(found (Nest (set-of (set-of (Var 0)) (set-of (Add (Var 0) (Var 1))))))",
  };
  for (std::size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(one[i], first[i]) << i;
}

}  // namespace extract_stress_test
