// optimize_sets in both universes, at 1 and 15 worker threads: the table
// of comprehensions and what they become, an action the engine refuses,
// input too deep for the stack, a product of many sets, and two threads
// optimising at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/sets/optimize_sets.h"
#include "corvane_sarvik/sets/tests/comprehension_text.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/deep_stack.h"
#include "support/tests/stress_size.h"

namespace corvane::sarvik_sets {
namespace optimize_sets_test {

using namespace testing;
using sarvik_ast::AnalysisUniverse;
using sarvik_ast::LaTeXUniverse;

struct Row {
  std::string input;
  std::string result;  // empty: the input unchanged
};

// {t : c1; c2}: v ∈ S is BelongTo (natural or general), v := e is Let,
// `if p` is SuchThat.
std::vector<Row> rows() {
  const std::string i0 = v("i", 0), j0 = v("j", 0), v0 = v("v", 0), u1 = v("u", 1), p1 = v("p", 1),
                    q1 = v("q", 1);
  const std::string A = fv("A"), B = fv("B");
  return {
      // {i_0 : i_0 ∈ A; j_0 := j_0; i_0 ∈ B}
      {comp(i0, {in(i0, A), let(j0, j0), in(i0, B, "@G")}), comp(i0, {in(i0, A), in(i0, B, "@G")})},
      // {v_0 : i_0 ∈ A; v_0 := x[i_0]}
      {comp(v0, {in(i0, A), let(v0, sub("x", i0))}), comp(sub("x", i0), {in(i0, A)})},
      // {v_0 : i_0 ∈ A; v_0 := x[i_0]; if i_0 >= 1}
      {comp(v0, {in(i0, A), let(v0, sub("x", i0)), such_that(geq(i0, one()))}), ""},
      // {i_0 : i_0 ∈ A; v_0 := x[i_0]}
      {comp(i0, {in(i0, A), let(v0, sub("x", i0))}), ""},
      // {x : }
      {comp(fv("x"), {}), ""},
      // {(v_0, u_1) : v_0 ∈ A; u_1 := v_0; if u_1 >= 1}
      {comp(pair(v0, u1), {in(v0, A, "@G"), let(u1, v0), such_that(geq(u1, one()))}),
       comp(pair(v0, v0), {in(v0, A, "@G"), such_that(geq(v0, one()))})},
      // {(p_1, q_1) : i_0 ∈ A; j_0 ∈ B; (p_1, q_1) := (i_0, j_0)}
      {comp(pair(p1, q1), {in(i0, A), in(j0, B, "@G"), let(pair(p1, q1), pair(i0, j0))}),
       comp(pair(i0, j0), {in(i0, A), in(j0, B, "@G")})},
      // {v_0 : i_0 ∈ A; v_0 := v_0}
      {comp(v0, {in(i0, A), let(v0, v0)}), comp(v0, {in(i0, A)})},
  };
}

// Each row's result as engine text, or the error's message.
template <class X>
std::vector<std::string> run_rows() {
  std::vector<std::string> out;
  for (const Row& row : rows()) {
    auto result = optimize_sets(read<X>(row.input), {});
    out.push_back(result.ok() ? write(result.value()) : "error: " + result.error().message());
  }
  return out;
}

template <class X>
std::vector<std::string> expected_rows() {
  std::vector<std::string> out;
  for (const Row& row : rows()) out.push_back(write(read<X>(row.result.empty() ? row.input : row.result)));
  return out;
}

class OptimizeSets : public ::testing::TestWithParam<std::size_t> {
 protected:
  sarvik::ScopedThreadCount threads_{GetParam()};
};

// In the LaTeX universe the natural and general memberships come back with
// their kinds.
TEST_P(OptimizeSets, TableAnalysis) { EXPECT_EQ(run_rows<AnalysisUniverse>(), expected_rows<AnalysisUniverse>()); }
TEST_P(OptimizeSets, TableLaTeX) { EXPECT_EQ(run_rows<LaTeXUniverse>(), expected_rows<LaTeXUniverse>()); }

// The input stays as it was; type facts of the caller are run and do not
// change the result; an action on an undeclared function is the engine's
// refusal as SarvikError.
TEST_P(OptimizeSets, CallerActions) {
  const auto input = read<AnalysisUniverse>(rows()[1].input);
  const auto copy = input;
  using E = sarvik_ast::CVExpr<AnalysisUniverse>;
  using T = sarvik_ast::CVType<AnalysisUniverse>;
  const E set_a = E::make(sarvik_ast::expr::FVar{Symbol::intern("A")});
  const E set_n = E::make(sarvik_ast::expr::FVar{Symbol::intern("N")});
  const T below_n = T::make(sarvik_ast::ty::RangeNat<AnalysisUniverse>{set_n});
  std::vector<sarvik::Action> facts;
  facts.push_back(
      sarvik_typing::set("type_of", {sarvik_conversion::to_expr(set_a)}, sarvik_conversion::to_expr(below_n)));
  auto typed = optimize_sets(input, std::move(facts));
  ASSERT_TRUE(typed.ok()) << typed.error().message();
  EXPECT_EQ(write(typed.value()), expected_rows<AnalysisUniverse>()[1]);
  EXPECT_TRUE(input == copy);

  std::vector<sarvik::Action> refused;
  refused.push_back(sarvik_typing::insert(sarvik_typing::call("no_such_function", {sarvik_typing::call("Nothing")})));
  auto failed = optimize_sets(input, std::move(refused));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), sarvik_conversion::SarvikConversionError::Kind::SarvikError);
  EXPECT_NE(failed.error().text().find("no_such_function"), std::string::npos) << failed.error().text();
  const std::string header = "Internal error: the e-graph engine failed during constraint detection.\n\n";
  EXPECT_EQ(failed.error().message().rfind(header, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Threads, OptimizeSets, ::testing::Values(std::size_t{1}, std::size_t{15}));

// A term 10^6 levels deep with the stack capped at 2 MB: the comprehension
// back, or an error; never a crash.
TEST(OptimizeSetsDeep, MillionDeepTermWithCappedStack) {
  using E = sarvik_ast::CVExpr<AnalysisUniverse>;
  E chain = E::make(sarvik_ast::expr::FVar{Symbol::intern("a")});
  for (int k = 0; k < 1'000'000; ++k) {
    chain = E::make(sarvik_ast::expr::Bin<AnalysisUniverse>{chain, sarvik_ast::MathBinOp::Add,
                                                             E::make(sarvik_ast::expr::Scalar{1.0})});
  }
  sarvik_ast::Comprehension<AnalysisUniverse> input = read<AnalysisUniverse>(comp(fv("t"), {in(v("i", 0), fv("A"))}));
  input.term = chain;
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{2} << 20);
  auto result = optimize_sets(input, {});
  set_max_deep_stack_bytes_for_testing(previous);
  if (result.ok()) {
    EXPECT_TRUE(result.value() == input);
  } else {
    EXPECT_EQ(result.error().kind(), sarvik_conversion::SarvikConversionError::Kind::SarvikError);
    EXPECT_FALSE(result.error().text().empty());
  }
}

// The product of 10^4 sets (10^3 under the sanitizers, where the run's
// rebuilds make it minutes long): nothing to simplify, so it comes back as
// it went in (or fails cleanly).
TEST(OptimizeSetsDeep, ProductOfManySets) {
  const int count = static_cast<int>(corvane::testing::stress_size(10'000, 1'000));
  std::vector<std::string> conditions;
  std::string term = "(NilExprs)";
  for (int k = count - 1; k >= 0; --k) {
    const std::string index = v("i", k);
    term = "(ConsExprs " + index + " " + term + ")";
  }
  for (int k = 0; k < count; ++k) conditions.push_back(in(v("i", k), fv("S" + std::to_string(k))));
  const auto input = read<AnalysisUniverse>(comp("(Tuple " + term + ")", conditions));
  auto result = optimize_sets(input, {});
  if (result.ok()) EXPECT_TRUE(result.value() == input);
  else EXPECT_FALSE(result.error().text().empty());
}

// Two threads, each optimising the table's rows 100 times on instances of
// its own, get what one thread gets alone. Under the sanitizers a round
// takes ten seconds, and two rounds already overlap the threads' runs from
// set-up to extraction, which is all a race report needs.
TEST(OptimizeSetsThreads, TwoThreadsGiveTheSerialResults) {
  const std::vector<std::string> serial = run_rows<AnalysisUniverse>();
  const std::vector<std::string> serial_latex = run_rows<LaTeXUniverse>();
  std::vector<std::string> mismatches[2];
  const std::size_t rounds = corvane::testing::sanitized_test_run() ? 2 : 100;
  auto work = [&](std::vector<std::string>& mismatch) {
    for (std::size_t round = 0; round < rounds; ++round) {
      if (run_rows<AnalysisUniverse>() != serial) mismatch.push_back("analysis round " + std::to_string(round));
      if (run_rows<LaTeXUniverse>() != serial_latex) mismatch.push_back("latex round " + std::to_string(round));
    }
  };
  std::thread first(work, std::ref(mismatches[0]));
  std::thread second(work, std::ref(mismatches[1]));
  first.join();
  second.join();
  EXPECT_TRUE(mismatches[0].empty()) << mismatches[0].front();
  EXPECT_TRUE(mismatches[1].empty()) << mismatches[1].front();
}

}  // namespace optimize_sets_test
}  // namespace corvane::sarvik_sets
