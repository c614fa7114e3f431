// The nesting depth that sizes the typing stack, and the bounded form of it
// that refuses a tree past a limit without walking the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_typing/tests/spine_fixtures.h"
#include "corvane_typing/typing_depth.h"
#include "support/tests/deep_depth.h"

namespace corvane::typing::testing {
namespace typing_depth_test {

struct Case {
  std::string what;
  LExpr tree;
  std::size_t depth;
};

std::vector<Case> cases() {
  // Shared below a tuple both directly (level 2) and under an application
  // (level 3): the deeper path counts, whichever of the two is met first.
  const LExpr shared = u_app_chain(3, u_var("x"));
  // Each level holds the one below twice: 2^40 paths to the bottom, which
  // only a walk that marks what it has seen gets through.
  LExpr doubled = u_var("x");
  for (int level = 0; level < 40; ++level) doubled = u_tuple({doubled, doubled});
  // More nodes than a walk without marks visits before it leaves the
  // answer to the one with them, the deepest one last.
  std::vector<LExpr> wide(600, u_var("x"));
  wide.back() = u_app_chain(3, u_var("x"));
  return {
      {"a leaf", u_var("x"), 1},
      {"an application of names", u_app(u_var("f"), u_var("x")), 2},
      {"a chain of five applications", u_app_chain(5, u_int(2)), 6},
      {"the expression in a signature's type", u_sig(u_int(2), L(u_rng(u_app(u_var("f"), u_var("n"))))), 4},
      {"a lambda's type hint", u_lam(u_bvar(0, 0), L(u_elem(u_app(u_var("f"), u_var("s"))))), 4},
      {"a shared node met shallow first", u_tuple({shared, u_app(u_var("f"), shared)}), 6},
      {"a shared node met deep first", u_tuple({u_app(u_var("f"), shared), shared}), 6},
      {"a node shared twice at each of 40 levels", doubled, 41},
      {"a tuple of 600 components", u_tuple(wide), 5},
  };
}

// Every case at limits around its depth, so that a walk stopping too early
// or too late, or a thread's buffers carrying a node marked seen into the
// next walk, shows as a wrong answer.
void expect_depths(const std::vector<Case>& table) {
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(typing_nesting_depth(c.tree), c.depth);
    for (std::size_t limit : {std::size_t{0}, c.depth - 1, c.depth, c.depth + 1, std::size_t{64}}) {
      EXPECT_EQ(typing_nesting_depth_exceeds(c.tree, limit), c.depth > limit) << "limit " << limit;
    }
  }
}

TEST(TypingDepth, BoundedWalkAgreesWithTheDepth) {
  const std::vector<Case> table = cases();
  expect_depths(table);
  // Walked again on the same thread's buffers, each case gives the same.
  expect_depths(table);
}

TEST(TypingDepth, DeepChainIsRefusedAtTheLimitAndMeasuredInFull) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  const LExpr chain = u_app_chain(depth, u_int(2));
  EXPECT_TRUE(typing_nesting_depth_exceeds(chain, 64));
  EXPECT_TRUE(typing_nesting_depth_exceeds(chain, depth));
  EXPECT_FALSE(typing_nesting_depth_exceeds(chain, depth + 1));
  EXPECT_EQ(typing_nesting_depth(chain), depth + 1);
  // The buffers a long walk grew are given back or reset, not carried over.
  expect_depths(cases());
}

}  // namespace typing_depth_test
}  // namespace corvane::typing::testing
