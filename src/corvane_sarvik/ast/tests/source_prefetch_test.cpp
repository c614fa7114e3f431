// The read-ahead of trees: every shape of input is stepped through its
// whole window, a tree freed as soon as its window closes (a read past it
// is a use after free under the sanitizers), and deep or wide trees are
// followed only so far, without recursion.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_sarvik/ast/source_prefetch.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_ast {
namespace source_prefetch_test {

using ast::LExpr;
namespace n = ast::node;

LExpr deep_chain(int depth) {
  LExpr e = ast::make_int(0);
  for (int i = 0; i < depth; ++i) e = ast::make_binary(ast::BinaryNumericOp::Add, std::move(e), ast::make_fvar("x"));
  return e;
}

LExpr wide_list(int width) {
  std::vector<LExpr> elements;
  for (int i = 0; i < width; ++i) elements.push_back(ast::make_subscript(ast::make_fvar("x"), ast::make_int(i)));
  return LExpr(ast::Expr::make(n::List{std::move(elements), {}}));
}

TEST(SourcePrefetch, EveryTreeIsReadOnlyWithinItsWindow) {
  // What each case holds is named in its first field; a fault is a crash
  // or a sanitizer's report at the step that reads it.
  struct Case {
    const char* what;
    std::optional<LExpr> left;
    std::optional<LExpr> right;
  };
  const int depth = corvane::testing::deep_test_depth();
  std::vector<Case> cases;
  cases.push_back({"no trees", std::nullopt, std::nullopt});
  cases.push_back({"a leaf beside none", ast::make_int(1), std::nullopt});
  cases.push_back({"an empty handle", LExpr(), ast::make_fvar("y")});
  cases.push_back({"a chain as deep as the deep tests", deep_chain(depth), ast::make_int(1)});
  cases.push_back({"a list far wider than a tree is followed", wide_list(10000), deep_chain(3)});
  cases.push_back({"a binder", ast::make_lam(ast::Pattern::bvar(0, ast::Located<ast::IrrelevantName>(
                                                                       ast::IrrelevantName{Symbol::intern("i")})),
                                            ast::make_bvar(0, 0)),
                   ast::make_int(2)});
  // Each case's trees are handed to one step and freed once the window
  // of kAhead further steps has passed; each case is repeated so that
  // trees of every case share the window.
  SourcePrefetch prefetch;
  std::deque<Case> alive;
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      alive.push_back(c);
      const Case& held = alive.back();
      const std::array<const ast::Expr*, 2> roots{held.left ? &held.left->inner : nullptr,
                                                  held.right ? &held.right->inner : nullptr};
      prefetch.step(roots);
      if (alive.size() > SourcePrefetch::kAhead) alive.pop_front();
    }
  }
  for (std::size_t k = 0; k < SourcePrefetch::kAhead; ++k) {
    prefetch.step({});
    alive.pop_front();
  }
  EXPECT_TRUE(alive.empty());
}

}  // namespace source_prefetch_test
}  // namespace corvane::sarvik_ast
