// The two universes at 1 and 15 worker threads: their listings against the
// golden ones and engine programs over their sorts, with the same outputs,
// row counts and extracted texts at both counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/universe.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "corvane_sarvik/tests/universe_golden.h"
#include "corvane_sarvik/tests/universe_listing.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"
#include "support/tests/stress_size.h"

namespace corvane::sarvik_conversion {
namespace universe_threads_test {

using sarvik::EGraph;
using sarvik::Expr;
using sarvik::experimental::new_experimental;
using sarvik::program_text::run;
using testing::analysis;
using testing::latex;
using testing::universe_listing;

// Checks the declared universes in two ways: their listing is compared as text with a golden
// string, then small engine programs run over the same sorts and their printed output is compared.
// The fixture sets the worker count from the test parameter before the body creates its instances.
// A listing has to be taken before any program runs on that instance, because the golden text ends
// in a row count of 0. Tests that change costs or unite classes use separate instances, so that
// they do not affect each other.
class Universe : public ::testing::TestWithParam<std::size_t> {
 protected:
  sarvik::ScopedThreadCount threads_{GetParam()};
};

TEST_P(Universe, AnalysisListingAndPrograms) {
  const EGraph fresh = new_experimental();
  EGraph egraph = analysis();
  // Must come before the listing: the golden text ends with the relations assertMany, assert, have
  // and belong_to, and the program below calls assertMany.
  ASSERT_TRUE(declare_condition_functions(egraph).ok());
  EXPECT_EQ(universe_listing(egraph, fresh), golden::kAnalysisListing);

  // The 5 expressions are the Bin, its two Scalars, the Var and the FVar "N"; the MkVar inside the
  // Var has the sort Variable and is not counted. The 1 condition is the BelongTo. The rules run
  // before the sizes are printed.
  EXPECT_EQ(run(egraph,
                "(let $e (Bin (Scalar 1.0) (BAdd) (Scalar 2.0)))"
                "(let $c (ConsConditions (BelongTo (Var (MkVar \"i\" 0 (MkNonce 7))) (FVar \"N\") (MkNoExt)) "
                "(NilConditions)))"
                "(assertMany $c) (run-schedule (run universe_rules))"
                "(print-size universe_Expr) (print-size universe_Condition) (extract $e)"),
            "5\n1\n(Bin (Scalar 1.0) (BAdd) (Scalar 2.0))\n");

  EGraph costs = analysis();
  // After the union the class holds a lone Scalar and a Bin with three children, and the Scalar is
  // cheaper. The cost row is keyed by the constructor's argument, so 100 applies to Scalar 3.0
  // alone and the second extraction turns to the Bin.
  EXPECT_EQ(run(costs,
                "(let $s (Scalar 3.0)) (union $s (Bin (Scalar 1.0) (BAdd) (Scalar 2.0))) (extract $s)"
                "(set (cost_table_Scalar 3.0) 100) (extract $s)"),
            "(Scalar 3.0)\n(Bin (Scalar 1.0) (BAdd) (Scalar 2.0))\n");

  EGraph let = analysis();
  // Both forms hold the same two FVars. Let is declared with cost 100, which outweighs the
  // additional Bin and BEql nodes under SuchThat.
  EXPECT_EQ(run(let,
                "(let $l (Let (FVar \"a\") (FVar \"b\"))) (union $l (SuchThat (Bin (FVar \"a\") (BEql) (FVar \"b\"))))"
                "(extract $l)"),
            "(SuchThat (Bin (FVar \"a\") (BEql) (FVar \"b\")))\n");
}

TEST_P(Universe, LatexListingAndPrograms) {
  const EGraph fresh = new_experimental();
  EGraph egraph = latex();
  EXPECT_EQ(universe_listing(egraph, fresh), golden::kLatexListing);

  // The 5 expressions are the Subscript, FVar "x", FVar "i", FVar "N" and the Ext. FVar "i" is
  // written twice but is one row, and the list cells have the sort Exprs, so they do not count.
  EXPECT_EQ(run(egraph,
                "(let $x (Subscript (FVar \"x\") (ConsExprs (FVar \"i\") (NilExprs)) "
                "(MkSubscriptStyles (vec-of (Sub)))))"
                "(let $c (ConsConditions (BelongTo (FVar \"i\") (FVar \"N\") (SNatural)) (NilConditions)))"
                "(let $r (Ext \"x^2\")) (run-schedule (run universe_rules))"
                "(print-size universe_Expr) (print-size universe_Condition) (extract $x)"),
            "5\n1\n(Subscript (FVar \"x\") (ConsExprs (FVar \"i\") (NilExprs)) (MkSubscriptStyles (vec-of (Sub))))\n");

  EGraph kinds = latex();
  // SGeneral is inserted first, yet SNatural is extracted: the choice follows the declared costs
  // of 10 and 0, not the order of insertion.
  EXPECT_EQ(run(kinds, "(let $k (SGeneral)) (union $k (SNatural)) (extract $k)"), "(SNatural)\n");
  // Each alone in an instance of its own: the declared costs, 0 included.
  for (const char* kind : {"SNatural", "SGeneral"}) {
    EGraph alone = latex();
    auto value = alone.eval_expr(sarvik::prelude::call(kind, {}));
    ASSERT_TRUE(value.ok());
    auto best = alone.extract_cheapest_term(value.value().first, value.value().second);
    ASSERT_TRUE(best.ok());
    // Neither constructor has arguments, so the total is its own declared cost. The conversion to
    // std::string makes this a comparison of text; two const char pointers would compare
    // addresses.
    EXPECT_EQ(best.value().cost, std::string(kind) == "SNatural" ? 0u : 10u) << kind;
  }

  // NoExt is a sort of the analysis universe only, so a relation over it has to be refused here.
  const std::string refused = run(kinds, "(relation bad (NoExt))");
  EXPECT_TRUE(refused.starts_with("error: ")) << refused;
  EXPECT_TRUE(refused.ends_with("Undefined sort NoExt")) << refused;
}

// 10^4 terms (10^3 under the sanitizers) in one run_commands; the universe
// holds each Bin and both of its Scalars, the neighbours' Scalars shared.
TEST_P(Universe, ManyTermsGiveTheSameRowsAndExtractions) {
  const int terms = static_cast<int>(corvane::testing::stress_size(10'000, 1'000));
  EGraph egraph = analysis();
  std::vector<sarvik::Action> actions;
  for (int i = 0; i < terms; ++i) {
    std::vector<Expr> args;
    // Term i is Scalar i + Scalar (i + 1), so its right operand is the left operand of term i + 1.
    args.push_back(int_scalar_expr(i));
    args.push_back(sarvik::prelude::call("BAdd", {}));
    args.push_back(int_scalar_expr(i + 1));
    actions.push_back(sarvik::Action::ExprNode{sarvik::Span::code(), sarvik::prelude::call("Bin", std::move(args))});
  }
  ASSERT_TRUE(run_commands(egraph, std::move(actions)).ok());
  // There is one Bin for each term and one Scalar for each of the numbers 0 to terms, so 10,000
  // terms give 10,000 + 10,001 = 20,001 rows. A Scalar stored twice would raise the count.
  EXPECT_EQ(run(egraph, "(run-schedule (run universe_rules)) (print-size universe_Expr)"),
            std::to_string(2 * terms + 1) + "\n");
  std::string extracted;
  for (int i = 0; i < terms; i += 100) {
    extracted += run(egraph, "(extract (Bin (Scalar " + std::to_string(i) + ".0) (BAdd) (Scalar " +
                                 std::to_string(i + 1) + ".0)))");
  }
  EXPECT_TRUE(extracted.starts_with("(Bin (Scalar 0.0) (BAdd) (Scalar 1.0))\n(Bin (Scalar 100.0)")) << extracted;
  // One line is printed per extraction. The loop makes terms / 100 of them only when terms is a
  // multiple of 100: 10,000 gives 100, while 1,050 would give 11 extractions against an expected
  // 10. The prefix test above also needs more than 100 terms.
  EXPECT_EQ(std::count(extracted.begin(), extracted.end(), '\n'), terms / 100);
}

INSTANTIATE_TEST_SUITE_P(Threads, Universe, ::testing::Values(1, 15));

}  // namespace universe_threads_test
}  // namespace corvane::sarvik_conversion
