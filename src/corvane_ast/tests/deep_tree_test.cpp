// Trees as deep as a Python loop makes them: a 1,000,000-deep left chain
// (e = e + x[i]) and 1,000,000 nested lambdas must survive building,
// copying, comparing, hashing, every walk and destruction without
// touching the depth of the C stack.
#include <gtest/gtest.h>

#include "corvane_ast/abstract.h"
#include "corvane_ast/builders.h"
#include "corvane_ast/free_vars.h"
#include "corvane_ast/instantiate.h"
#include "corvane_ast/structural.h"
#include "support/tests/deep_depth.h"

namespace corvane::ast {
namespace deep_tree_test {

// A million levels, fewer in sanitizer builds (CORVANE_DEEP_TEST_DEPTH).
const int kDepth = corvane::testing::deep_test_depth();

// x[first] + x[first + 1] + ... + x[first + kDepth], left-deep.
LExpr chain(std::string_view var, std::int64_t first) {
  LExpr x = make_fvar(var);
  LExpr e = make_subscript(x, make_int(first));
  for (int i = 1; i <= kDepth; ++i) e = make_binary(BinaryNumericOp::Add, e, make_subscript(x, make_int(first + i)));
  return e;
}

std::size_t count_free(const LExpr& e) {
  FreeVarIter it = free_vars(e.inner);
  std::size_t n = 0;
  while (it.next()) ++n;
  return n;
}

TEST(DeepTree, LeftChainOfAMillionLevels) {
  LExpr a = chain("x", 0);
  LExpr copy = a;
  EXPECT_TRUE(copy.inner.same_node(a.inner));
  EXPECT_EQ(count_free(a), static_cast<std::size_t>(kDepth) + 1);
  std::size_t in_place = 0;
  for_each_free_var(a.inner, [&](Symbol) { ++in_place; });
  EXPECT_EQ(in_place, static_cast<std::size_t>(kDepth) + 1);

  const Symbol x = Symbol::intern("x");
  LExpr closed = abstract_fvars(a, 0, std::span<const Symbol>(&x, 1));
  EXPECT_EQ(count_free(closed), 0u);
  EXPECT_FALSE(structural_eq(closed.inner, a.inner));

  // Instantiation rebuilds every level: an equal tree of distinct nodes,
  // so equality and hashing walk the whole depth.
  LExpr reopened = instantiate(closed, 0, std::vector<LExpr>{make_fvar(x)});
  EXPECT_FALSE(reopened.inner.same_node(a.inner));
  EXPECT_TRUE(structural_eq(reopened.inner, a.inner));
  EXPECT_EQ(structural_hash(reopened.inner), structural_hash(a.inner));

  // Differs only at the deepest leaf, which the comparison reaches last.
  LExpr other = chain("x", -1);
  EXPECT_FALSE(structural_eq(a.inner, other.inner));
  EXPECT_NE(structural_hash(a.inner), structural_hash(other.inner));

  // A broken invariant at the bottom is reported, not a crash.
  EXPECT_THROW((void)instantiate(closed, 0, std::vector<LExpr>{}), InternalError);

  // Every tree is released here; destruction is iterative.
  a = LExpr();
  copy = LExpr();
  closed = LExpr();
  reopened = LExpr();
  other = LExpr();
}

TEST(DeepTree, AMillionNestedLambdas) {
  // λ.λ. ... λ. (y + BVar(kDepth - 1, 0)): the innermost body refers to the
  // outermost binder, which instantiation at depth 0 of the outermost body
  // opens.
  LExpr body = make_binary(BinaryNumericOp::Add, make_fvar("y"), make_bvar(kDepth - 1, 0));
  for (int i = 1; i < kDepth; ++i) body = make_lam(Pattern::bvar(0), body);
  EXPECT_EQ(count_free(body), 1u);

  LExpr opened = open_with_fvars(body, std::vector<Symbol>{Symbol::intern("p")});
  EXPECT_EQ(count_free(opened), 2u);
  LExpr closed = abstract_fvars(opened, 0, std::vector<Symbol>{Symbol::intern("p")});
  EXPECT_TRUE(structural_eq(closed.inner, body.inner));
  EXPECT_EQ(structural_hash(closed.inner), structural_hash(body.inner));
}

// {0: {1: {2: ... x}}}: a dictionary literal nested a million deep.
LExpr nested_dicts() {
  LExpr d = make_fvar("x");
  for (int i = 0; i < kDepth; ++i) {
    DictEntries entries;
    entries.insert_or_assign(make_int(i), d);
    d = LExpr(Expr::make(node::Dict{std::move(entries), LaTeXMetadata()}));
  }
  return d;
}

TEST(DeepTree, AMillionNestedDictionariesThroughTheWalks) {
  LExpr d = nested_dicts();
  EXPECT_EQ(count_free(d), 1u);
  const Symbol x = Symbol::intern("x");
  LExpr closed = abstract_fvars(d, 0, std::span<const Symbol>(&x, 1));
  EXPECT_EQ(count_free(closed), 0u);
  LExpr reopened = instantiate(closed, 0, std::vector<LExpr>{make_fvar("y")});
  EXPECT_EQ(free_vars(reopened.inner).next()->name, Symbol::intern("y"));
}

// Dictionary entries are hashed and compared on the walks' explicit
// stacks, so nesting literals a million deep needs no deep C stack.
TEST(DeepTree, AMillionNestedDictionariesHashAndCompare) {
  LExpr a = nested_dicts();
  LExpr b = nested_dicts();
  EXPECT_EQ(structural_hash(a.inner), structural_hash(b.inner));
  EXPECT_TRUE(structural_eq(a.inner, b.inner));
}

// e = e + e repeated: a small graph of shared nodes that stands for a tree
// of 2^64 leaves. Hashing and comparing visit each shared node once.
TEST(DeepTree, SharedSubtreesAreHashedAndComparedOnce) {
  auto doubling = [](std::string_view var, int times) {
    LExpr e = make_fvar(var);
    for (int i = 0; i < times; ++i) e = make_binary(BinaryNumericOp::Add, e, e);
    return e;
  };
  LExpr a = doubling("x", 64), b = doubling("x", 64), c = doubling("y", 64);
  EXPECT_EQ(structural_hash(a.inner), structural_hash(b.inner));
  EXPECT_TRUE(structural_eq(a.inner, b.inner));
  EXPECT_FALSE(structural_eq(a.inner, c.inner));
  EXPECT_NE(structural_hash(a.inner), structural_hash(c.inner));
}

}  // namespace deep_tree_test
}  // namespace corvane::ast
