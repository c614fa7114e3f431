// Every node variant of both universes added to an instance of its
// universe, extracted and decoded: equal to what was encoded; and a rule
// built with the pattern builders run on an instance: at 1 and 15 worker
// threads.
#include <gtest/gtest.h>

#include <string>

#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/tests/node_samples.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tests/program_text.h"

namespace corvane::sarvik_conversion {
namespace node_round_trip_threads_test {

using sarvik::EGraph;

// Sends sample values through a live engine instance and back, and tries out a rule made with the
// pattern builders. A value is encoded by to_expr, inserted with eval_expr, extracted as the
// cheapest term of its class and decoded, and the result must compare equal to the start value.
// The test parameter is the worker count: the fixture member sets it before a test body runs, so
// instances made in the body live and die under that count.
class NodeRoundTrip : public ::testing::TestWithParam<std::size_t> {
 protected:
  sarvik::ScopedThreadCount threads_{GetParam()};
};

// Returns void because the ASSERT macros leave by a plain return. That return ends only this
// helper, so one failing sample does not keep the caller's loops from trying the rest. Each ASSERT
// also stands before the value() call that depends on it.
template <class T, class Decode>
void expect_engine_round_trip(EGraph& egraph, const T& value, Decode decode) {
  const sarvik::Expr encoded = to_expr(value);
  auto inserted = egraph.eval_expr(encoded);
  ASSERT_TRUE(inserted.ok()) << encoded.to_string() << ": " << inserted.error().to_string();
  auto best = egraph.extract_cheapest_term(inserted.value().first, inserted.value().second);
  ASSERT_TRUE(best.ok()) << encoded.to_string();
  auto back = decode(best.value().termdag, best.value().term);
  ASSERT_TRUE(back.ok()) << encoded.to_string() << ": " << back.error().message();
  EXPECT_TRUE(back.value() == value) << encoded.to_string();
}

// Takes the instance by value and uses it for every sample in turn, so a later value must still
// come back unchanged from a store that already holds the earlier ones.
template <class X>
void expect_universe_round_trips(EGraph egraph) {
  const testing::NodeSamples<X> samples = testing::node_samples<X>();
  for (const auto& e : samples.exprs) expect_engine_round_trip(egraph, e, &cvexpr_from_term<X>);
  for (const auto& c : samples.conditions) expect_engine_round_trip(egraph, c, &condition_from_term<X>);
  for (const auto& t : samples.types) expect_engine_round_trip(egraph, t, &cvtype_from_term<X>);
  for (const auto& d : samples.dims) expect_engine_round_trip(egraph, d, &array_dim_from_term<X>);
  for (const auto& o : samples.optionals) expect_engine_round_trip(egraph, o, &optional_cvtype_from_term<X>);
  // Pairs each expression with the first sample, so the first one is paired with itself. front()
  // is read only inside the loop and is never reached for an empty list.
  for (const auto& e : samples.exprs) {
    expect_engine_round_trip(egraph, sarvik_ast::CVExprPair<X>{e, samples.exprs.front()}, &cvexpr_pair_from_term<X>);
  }
}

TEST_P(NodeRoundTrip, AnalysisUniverse) {
  expect_universe_round_trips<sarvik_ast::AnalysisUniverse>(testing::analysis());
}

TEST_P(NodeRoundTrip, LaTeXUniverse) { expect_universe_round_trips<sarvik_ast::LaTeXUniverse>(testing::latex()); }

// x + y = y + x, written with the builders, is accepted by an analysis
// instance and makes the two orders one class; other operators stay apart.
TEST_P(NodeRoundTrip, CommutationRuleFromBuilders) {
  EGraph egraph = testing::analysis();
  ASSERT_TRUE(ensure_ruleset(egraph, "commute").ok());
  const Symbol x = Symbol::intern("x");
  const Symbol y = Symbol::intern("y");
  // Both sides use the same two symbols, so what x and y bind to on the left is what the right
  // side swaps.
  auto added = add_rewrite(egraph, "commute", {}, bin_pattern(sarvik_ast::MathBinOp::Add, x, y),
                           bin_pattern(sarvik_ast::MathBinOp::Add, y, x));
  ASSERT_TRUE(added.ok()) << added.error().to_string();
  using sarvik::program_text::run;
  // The check needs the rule at two levels: 1.0 + b gains b + 1.0 in its class, and a + (that
  // class) gains (that class) + a. Swapping twice gives back the first term, so saturation ends.
  // None of these commands prints, hence the empty output.
  EXPECT_EQ(run(egraph,
                "(let $e (Bin (FVar \"a\") (BAdd ) (Bin (Scalar 1.0) (BAdd ) (FVar \"b\"))))"
                "(let $d (Bin (FVar \"a\") (BSub ) (FVar \"b\")))"
                "(run-schedule (saturate (run commute)))"
                "(check (= $e (Bin (Bin (FVar \"b\") (BAdd ) (Scalar 1.0)) (BAdd ) (FVar \"a\"))))"),
            "");
  // Uses $d from the run above, so it must stay on the same instance and after the saturation. The
  // rule matches BAdd only, so a - b and b - a remain two classes and the check reports an error.
  EXPECT_TRUE(run(egraph, "(check (= $d (Bin (FVar \"b\") (BSub ) (FVar \"a\"))))").starts_with("error: "));
}

INSTANTIATE_TEST_SUITE_P(Threads, NodeRoundTrip, ::testing::Values(std::size_t{1}, std::size_t{15}));

}  // namespace node_round_trip_threads_test
}  // namespace corvane::sarvik_conversion
