// The membership simplification of typed model expressions through the
// seam: what the simplifier is handed from each caller, and the fallback
// to the plain conversion.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_latex/membership.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"

namespace corvane::latex {
namespace membership_test {

using sarvik_ast::ConversionEnv;
using B = sarvik_ast::LaTeXUniverse;
namespace n = ast::node;

struct Call {
  bool approximate;
  std::optional<std::vector<std::string>> facts;  // the debug forms of the fact expressions
};

// Records every membership call; answers with `answer` when it is set.
class Recording final : public sarvik_ast::EgraphSimplifier {
 public:
  std::optional<LExprB> optimize_membership(bool approximate, const LExprB&,
                                            std::optional<sarvik_ast::TypeFacts<B>> facts) const override {
    Call c{approximate, std::nullopt};
    if (facts) {
      c.facts.emplace();
      for (const auto& f : *facts) c.facts->push_back(ast::debug(f.expr) + ": " + ast::debug(f.cvtype()));
    }
    calls.push_back(std::move(c));
    return answer;
  }
  mutable std::vector<Call> calls;
  std::optional<LExprB> answer;
};

struct Installed {
  explicit Installed(const sarvik_ast::EgraphSimplifier* s) { sarvik_ast::install_egraph_simplifier(s); }
  ~Installed() { sarvik_ast::install_egraph_simplifier(nullptr); }
};

// a + b * 2 with every node typed as a float: four typed nodes.
ast::LExpr typed_sum() {
  ast::Extension f = ast::WithType{ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Float), ast::LaTeXMetadata()};
  auto leaf = [&](const char* name) { return ast::LExpr(ast::Expr::make(n::FVar{Symbol::intern(name), f})); };
  auto bin = [&](ast::BinaryNumericOp op, ast::LExpr l, ast::LExpr r) {
    return ast::LExpr(ast::Expr::make(n::OverloadedBinaryNumeric{op, std::move(l), std::move(r), f}));
  };
  return bin(ast::BinaryNumericOp::Add, leaf("a"), bin(ast::BinaryNumericOp::Mul, leaf("b"), leaf("c")));
}

TEST(MembershipWithRules, HandsTheFactsOverExactlyAndFallsBack) {
  ast::LExpr e = typed_sum();
  LExprB plain = sarvik_ast::expression_to_cvexpr<B>(e.inner, ConversionEnv::with_names({}), nullptr);

  // Declining: the plain conversion.
  EXPECT_EQ(optimize_membership_with_rules(ConversionEnv::with_names({}), e), plain);

  Recording rec;
  Installed on(&rec);
  EXPECT_EQ(optimize_membership_with_rules(ConversionEnv::with_names({}), e), plain);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_FALSE(rec.calls[0].approximate);
  ASSERT_TRUE(rec.calls[0].facts);
  // Post-order of the typed nodes, each once.
  const std::string f = "Scalar { kind: Float, mode: Dynamic }";
  const std::vector<std::string> expected{
      R"(FVar("a"): )" + f,
      R"(FVar("b"): )" + f,
      R"(FVar("c"): )" + f,
      R"(Bin { lhs: FVar("b"), operator: Mul, rhs: FVar("c") }: )" + f,
      R"(Bin { lhs: FVar("a"), operator: Add, rhs: Bin { lhs: FVar("b"), operator: Mul, rhs: FVar("c") } }: )" + f,
  };
  EXPECT_EQ(*rec.calls[0].facts, expected);

  // Plain rendering asks approximately, without facts.
  rec.calls.clear();
  EXPECT_EQ(render_expr_latex_optimized(plain, ConversionEnv::with_names({}), 0).to_string(), "a+b\\cdot c");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].approximate);
  EXPECT_FALSE(rec.calls[0].facts);

  // An answer replaces the conversion.
  rec.answer = LExprB::make(sarvik_ast::expr::Str{"simplified"});
  EXPECT_EQ(optimize_membership_with_rules(ConversionEnv::with_names({}), e), *rec.answer);
}

}  // namespace membership_test
}  // namespace corvane::latex
