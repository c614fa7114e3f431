// Lambdas, patterns and ascriptions; the print context's names for bound
// variables: hints, repeated names (x_1, x_2), dangling names.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/print_context.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/printer.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace print_lambda_test {

using namespace testing;

TEST(PrintLambda, NamesAndShadowing) {
  struct Case {
    const char* what;
    Expr expr;
    const char* text;
  };
  Expr nested_i = lam(pv(0, "i"), lam(pv(0, "i"), add(bvar(1, 0), bvar(0, 0))));
  Expr side_by_side = Expr::make(node::Tuple{Ls({lam(pv(0, "i"), bvar(0, 0)), lam(pv(0, "i"), bvar(0, 0))}), {}});
  Expr unhinted_pair = lam(ptuple({pv(0), pv(1)}), add(bvar(0, 0), bvar(0, 1)));
  Expr pair_inside_x = lam(pv(0), lam(ptuple({pv(0), pv(1)}), add(bvar(1, 0), bvar(0, 1))));
  Expr hint_x1 = lam(pv(0, "x1"), lam(pv(0), lam(pv(0), bvar(2, 0))));
  Expr hint_shadows_free = lam(pv(0, "N"), add(bvar(0, 0), var("N")));
  Expr gap = lam(ptuple({pv(0, "a"), pv(2, "b")}), bvar(0, 1));
  std::vector<Case> cases = {
      {"nested lambdas with the same hint", nested_i, "lambda i: lambda i_1: i + i_1"},
      {"side-by-side lambdas restart", side_by_side, "(lambda i: i, lambda i: i)"},
      {"unhinted tuple pattern", unhinted_pair, "lambda (x, x_1): x + x_1"},
      {"unhinted pair inside an x", pair_inside_x, "lambda x: lambda (x_1, x_2): x + x_2"},
      {"hint x1 is not compared with made-up names", hint_x1, "lambda x1: lambda x: lambda x_1: x1"},
      {"bound and free variable share a name", hint_shadows_free, "lambda N: N + N"},
      {"offset without a leaf still takes x", gap, "lambda (a, b): x"},
      {"one-component tuple pattern", lam(ptuple({pv(0, "i")}), bvar(0, 0)), "lambda (i): i"},
      {"empty tuple pattern", lam(ptuple({}), int_(1)), "lambda (): 1"},
      {"free variable in a pattern", lam(Pattern::fvar(Symbol::intern("k")), var("k")), "lambda k: k"},
      {"empty pattern still counts as a binder", lam(ptuple({}), bvar(0, 0)), "lambda (): __dangling_0"},
      {"type hint", lam(pv(0, "i"), mul(subscript(var("W"), {bvar(0, 0)}), subscript(var("x"), {bvar(0, 0)})),
                        scalar(ScalarKind::Natural)),
       "lambda (i: natural): W[i] * x[i]"},
      {"type hint on a tuple pattern", lam(ptuple({pv(0, "i"), pv(1, "j")}), cmp(ComparisonOp::Neq, bvar(0, 0), bvar(0, 1)), int_t()),
       "lambda ((i, j): int): i != j"},
      {"binder index beyond the lambdas", lam(pv(0, "i"), bvar(1, 0)), "lambda i: __dangling_1"},
      {"offset beyond the scope", lam(pv(0, "i"), bvar(0, 1)), "lambda i: __dangling_0"},
      // A list element starts from a fresh context.
      {"list element", lam(pv(0, "i"), Expr::make(node::List{Ls({bvar(0, 0)}), {}})), "lambda i: __dangling_0"},
      {"ascription body is an ascription",
       Expr::make(node::Sig{L(Expr::make(node::Sig{L(var("e")), LT(int_t()), {}})), LT(flt_t()), {}}),
       "(e as int) as float"},
      {"lambda in an ascription is enclosed", Expr::make(node::Sig{L(lam(pv(0, "i"), bvar(0, 0))), LT(arrow(int_t(), int_t())), {}}),
       "(lambda i: i) as (int -> int)"},
  };
  for (const Case& c : cases) EXPECT_EQ(display(c.expr), c.text) << c.what;
}

TEST(PrintLambda, TypeHintSeesTheOuterScope) {
  // The hint of the inner lambda mentions the outer variable by binder 0:
  // the hint is printed in the lambda's own context, not the entered one.
  Expr inner = lam(pv(0, "j"), bvar(0, 0), range_nat(bvar(0, 0)));
  EXPECT_EQ(display(lam(pv(0, "n"), inner)), "lambda n: lambda (j: n): j");
}

TEST(PrintLambda, DisplayedBodiesAndPatterns) {
  EXPECT_EQ(display(mul(bvar(0, 0), int_(2))), "__dangling_0 * 2");
  EXPECT_EQ(display(bvar(2, 0)), "__dangling_2");
  EXPECT_EQ(display(ptuple({pv(0), pv(1), pv(2, "i")})), "(x, x_1, i)");
  EXPECT_EQ(display(pv(0, "i")), "i");
}

