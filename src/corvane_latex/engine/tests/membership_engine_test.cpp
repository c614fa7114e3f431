// Membership and comprehension simplification on the engine: which
// memberships turn natural (by facts, by the approximate rules) and which
// stay general, custom LaTeX coming back raw, the refusals, the kept
// instances answering as fresh ones, at 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_latex/engine/display_batch.h"
#include "corvane_latex/engine/latex_engine_simplifier.h"
#include "corvane_latex/engine/membership_engine.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/schedule_spec.h"
#include "corvane_sarvik/tests/node_samples.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "sarvik-experimental/extended_egraph.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::latex_engine {
namespace membership_engine_test {

using B = sarvik_ast::LaTeXUniverse;
using E = sarvik_ast::CVExpr<B>;
using T = sarvik_ast::CVType<B>;
using sarvik_conversion::testing::fvar;
using sarvik_conversion::testing::var;
namespace ex = sarvik_ast::expr;
namespace ty = sarvik_ast::ty;
namespace cd = sarvik_ast::cond;

E sum_over(E index, E set, ast::SetKind kind, E body) {
  std::vector<sarvik_ast::Condition<B>> conditions;
  conditions.push_back({cd::BelongTo<B>{std::move(index), std::move(set), kind}});
  return E::make(ex::Fold<B>{ast::OverloadedFoldOp::Sum, std::move(conditions), std::move(body)});
}

E i_var() { return var<B>("i", 0, 1); }
E j_var() { return var<B>("j", 0, 2); }
E x_of(E index) { return E::make(ex::Subscript<B>{fvar<B>("x"), {std::move(index)}, {ast::SubscriptStyle::Sub}}); }
T natural_type() { return T::make(ty::Scalar{ast::ScalarKind::Natural, ast::Stage::Static}); }
T integer_set_type() { return T::make(ty::Set<B>{T::make(ty::Scalar{ast::ScalarKind::Integer, ast::Stage::Static})}); }

sarvik_ast::TypeTableEntry<B> fact(E e, T t) {
  return {std::move(e), ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural), std::move(t)};
}

// The kinds of the memberships, outermost first.
std::string kinds(const E& e) {
  std::string out;
  const E* at = &e;
  while (const auto* fold = at->get_if<ex::Fold<B>>()) {
    for (const auto& c : fold->conditions) {
      if (const auto* m = std::get_if<cd::BelongTo<B>>(&c.v)) out += m->ext == ast::SetKind::Natural ? "N" : "G";
    }
    at = &fold->body;
  }
  return out;
}

struct Row {
  const char* what;
  bool approximate;
  E input;
  std::vector<sarvik_ast::TypeTableEntry<B>> facts;
  const char* kinds;  // of the result; "=" for the input itself
};

std::vector<Row> rows() {
  const E n = fvar<B>("n");
  const E over_n = sum_over(i_var(), n, ast::SetKind::General, x_of(i_var()));
  const E nested = sum_over(i_var(), n, ast::SetKind::Natural, sum_over(j_var(), i_var(), ast::SetKind::General, x_of(j_var())));
  std::vector<Row> out;
  out.push_back({"a natural fact for the set", false, over_n, {fact(n, natural_type())}, "N"});
  out.push_back({"a set of integers", false, over_n, {fact(n, integer_set_type())}, "G"});
  // The last fact is the one that holds, also when the display runs this
  // question beside the first, whose fact it repeats last.
  out.push_back(
      {"a fact given again after another", false, over_n, {fact(n, natural_type()), fact(n, integer_set_type()),
                                                            fact(n, natural_type())}, "N"});
  out.push_back({"a fact for another name", false, over_n, {fact(fvar<B>("m"), natural_type())}, "G"});
  out.push_back({"no facts", false, over_n, {}, "G"});
  out.push_back({"already natural", false, sum_over(i_var(), n, ast::SetKind::Natural, x_of(i_var())), {}, "="});
  out.push_back({"no memberships", true, x_of(fvar<B>("k")), {}, "="});
  out.push_back({"nested, approximate", true, nested, {}, "NN"});
  out.push_back({"nested, exact", false, nested, {}, "NG"});
  out.push_back({"nested, exact with a fact for n", false, nested, {fact(n, natural_type())}, "NG"});
  return out;
}

class MembershipEngine : public testing::TestWithParam<std::size_t> {};

TEST_P(MembershipEngine, TurnsMembershipsInNaturalsNatural) {
  sarvik::ScopedThreadCount threads(GetParam());
  for (const Row& row : rows()) {
    // Twice: the second call runs on a kept instance.
    for (int round = 0; round < 2; ++round) {
      auto result = optimize_membership(row.approximate, row.input, row.facts);
      ASSERT_TRUE(result.ok()) << row.what << ": " << result.error().message();
      if (std::string(row.kinds) == "=") {
        EXPECT_EQ(result.value(), row.input) << row.what;
      } else {
        EXPECT_EQ(kinds(result.value()), row.kinds) << row.what;
      }
    }
  }
}

