// Node depth: expression and type levels both count, and a node shared
// along many paths is not walked once per path.
#include <gtest/gtest.h>

#include "corvane_sarvik/ast/node_depth.h"

namespace corvane::sarvik_ast {
namespace node_depth_test {

using A = AnalysisUniverse;
using E = CVExpr<A>;
using T = CVType<A>;

TEST(NodeDepth, ExpressionAndTypeLevelsCount) {
  const E leaf = E::make(expr::Scalar{1});
  const T set_of_bool = T::make(ty::Set<A>{T::make(ty::Bool{})});
  struct Case {
    const char* what;
    E node;
    std::size_t depth;
  };
  const Case cases[] = {
      {"a leaf", leaf, 1},
      {"an operation", E::make(expr::Bin<A>{leaf, MathBinOp::Add, E::make(expr::Tuple<A>{{leaf}})}), 3},
      {"a signature's type", E::make(expr::Sig<A>{set_of_bool, leaf}), 3},
      {"a lambda's hint", E::make(expr::Lam<A>{leaf, leaf, T::make(ty::RangeNat<A>{E::make(expr::Tuple<A>{{leaf}})})}),
       4},
      {"a comprehension's conditions",
       E::make(expr::SetComprehension<A>{leaf, {Condition<A>{cond::SuchThat<A>{E::make(expr::List<A>{{leaf}})}}}}), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(node_depth(c.node), c.depth) << c.what;
  EXPECT_EQ(node_depth(set_of_bool), 2u);

  // Each level holds the one below twice: 2^200 paths, 201 levels.
  E shared = leaf;
  for (int i = 0; i < 200; ++i) shared = E::make(expr::Bin<A>{shared, MathBinOp::Mul, shared});
  EXPECT_EQ(node_depth(shared), 201u);
}

}  // namespace node_depth_test
}  // namespace corvane::sarvik_ast