TEST(PrintContextTest, LookupsAndCounts) {
  PrintContext fresh;
  EXPECT_FALSE(fresh.innermost_scope().has_value());
  EXPECT_FALSE(fresh.bound_var_entry({0, 3}).has_value());

  PrintContext one = fresh.enter_pattern_scope(ptuple({pv(0, "i"), pv(1), pv(2, "i")}));
  auto scope = one.innermost_scope();
  ASSERT_TRUE(scope.has_value());
  ASSERT_EQ(scope->size(), 3u);
  EXPECT_EQ((*scope)[0], (ScopeEntry{Symbol::intern("i"), 0}));
  EXPECT_EQ((*scope)[1], (ScopeEntry{Symbol::intern("x"), 0}));
  EXPECT_EQ((*scope)[2], (ScopeEntry{Symbol::intern("i"), 1}));
  EXPECT_EQ(one.name_count(Symbol::intern("i")), 2u);

  PrintContext two = one.enter_pattern_scope(pv(0, "k"));
  EXPECT_EQ(two.bound_var_name({1, 2})->str(), "i_1");
  EXPECT_EQ(two.bound_var_name({0, 0})->str(), "k");
  EXPECT_FALSE(two.bound_var_entry({2, 0}).has_value());
  EXPECT_FALSE(two.bound_var_entry({0, 1}).has_value());

  // Entering a scope leaves the starting context as it was.
  EXPECT_EQ(one.scope_depth(), 1u);
  EXPECT_EQ(one.name_count(Symbol::intern("k")), 0u);
  PrintContext p7 = two.with_precedence(7);
  EXPECT_EQ(two.precedence(), 0u);
  EXPECT_EQ(p7.bound_var_name({0, 0})->str(), "k");

  EXPECT_EQ((ScopeEntry{Symbol::intern("i"), 10}).display_name().str(), "i_10");
  EXPECT_EQ(dangling_name(0).str(), "__dangling_0");
}

TEST(PrintContextTest, DeepScopesStayFast) {
  // 200,000 nested scopes of alternating names; lookups reach the outermost.
  PrintContext c;
  const int n = 200000;
  for (int i = 0; i < n; ++i) c = c.enter_pattern_scope(pv(0, i % 2 ? "a" : "b"));
  EXPECT_EQ(c.bound_var_name({n - 1, 0})->str(), "b");
  EXPECT_EQ(c.bound_var_name({0, 0})->str(), "a_" + std::to_string(n / 2 - 1));
  EXPECT_EQ(c.name_count(Symbol::intern("a")), static_cast<std::uint64_t>(n / 2));
}

TEST(PrintContextTest, CountsAgreeWithAReferenceAndStayPersistent) {
  // Names from a small pool mixed with fresh ones, in a scrambled order;
  // after every scope the counts match a plain map, and the contexts made
  // earlier still hold their own counts.
  std::map<std::string, std::uint64_t> reference;
  std::vector<std::pair<PrintContext, std::map<std::string, std::uint64_t>>> kept;
  PrintContext c;
  std::uint64_t state = 7;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::uint64_t r = state >> 33;
    std::string name = r % 3 == 0 ? "fresh" + std::to_string(i) : "p" + std::to_string(r % 17);
    EXPECT_EQ(c.name_count(Symbol::intern(name)), reference[name]) << name;
    c = c.enter_pattern_scope(pv(0, name));
    ++reference[name];
    if (i % 500 == 0) kept.emplace_back(c, reference);
  }
  for (const auto& [name, n] : reference) EXPECT_EQ(c.name_count(Symbol::intern(name)), n) << name;
  for (const auto& [ctx, counts] : kept)
    for (const auto& [name, n] : counts) EXPECT_EQ(ctx.name_count(Symbol::intern(name)), n) << name;
}

TEST(PrintContextTest, DeepScopesOfDistinctNames) {
  // 100,000 nested lambdas, each with a name of its own: entering a scope
  // copies one path of the counts, never the whole table (which took
  // quadratic time and memory).
  PrintContext c;
  const int n = 100000;
  for (int i = 0; i < n; ++i) c = c.enter_pattern_scope(pv(0, "v" + std::to_string(i)));
  EXPECT_EQ(c.bound_var_name({0, 0})->str(), "v" + std::to_string(n - 1));
  EXPECT_EQ(c.bound_var_name({n - 1, 0})->str(), "v0");
  EXPECT_EQ(c.name_count(Symbol::intern("v12345")), 1u);
  EXPECT_EQ(c.name_count(Symbol::intern("v" + std::to_string(n))), 0u);
  Expr e = bvar(0, 0);
  for (int i = 0; i < n; ++i) e = lam(pv(0, "w" + std::to_string(i % 1000 == 0 ? 0 : i)), std::move(e));
  std::string text = display(e);
  // The outermost lambda comes last in the loop; the innermost one is the
  // 100th on its path hinted w0.
  EXPECT_EQ(text.substr(0, 30), "lambda w99999: lambda w99998: ");
  EXPECT_EQ(text.substr(text.size() - 19), "lambda w0_99: w0_99");
}

}  // namespace print_lambda_test
}  // namespace corvane::ast