TEST_P(MembershipEngine, CustomLaTeXComesBackRawAndLiteralsAsTheyWent) {
  sarvik::ScopedThreadCount threads(GetParam());
  const E alpha = E::make(ex::Ext<B>{sarvik_ast::RawLaTeX{ast::LaTeX(ast::latex::Command{"alpha", {}})}});
  // -0.0 and 0.0 are one value on the engine: each comes back as written.
  const E body = E::make(ex::Bin<B>{E::make(ex::Bin<B>{alpha, sarvik_ast::MathBinOp::Mul, sarvik_conversion::testing::scalar<B>(-0.0)}),
                                    sarvik_ast::MathBinOp::Add, sarvik_conversion::testing::scalar<B>(0.0)});
  const E input = sum_over(i_var(), fvar<B>("n"), ast::SetKind::General, body);
  auto result = optimize_membership(false, input, std::vector{fact(fvar<B>("n"), natural_type())});
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(kinds(result.value()), "N");
  const auto& sum = std::get<ex::Bin<B>>(result.value().get_if<ex::Fold<B>>()->body.v());
  const auto& product = std::get<ex::Bin<B>>(sum.lhs.v());
  const auto& ext = std::get<ex::Ext<B>>(product.lhs.v());
  EXPECT_TRUE(ext.value.latex == ast::LaTeX(ast::latex::Raw{"\\alpha "}));
  EXPECT_TRUE(std::signbit(std::get<ex::Scalar>(product.rhs.v()).value));
  EXPECT_FALSE(std::signbit(std::get<ex::Scalar>(sum.rhs.v()).value));
}

TEST_P(MembershipEngine, ComprehensionsSimplifyOnAPreparedInstance) {
  sarvik::ScopedThreadCount threads(GetParam());
  const E big_n = fvar<B>("N");
  const LaTeXComprehension c{i_var(), {{cd::BelongTo<B>{i_var(), big_n, ast::SetKind::General}}}};
  auto kind_of = [](const LaTeXComprehension& r) { return std::get<cd::BelongTo<B>>(r.conditions.at(0).v).ext; };

  sarvik::EGraph egraph = prepare_membership_egraph();
  ASSERT_TRUE(sarvik_conversion::run_commands(egraph, {sarvik_typing::type_of_action(fact(big_n, natural_type()))}).ok());
  auto result = simplify_comprehension_with_schedule(egraph, sarvik_conversion::membership_schedule(false), c);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(kind_of(result.value()), ast::SetKind::Natural);

  // Through the simplifier, facts and all; none: the comprehension stays.
  const std::vector<sarvik_ast::TypeTableEntry<B>> facts{fact(big_n, natural_type())};
  auto simplified = latex_engine_simplifier().simplify_comprehension(c, facts);
  ASSERT_TRUE(simplified.has_value());
  EXPECT_EQ(kind_of(*simplified), ast::SetKind::Natural);
  simplified = latex_engine_simplifier().simplify_comprehension(c, {});
  ASSERT_TRUE(simplified.has_value());
  EXPECT_EQ(kind_of(*simplified), ast::SetKind::General);
}

TEST_P(MembershipEngine, EngineRefusalsAreSarvikErrors) {
  sarvik::ScopedThreadCount threads(GetParam());
  const std::string prefix = "Internal error: the e-graph engine failed during constraint detection.\n\n";
  const LaTeXComprehension c{i_var(), {{cd::BelongTo<B>{i_var(), fvar<B>("N"), ast::SetKind::General}}}};

  sarvik::EGraph bare = sarvik::experimental::new_experimental();  // no universe: the sorts are unknown
  auto unknown = simplify_comprehension_with_schedule(bare, sarvik_conversion::membership_schedule(false), c);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind(), sarvik_conversion::SarvikConversionError::Kind::SarvikError);
  EXPECT_EQ(unknown.error().message().substr(0, prefix.size()), prefix);
  EXPECT_GT(unknown.error().message().size(), prefix.size());

  sarvik::EGraph prepared = prepare_membership_egraph();  // no approximate rules declared
  auto undeclared = simplify_comprehension_with_schedule(prepared, sarvik_conversion::membership_schedule(true), c);
  ASSERT_FALSE(undeclared.ok());
  EXPECT_EQ(undeclared.error().message().substr(0, prefix.size()), prefix);
  EXPECT_NE(undeclared.error().message().find("approx_typing_rules"), std::string::npos)
      << undeclared.error().message();

  // The program twice on one instance: its universe is there already.
  sarvik::EGraph twice = sarvik::experimental::new_experimental();
  ASSERT_TRUE(declare_membership_program(false, twice).ok());
  auto again = declare_membership_program(false, twice);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), sarvik_conversion::SarvikConversionError::Kind::SarvikError);
}

