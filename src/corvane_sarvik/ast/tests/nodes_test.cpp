// The e-graph nodes: text forms of variables, the total order and equality
// with the hash that agrees with them, debug forms, and deep trees.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/nodes.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_ast {
namespace nodes_test {

using ast::debug;
using A = AnalysisUniverse;
using B = LaTeXUniverse;
using E = CVExpr<A>;
using T = CVType<A>;

Variable var(const char* name, std::uint64_t suffix, std::int64_t nonce) {
  return Variable{Symbol::intern(name), suffix, Nonce{nonce}};
}
E v(const char* name, std::uint64_t suffix = 0, std::int64_t nonce = 0) { return E::make(expr::Var{var(name, suffix, nonce)}); }
E num(double x) { return E::make(expr::Scalar{x}); }
E add(E a, E b) { return E::make(expr::Bin<A>{std::move(a), MathBinOp::Add, std::move(b)}); }
T scalar(ast::ScalarKind k) { return T::make(ty::Scalar{k, ast::Stage::Static}); }

TEST(SarvikVariable, TextForms) {
  struct Case {
    Variable v;
    const char* text;
    const char* pattern;
  };
  const Case cases[] = {
      {var("i", 0, 0), "i_0_0", "?i_0_0"},
      {var("i", 0, -3), "i_0_-3", "?i_0_n3"},
      {var("x", 2, -7), "x_2_-7", "?x_2_n7"},
      {var("x", 2, 7), "x_2_7", "?x_2_7"},
      {var("y", UINT64_MAX, INT64_MIN), "y_18446744073709551615_-9223372036854775808",
       "?y_18446744073709551615_n9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.to_string(), c.text);
    EXPECT_EQ(c.v.pattern_var_name(), c.pattern);
  }
}

TEST(SarvikNodes, OrderEqualityAndHashAgree) {
  // Pairs in strictly ascending order.
  const std::pair<E, E> ascending[] = {
      {v("i", 0, -1), v("i", 0, 5)},                     // same name and suffix: by nonce
      {v("i", 0, 9), v("i", 1, 0)},                      // suffix before nonce
      {v("z"), E::make(expr::FVar{Symbol::intern("a")})},  // variant order first
      {num(1.0), num(std::numeric_limits<double>::infinity())},
      {num(std::numeric_limits<double>::infinity()), num(std::nan(""))},  // NaN after every value
      {E::make(expr::Tuple<A>{{num(1)}}), E::make(expr::List<A>{{num(1)}})},
      {E::make(expr::Tuple<A>{}), E::make(expr::List<A>{})},
      {E::make(expr::Tuple<A>{{num(1)}}), E::make(expr::Tuple<A>{{num(1), num(0)}})},  // a prefix first
      {E::make(expr::Tuple<A>{{num(1), num(5)}}), E::make(expr::Tuple<A>{{num(2)}})},
      {add(v("a"), num(2)), add(v("a"), num(3))},
      {E::make(expr::Bin<A>{num(1), MathBinOp::Max, num(1)}), E::make(expr::Bin<A>{num(1), MathBinOp::Min, num(1)})},
  };
  for (const auto& [lo, hi] : ascending) {
    EXPECT_TRUE(lo < hi) << debug(lo) << " < " << debug(hi);
    EXPECT_TRUE(hi > lo);
    EXPECT_NE(lo, hi);
  }
  // Equal values from separate builds, with equal hashes of both kinds.
  const std::pair<E, E> equal[] = {
      {num(std::nan("")), num(-std::nan(""))},
      {num(0.0), num(-0.0)},
      {add(v("a", 1, 4), num(2)), add(v("a", 1, 4), num(2))},
  };
  for (const auto& [a, b] : equal) {
    EXPECT_EQ(a, b);
    EXPECT_TRUE((a <=> b) == 0);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.scoped_hash(), b.scoped_hash());
  }
  // Values that differ only by a nonce, however deep: one structural hash,
  // but the scoped hash tells them apart (in conditions and types too).
  auto in_range = [](const E& i) {
    return Condition<A>{cond::BelongTo<A>{i, E::make(expr::Call<A>{MathPrimOp::Range, {num(10)}}), NoExt{}}};
  };
  auto sum_over = [&](const E& i) {
    return E::make(expr::Fold<A>{ast::OverloadedFoldOp::Sum, {in_range(i)}, add(i, num(1))});
  };
  const std::pair<E, E> renamed[] = {
      {v("i", 0, 1), v("i", 0, 2)},
      {sum_over(v("j", 0, 7)), sum_over(v("j", 0, 8))},
      {E::make(expr::Sig<A>{T::make(ty::RangeNat<A>{v("n", 0, 1)}), num(0)}),
       E::make(expr::Sig<A>{T::make(ty::RangeNat<A>{v("n", 0, 2)}), num(0)})},
  };
  for (const auto& [a, b] : renamed) {
    EXPECT_NE(a, b) << debug(a);
    EXPECT_EQ(a.hash(), b.hash()) << debug(a);
    EXPECT_NE(a.scoped_hash(), b.scoped_hash()) << debug(a);
  }
  EXPECT_EQ(in_range(v("j", 0, 7)).hash(), in_range(v("j", 0, 8)).hash());
  EXPECT_NE(in_range(v("j", 0, 7)).scoped_hash(), in_range(v("j", 0, 8)).scoped_hash());
  EXPECT_NE(v("i", 0, 1).hash(), v("i", 1, 1).hash());
}

// A node stores the hashes its fields give, whichever way make takes to
// them: a node holding no variable takes the scoped hash from the
// structural one, which must stay what hashing the node gives, and a
// variable anywhere below a node, or a condition of it, must still part
// the two.
TEST(SarvikNodes, StoredHashesAreThoseOfTheFields) {
  const E i = v("i", 0, 7);
  const E x = E::make(expr::FVar{Symbol::intern("x")});
  const E range = E::make(expr::Call<A>{MathPrimOp::Range, {num(10)}});
  const Condition<A> over_range{cond::BelongTo<A>{num(3), range, NoExt{}}};
  const E exprs[] = {
      num(2.5),
      num(-0.0),
      x,
      E::make(expr::Str{"a string longer than the inline room"}),
      E::make(expr::Bool{true}),
      E::make(expr::Nothing{}),
      i,
      add(i, num(1.0)),
      E::make(expr::Tuple<A>{{i, num(0.0)}}),
      E::make(expr::Subscript<A>{x, {i, num(1.0)}, {}}),
      // No variable: a row of a long list, and a fold whose condition
      // holds none.
      add(add(E::make(expr::Subscript<A>{x, {num(0.0), num(1.0)}, {}}), num(2.0)), num(1.0)),
      E::make(expr::Fold<A>{ast::OverloadedFoldOp::Sum, {over_range}, num(1.0)}),
      E::make(expr::Sig<A>{T::make(ty::RangeNat<A>{num(4)}), x}),
      // A variable two and three nodes down, beside nodes that hold none,
      // and one reached only through a lambda's type hint or a dict entry.
      add(num(2.0), E::make(expr::Tuple<A>{{x, i}})),
      E::make(expr::Subscript<A>{x, {num(0.0), add(i, num(1.0))}, {}}),
      E::make(expr::Lam<A>{x, num(1.0), T::make(ty::ElementOf<A>{E::make(expr::List<A>{{i}})})}),
      E::make(expr::Dict<A>{{CVExprPair<A>{num(1.0), add(x, i)}}}),
      // A variable in a condition alone.
      E::make(expr::Fold<A>{ast::OverloadedFoldOp::Sum, {Condition<A>{cond::BelongTo<A>{i, range, NoExt{}}}}, x}),
  };
  for (const E& e : exprs) {
    EXPECT_EQ(e.hash(), hash_expr_node<A>(e.v())) << debug(e);
    EXPECT_EQ(e.scoped_hash(), scoped_hash_expr_node<A>(e.v())) << debug(e);
  }
  const T types[] = {
      scalar(ast::ScalarKind::Binary),
      T::make(ty::Bool{}),
      T::make(ty::String{}),
      T::make(ty::LiteralString{{"a", "b"}}),
      T::make(ty::CategoryLabel{"colour"}),
      T::make(ty::Bottom{}),
      T::make(ty::Slice{}),
      T::make(ty::Other{"other"}),
      T::make(ty::RangeNat<A>{i}),
      T::make(ty::ElementOf<A>{i}),
      T::make(ty::Set<A>{T::make(ty::ElementOf<A>{i})}),
      T::make(ty::Set<A>{T::make(ty::ElementOf<A>{add(x, num(1.0))})}),
      T::make(ty::Arrow<A>{scalar(ast::ScalarKind::Binary), T::make(ty::RangeNat<A>{add(i, num(1.0))})}),
  };
  for (const T& t : types) {
    EXPECT_EQ(t.hash(), hash_type_node<A>(t.v())) << debug(t);
    EXPECT_EQ(t.scoped_hash(), scoped_hash_type_node<A>(t.v())) << debug(t);
  }
  // A variable's nonce still parts the scoped hashes of types that hold it.
  const T seven = T::make(ty::RangeNat<A>{v("i", 0, 7)});
  const T eight = T::make(ty::RangeNat<A>{v("i", 0, 8)});
  EXPECT_NE(seven.scoped_hash(), eight.scoped_hash());
  EXPECT_EQ(seven.hash(), eight.hash());
}

TEST(SarvikNodes, ConditionsAndTypes) {
  using CB = Condition<B>;
  auto eb = [](double x) { return CVExpr<B>::make(expr::Scalar{x}); };
  CB let{cond::Let<B>{eb(1), eb(2)}};
  CB general{cond::BelongTo<B>{eb(1), eb(2), ast::SetKind::General}};
  CB natural{cond::BelongTo<B>{eb(1), eb(2), ast::SetKind::Natural}};
  CB such{cond::SuchThat<B>{eb(1)}};
  EXPECT_LT(let, general);
  EXPECT_LT(general, natural);  // the set kind takes part in the order
  EXPECT_LT(natural, such);
  EXPECT_NE(general.hash(), natural.hash());

  auto array = [](bool jagged) {
    return T::make(ty::ArrayLike<A>{scalar(ast::ScalarKind::Float), {ArrayDim<A>{dim::InferredFromData{}}}, jagged});
  };
  EXPECT_NE(array(false), array(true));
  EXPECT_LT(array(false), array(true));
  EXPECT_EQ(array(true), array(true));
  ArrayDim<A> inferred{dim::InferredFromData{}};
  ArrayDim<A> fixed{dim::Fixed<A>{scalar(ast::ScalarKind::Natural)}};
  ArrayDim<A> at_most{dim::AtMost<A>{scalar(ast::ScalarKind::Binary)}};
  EXPECT_LT(inferred, fixed);
  EXPECT_LT(fixed, at_most);
  // A lambda without a type hint orders before one with a hint.
  E bare = E::make(expr::Lam<A>{v("i"), v("i"), std::nullopt});
  E hinted = E::make(expr::Lam<A>{v("i"), v("i"), scalar(ast::ScalarKind::Binary)});
  EXPECT_LT(bare, hinted);
  EXPECT_NE(bare.hash(), hinted.hash());
}

TEST(SarvikNodes, DebugForms) {
  EXPECT_EQ(debug(var("x", 0, 0)), R"(Var { name: "x", suffix: 0, nonce: Nonce(0) })");
  EXPECT_EQ(debug(E::make(expr::Nothing{})), "Nothing");
  EXPECT_EQ(debug(add(E::make(expr::FVar{Symbol::intern("N")}), num(1.5))),
            R"(Bin { lhs: FVar("N"), operator: Add, rhs: Scalar(1.5) })");
  EXPECT_EQ(debug(E::make(expr::Call<A>{MathPrimOp::LenAt, {}})), "Call { function: LenAt, args: [] }");
  EXPECT_EQ(debug(T::make(ty::ArrayLike<A>{scalar(ast::ScalarKind::Float), {}, false})),
            "ArrayLike { element: Scalar { kind: Float, mode: Static }, shape: [], jagged: false }");
  EXPECT_EQ(debug(ArrayDim<A>{dim::InferredFromData{}}), "InferredFromData");
  EXPECT_EQ(debug(Condition<B>{cond::BelongTo<B>{CVExpr<B>::make(expr::Bool{true}), CVExpr<B>::make(expr::Nothing{}),
                                                 ast::SetKind::Natural}}),
            "BelongTo { element: Bool(true), set: Nothing, ext: Natural }");
  EXPECT_EQ(debug(CVExpr<B>::make(expr::Subscript<B>{CVExpr<B>::make(expr::FVar{Symbol::intern("x")}),
                                                     {CVExpr<B>::make(expr::Scalar{0})},
                                                     {ast::SubscriptStyle::Sup}})),
            R"(Subscript { base: FVar("x"), subscripts: [Scalar(0.0)], ext: [Sup] })");
  EXPECT_EQ(debug(E::make(expr::Lam<A>{E::make(expr::Str{"p"}), num(0), std::nullopt})),
            R"(Lam { pattern: Str("p"), body: Scalar(0.0), type_hint: OptionalCVType(None) })");
  EXPECT_EQ(debug(E::make(expr::Lam<A>{E::make(expr::Str{"p"}), num(0), T::make(ty::Bool{})})),
            R"(Lam { pattern: Str("p"), body: Scalar(0.0), type_hint: OptionalCVType(Some(Bool)) })");
}

// A million levels, fewer in sanitizer builds.
const int kDepth = corvane::testing::deep_test_depth();

E chain(double leaf) {
  E x = num(leaf);
  for (int i = 0; i < kDepth; ++i) x = add(std::move(x), v("i", 0, i));
  return x;
}

TEST(SarvikNodes, DeepTreesCompareHashAndDie) {
  E a = chain(1);
  E b = chain(1);
  E c = chain(2);
  EXPECT_FALSE(a.same_node(b));
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a, b);
  EXPECT_TRUE((a <=> b) == 0);
  // The leaves differ at the bottom of the chain.
  EXPECT_NE(a, c);
  EXPECT_LT(a, c);
  // A type holding a deep expression compares and dies the same way.
  T ta = T::make(ty::RangeNat<A>{a});
  T tb = T::make(ty::RangeNat<A>{b});
  EXPECT_EQ(ta, tb);
  // The debug form stops with the internal error instead of overflowing the stack.
  EXPECT_THROW(debug(a), InternalError);
  a = num(0);
  b = num(0);
}

}  // namespace nodes_test
}  // namespace corvane::sarvik_ast
