// The engine behind the seam: the comprehensions that expression
// conversion builds (analysis universe) and what set optimisation makes of
// them, typed and untyped, at 1 and 15 worker threads; a failed run is a
// decline.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/ast/tests/set_text.h"
#include "corvane_sarvik/simplifier/engine_simplifier.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/deep_stack.h"

namespace corvane::sarvik_simplifier {
namespace engine_simplifier_test {

using namespace sarvik_ast;
using namespace sarvik_ast::set_text;

// Installs a simplifier for one scope.
struct Installed {
  explicit Installed(const EgraphSimplifier* s) { install_egraph_simplifier(s); }
  ~Installed() { install_egraph_simplifier(nullptr); }
};

LExpr natural(const char* name) {
  ast::Type type = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  return mk(ast::Expr::make(n::FVar{sym(name), ast::WithType{type, ast::LaTeXMetadata()}}));
}

// The comprehension of the expression, with or without a type table (the
// placeholders typed as naturals when with).
std::string comprehension_of(const LExpr& e, bool typed) {
  CVExprTypeTable<A> table;
  Show<A> show;
  return show.comprehension(
      set_expression_to_comprehension<A>(e.inner, ConversionEnv::default_env(), typed ? &table : nullptr));
}

struct Row {
  const char* what;
  LExpr (*expr)(bool typed);
  const char* built;
  const char* result;
};

LExpr placeholder(const char* name, bool typed) { return typed ? natural(name) : fv(name); }
LExpr y_of(LExpr index) { return ast::make_subscript(fv("y"), std::move(index)); }
LExpr at_least(LExpr a, LExpr b) { return compare(ast::ComparisonOp::Geq, std::move(a), std::move(b)); }

const Row kRows[] = {
    {"a flat_map of maps",
     [](bool t) { return flat_map(lam("q", map(lam("r", y_of(bv(0))), placeholder("M", t))), placeholder("N", t)); },
     "{x_0 : q_0 ∈ N; r_0 ∈ M; x_0 := y[r_0]}", "{y[r_0] : q_0 ∈ N; r_0 ∈ M}"},
    {"set(...) of it",
     [](bool t) {
       return to_set(flat_map(lam("q", map(lam("r", y_of(bv(0))), placeholder("M", t))), placeholder("N", t)));
     },
     "{x_0 : q_0 ∈ N; r_0 ∈ M; x_0 := y[r_0]}", "{y[r_0] : q_0 ∈ N; r_0 ∈ M}"},
    {"a map over a filter",
     [](bool t) {
       return map(lam("q", y_of(bv(0))), filter(lam("q", at_least(bv(0), ast::make_int(1))), placeholder("M", t)));
     },
     "{y[q_0] : q_1 ∈ M; if q_1 >= Scalar(1.0); q_0 := q_1}", "{y[q_0] : q_0 ∈ M; if q_0 >= Scalar(1.0)}"},
    {"a flat_map of filters",
     [](bool t) {
       return flat_map(lam("q", filter(lam("x", at_least(bv(0), ast::make_bvar(1, 0))), placeholder("M", t))),
                       placeholder("N", t));
     },
     "{x_0 : q_0 ∈ N; x_1 ∈ M; if x_1 >= q_0; x_0 := x_1}", "{x_0 : q_0 ∈ N; x_0 ∈ M; if x_0 >= q_0}"},
    {"a filter over a map stays",
     [](bool t) {
       return filter(lam("q", at_least(bv(0), ast::make_int(1))), map(lam("r", y_of(bv(0))), placeholder("M", t)));
     },
     "{q_0 : r_0 ∈ M; q_0 := y[r_0]; if q_0 >= Scalar(1.0)}",
     "{q_0 : r_0 ∈ M; q_0 := y[r_0]; if q_0 >= Scalar(1.0)}"},
};

TEST(EngineSimplifier, BuiltAndOptimisedComprehensions) {
  for (bool typed : {false, true}) {
    for (const Row& row : kRows) {
      EXPECT_EQ(comprehension_of(row.expr(typed), typed), row.built) << row.what << (typed ? ", typed" : "");
    }
  }
  Installed engine(&engine_simplifier());
  for (std::size_t threads : {1u, 15u}) {
    sarvik::ScopedThreadCount count(threads);
    for (bool typed : {false, true}) {
      for (const Row& row : kRows) {
        EXPECT_EQ(comprehension_of(row.expr(typed), typed), row.result)
            << row.what << (typed ? ", typed" : "") << ", " << threads << " threads";
      }
    }
  }
}

// A sum converts its operand through the seam: the fold takes the
// optimised comprehension's conditions and its term as body.
TEST(EngineSimplifier, FoldsTakeTheOptimisedComprehension) {
  Installed engine(&engine_simplifier());
  const LExpr e = sum(flat_map(lam("q", map(lam("r", y_of(bv(0))), fv("M"))), fv("N")));
  Show<A> show;
  EXPECT_EQ(show.expr(expression_to_cvexpr<A>(e.inner, ConversionEnv::default_env(), nullptr)),
            "Sum{y[r_0] : q_0 ∈ N; r_0 ∈ M}");
}

// A run that fails (here the encoder, on a term too deep for the capped
// stack) is a decline, so conversion keeps what it built; without an
// assignment there is no run, and the comprehension comes back as it is.
TEST(EngineSimplifier, AFailedRunDeclinesAndNoAssignmentSkipsTheRun) {
  using E = CVExpr<A>;
  E chain = E::make(expr::FVar{sym("a")});
  for (int k = 0; k < 1'000'000; ++k) {
    chain = E::make(expr::Bin<A>{chain, MathBinOp::Add, E::make(expr::Scalar{1.0})});
  }
  sarvik_ast::expr::Var bound;
  bound.var = sarvik_ast::Variable{Symbol::intern("v"), 0, sarvik_ast::Nonce{3}};
  const E v = E::make(bound);
  const Comprehension<A> with_let{v, {Condition<A>{cond::Let<A>{v, chain}}}};
  const Comprehension<A> with_member{v, {Condition<A>{cond::BelongTo<A>{v, chain, NoExt{}}}}};
  const Comprehension<A> bare{chain, {}};
  // Only the comprehension with an assignment may be changed, so only it
  // is handed to the optimisation by a conversion.
  EXPECT_TRUE(engine_simplifier().may_optimize_sets(with_let));
  EXPECT_FALSE(engine_simplifier().may_optimize_sets(with_member));
  EXPECT_FALSE(engine_simplifier().may_optimize_sets(bare));
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{2} << 20);
  const auto declined = engine_simplifier().optimize_sets(with_let, {});
  const auto member = engine_simplifier().optimize_sets(with_member, {});
  const auto kept = engine_simplifier().optimize_sets(bare, {});
  set_max_deep_stack_bytes_for_testing(previous);
  EXPECT_FALSE(declined.has_value());
  ASSERT_TRUE(member.has_value());
  EXPECT_TRUE(member->conditions == with_member.conditions && member->term.same_node(v));
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->term.same_node(chain));
  EXPECT_TRUE(kept->conditions.empty());
}

}  // namespace engine_simplifier_test
}  // namespace corvane::sarvik_simplifier