// A kept instance restored with pop answers, byte for byte, as a fresh one.
TEST_P(MembershipEngine, ARestoredInstanceAnswersAsAFreshOne) {
  sarvik::ScopedThreadCount threads(GetParam());
  const E big_n = fvar<B>("N");
  const LaTeXComprehension first{x_of(i_var()), {{cd::BelongTo<B>{i_var(), fvar<B>("M"), ast::SetKind::General}}}};
  const LaTeXComprehension second{i_var(), {{cd::BelongTo<B>{i_var(), big_n, ast::SetKind::General}},
                                            {cd::BelongTo<B>{j_var(), fvar<B>("M"), ast::SetKind::General}}}};
  auto answer = [&](sarvik::EGraph& egraph) {
    EXPECT_TRUE(sarvik_conversion::run_commands(egraph, {sarvik_typing::type_of_action(fact(big_n, natural_type()))}).ok());
    auto r = simplify_comprehension_with_schedule(egraph, sarvik_conversion::membership_schedule(false), second);
    return r.ok() ? ast::debug(E::make(ex::SetComprehension<B>{r.value().term, r.value().conditions})) : r.error().message();
  };
  sarvik::EGraph fresh = prepare_membership_egraph();
  const std::string expected = answer(fresh);
  EXPECT_NE(expected.find("Natural"), std::string::npos) << expected;

  sarvik::EGraph reused = prepare_membership_egraph();
  reused.push();
  ASSERT_TRUE(sarvik_conversion::run_commands(reused, {sarvik_typing::type_of_action(fact(fvar<B>("M"), natural_type()))}).ok());
  ASSERT_TRUE(simplify_comprehension_with_schedule(reused, sarvik_conversion::membership_schedule(false), first).ok());
  ASSERT_TRUE(reused.pop().ok());
  EXPECT_EQ(answer(reused), expected);  // M's fact went with the pop
}

// The questions of one display, asked twice over (the first pass defers
// the exact ones, the shared runs answer them, the second pass reads the
// answers), come back as each comes back alone: the set `n` has a natural
// fact in one question and a set-of-integers fact in another, so the two
// cannot share an instance; the same question under fresh nonces, and a
// domain comprehension, share one.
TEST_P(MembershipEngine, ADisplaysQuestionsAnswerAsEachAlone) {
  sarvik::ScopedThreadCount threads(GetParam());
  const sarvik_ast::EgraphSimplifier& simplifier = latex_engine_simplifier();
  std::vector<Row> table = rows();
  const E n = fvar<B>("n");
  // Another nonce for the bound variable: the same question to the engine.
  table.push_back({"the first row under another nonce", false,
                   sum_over(var<B>("i", 0, 7), n, ast::SetKind::General, x_of(var<B>("i", 0, 7))),
                   {fact(n, natural_type())}, "N"});
  const LaTeXComprehension domain{i_var(), {{cd::BelongTo<B>{i_var(), n, ast::SetKind::General}}}};
  const std::vector<sarvik_ast::TypeTableEntry<B>> domain_facts{fact(n, natural_type())};
  auto ask_all = [&] {
    std::vector<std::string> out;
    for (const Row& row : table) {
      auto r = simplifier.optimize_membership(row.approximate, row.input,
                                              sarvik_ast::TypeFacts<B>(row.facts.data(), row.facts.size()));
      out.push_back(r ? ast::debug(*r) : std::string("declined"));
    }
    auto c = simplifier.simplify_comprehension(domain, domain_facts);
    out.push_back(c ? ast::debug(E::make(ex::SetComprehension<B>{c->term, c->conditions})) : std::string("declined"));
    return out;
  };
  const std::vector<std::string> alone = ask_all();
  for (const std::string& answer : alone) EXPECT_NE(answer, "declined");

  std::size_t passes = 0;
  const std::vector<std::string> together = render_with_display_batch([&] {
    ++passes;
    return ask_all();
  });
  EXPECT_EQ(passes, 2U);
  ASSERT_EQ(together.size(), alone.size());
  for (std::size_t k = 0; k < alone.size(); ++k) {
    EXPECT_EQ(together[k], alone[k]) << (k < table.size() ? table[k].what : "the domain");
  }
}

// Calls on 15 threads at once each lease their own kept instance.
TEST_P(MembershipEngine, ConcurrentCallsAgree) {
  sarvik::ScopedThreadCount threads(GetParam());
  const std::vector<Row> table = rows();
  std::vector<std::string> seen(15);
  std::vector<std::thread> callers;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    callers.emplace_back([&, t] {
      for (const Row& row : table) {
        auto r = optimize_membership(row.approximate, row.input, row.facts);
        seen[t] += r.ok() ? ast::debug(r.value()) : r.error().message();
      }
    });
  }
  for (std::thread& c : callers) c.join();
  for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);
}

INSTANTIATE_TEST_SUITE_P(Threads, MembershipEngine, testing::Values(std::size_t{1}, std::size_t{15}));

}  // namespace membership_engine_test
}  // namespace corvane::latex_engine
