// Comprehensions back into Map, FlatMap and Filter chains: the generator
// and its pattern, the fold of the further conditions, lambda patterns and
// the names binders bind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_sarvik/ast/binder_variables.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_sarvik/tests/back_conversion_fixtures.h"

namespace corvane::sarvik_conversion {
namespace comprehension_to_expression_test {

using namespace back_testing;
namespace n = ast::node;
using ast::LExpr;

// Splits condition lists into a generator (names, pattern, source) and checks how a comprehension
// node becomes a Map over that source. The expected trees are put together by hand with small
// wrappers over the model's node constructors. In them a bound variable is a pair of numbers: how
// many lambdas out its binder lies, then its slot in that binder's pattern. The split is tested on
// its own first, then as part of a whole comprehension and a fold, then on failing input. Lambda
// patterns and binder names come last and work without the split.
Symbol sym(const char* s) { return Symbol::intern(s); }
ast::Pattern slot(std::uint64_t offset) { return ast::Pattern::bvar(offset); }
// slots(2) is the pattern (slot 0, slot 1) and slots(0) the empty tuple. slots(1) would be a tuple
// of one element, which is not the same pattern as slot(0).
ast::Pattern slots(std::uint64_t count) {
  std::vector<ast::LPattern> leaves;
  for (std::uint64_t i = 0; i < count; ++i) leaves.emplace_back(slot(i));
  return ast::Pattern::tuple(std::move(leaves));
}
LExpr mk(ast::Expr e) { return LExpr(std::move(e)); }
LExpr tuple_of(std::vector<LExpr> items) { return mk(ast::Expr::make(n::Tuple{std::move(items), {}})); }
LExpr map(LExpr f, LExpr arg) { return mk(ast::Expr::make(n::Map{std::move(f), std::move(arg), {}})); }
LExpr flat_map(LExpr f, LExpr arg) { return mk(ast::Expr::make(n::FlatMap{std::move(f), std::move(arg), {}})); }
LExpr filter(LExpr p, LExpr arg) { return mk(ast::Expr::make(n::Filter{std::move(p), std::move(arg), {}})); }
// Numbers depend on where the variable is used: in the body of lambda i: lambda j, i is bv(1, 0)
// and j is bv(0, 0), but outside the inner lambda i is bv(0, 0).
LExpr bv(std::uint64_t binder, std::uint64_t offset) { return ast::make_bvar(binder, offset); }
LExpr index(const char* base, LExpr i) { return ast::make_subscript(ast::make_fvar(base), std::move(i)); }
// The node-side twin of the overload above. The argument type picks between them, so a case can
// write index("T", i) in its input and index("T", bv(0, 0)) in its expected source.
E index(const char* base, E i) { return E::make(sx::Subscript<A>{fvar(base), {std::move(i)}, {}}); }

// A failed split is recorded as a test failure, and a dummy generator without names and with
// source 0 is returned, so the remaining rows of a table still run.
ComprehensionGenerator split(std::vector<C> conditions) {
  auto r = comprehension_split_conditions(conditions);
  if (!r.ok()) {
    ADD_FAILURE() << r.error().message();
    return ComprehensionGenerator{{}, ast::LPattern(slots(0)), ast::make_int(0)};
  }
  return std::move(r).value();
}

TEST(ComprehensionToExpression, TheGeneratorBindsTheNamesOfItsElement) {
  struct Case {
    const char* what;
    E element;
    std::vector<Symbol> names;
    ast::Pattern pattern;
  };
  // Expected names are the text forms of the variables: the name and both numbers joined by
  // underscores, with the minus sign kept. var("k", 2, -1) gives k_2_-1, and var("i") gives i_0_0.
  const Case cases[] = {
      {"one variable: a single slot, not a one-element tuple", var("x", 0, 4), {sym("x_0_4")}, slot(0)},
      {"a nested tuple binds flat, in order", tuple({var("i"), tuple({var("j"), var("k", 2, -1)})}),
       {sym("i_0_0"), sym("j_0_0"), sym("k_2_-1")}, slots(3)},
      {"a literal binds nothing: an empty tuple", scalar(1), {}, slots(0)},
  };
  for (const Case& c : cases) {
    const ComprehensionGenerator g = split({belong_to(c.element, fvar("S"))});
    EXPECT_EQ(g.names, c.names) << c.what;
    // The expected slots carry no name hints while the generator's slots do, and the two still
    // compare equal. A wrong hint would go unnoticed here, which is why the hints are read out one
    // by one below.
    EXPECT_EQ(g.pattern.inner, c.pattern) << c.what;
    EXPECT_EQ(g.source.inner, ast::make_fvar("S").inner) << c.what;
  }
  // Each slot is hinted by its name; (i, (j, k)) takes offsets 0, 1, 2.
  const ComprehensionGenerator nested = split({belong_to(tuple({var("i"), tuple({var("j"), var("k")})}), fvar("S"))});
  const auto& leaves = std::get<ast::pat::Tuple>(nested.pattern.inner.v).patterns;
  // The loop below indexes leaves 0 to 2, so a shorter tuple has to end the test here.
  ASSERT_EQ(leaves.size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) {
    const auto& leaf = std::get<ast::pat::BVar>(leaves[i].inner.v);
    EXPECT_EQ(leaf.var_offset, i);
    EXPECT_EQ(leaf.name_hint->inner.name, nested.names[i]);
  }
}

// Conditions after the first wrap the source from left to right. A membership or a let puts a
// FlatMap around it, whose inner Map rebuilds the tuple of the names bound so far; a filter puts a
// Filter around it and adds no name.
TEST(ComprehensionToExpression, FurtherConditionsExtendTheSource) {
  const E i = var("i", 0, 1), j = var("j", 0, 2), k = var("k", 0, 3);
  const LExpr S = ast::make_fvar("S");
  struct Case {
    const char* what;
    std::vector<C> conditions;
    std::size_t names;
    LExpr source;
  };
  // T[i] is the argument of the inner Map and lies outside its lambda, so i is bv(0, 0) there but
  // bv(1, 0) in the lambda's body. When i is rebound, T[bv(0, 0)] still reads the old i, while the
  // body returns bv(0, 0), the new one. Keeping both would leave two slots for one name.
  const Case cases[] = {
      {"no further condition leaves the source", {belong_to(i, fvar("S"))}, 1, S},
      // S.flat_map(lambda i: T[i].map(lambda j: (i, j)))
      {"a membership pairs the old and the new variable",
       {belong_to(i, fvar("S")), belong_to(j, index("T", i))}, 2,
       flat_map(ast::make_lam(slot(0), map(ast::make_lam(slot(0), tuple_of({bv(1, 0), bv(0, 0)})), index("T", bv(0, 0)))),
                S)},
      // The rebound i leaves the list: the tuple no longer carries the old value.
      {"a membership that rebinds i", {belong_to(i, fvar("S")), belong_to(i, index("T", i))}, 1,
       flat_map(ast::make_lam(slot(0), map(ast::make_lam(slot(0), bv(0, 0)), index("T", bv(0, 0)))), S)},
      // A tuple element: a flat two-slot pattern for the inner lambda.
      {"a membership of a pair", {belong_to(i, fvar("S")), belong_to(tuple({j, k}), fvar("P"))}, 3,
       flat_map(ast::make_lam(slot(0), map(ast::make_lam(slots(2), tuple_of({bv(1, 0), bv(0, 0), bv(0, 1)})),
                                           ast::make_fvar("P"))),
                S)},
      // S.flat_map(lambda i: [i + 1].map(lambda k: (i, k)))
      {"a let ranges over the list of its value",
       {belong_to(i, fvar("S")), let(k, bin(i, MathBinOp::Add, scalar(1)))}, 2,
       flat_map(ast::make_lam(slot(0), map(ast::make_lam(slot(0), tuple_of({bv(1, 0), bv(0, 0)})),
                                           mk(ast::Expr::make(n::List{
                                               {ast::make_binary(ast::BinaryNumericOp::Add, bv(0, 0), ast::make_int(1))},
                                               {}})))),
                S)},
      // From two variables on, filters take the tuple.
      {"a filter over two variables",
       {belong_to(tuple({i, j}), fvar("S")), such_that(bin(i, MathBinOp::Lt, j))}, 2,
       filter(ast::make_lam(slots(2), mk(ast::Expr::make(n::OverloadedComparison{
                                          ast::Comparison{ast::ComparisonOp::Lt, bv(0, 0), bv(0, 1), {}}}))),
              S)},
  };
  for (const Case& c : cases) {
    const ComprehensionGenerator g = split(c.conditions);
    // The count shows what a condition adds: i in S followed by i in T[i] stays at one name, while
    // i in S followed by (j, k) in P gives three.
    EXPECT_EQ(g.names.size(), c.names) << c.what;
    EXPECT_EQ(g.source.inner, c.source.inner) << c.what << "\n" << ast::display(g.source);
  }
}

TEST(ComprehensionToExpression, AComprehensionIsAMapOverItsSource) {
  // term over [x in S, y in T[x], c(x, y)]:
  // map(lambda (x, y): term, filter(lambda (x, y): c, S.flat_map(lambda x: T[x].map(lambda y: (x, y)))))
  const E x = var("x"), y = var("y");
  // The filter compares x with y, so it has to follow both memberships. By then the two are slots
  // 0 and 1 of a single tuple and no longer belong to separate lambdas.
  const E node = comprehension(bin(x, MathBinOp::Mul, y), {belong_to(x, fvar("S")), belong_to(y, index("T", x)),
                                                           such_that(bin(x, MathBinOp::Neq, y))});
  auto r = cvexpr_to_expression(node);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const LExpr source =
      flat_map(ast::make_lam(slot(0), map(ast::make_lam(slot(0), tuple_of({bv(1, 0), bv(0, 0)})), index("T", bv(0, 0)))),
               ast::make_fvar("S"));
  const LExpr filtered = filter(
      ast::make_lam(slots(2), mk(ast::Expr::make(n::OverloadedComparison{
                                  ast::Comparison{ast::ComparisonOp::Neq, bv(0, 0), bv(0, 1), {}}}))),
      source);
  // A Filter hands its elements on unchanged, so the term's lambda takes the same two-slot pattern
  // as the filter's, and x * y reads slots 0 and 1 of one binder.
  const LExpr expected =
      map(ast::make_lam(slots(2), ast::make_binary(ast::BinaryNumericOp::Mul, bv(0, 0), bv(0, 1))), filtered);
  EXPECT_EQ(r.value(), expected.inner) << ast::display(r.value());

  // A fold over conditions folds the same Map.
  auto folded = cvexpr_to_expression(fold(ast::OverloadedFoldOp::Sum, {belong_to(x, fvar("S"))}, x));
  ASSERT_TRUE(folded.ok());
  EXPECT_EQ(folded.value(),
            ast::Expr::make(n::OverloadedNumericFold{ast::OverloadedFoldOp::Sum,
                                                     map(ast::make_lam(slot(0), bv(0, 0)), ast::make_fvar("S")), {}}));
}

TEST(ComprehensionToExpression, FailuresStopTheFold) {
  // A leading SuchThat fails before anything is converted, even a Nothing.
  auto leading = comprehension_split_conditions(std::vector<C>{such_that(nothing())});
  ASSERT_FALSE(leading.ok());
  // Converting the Nothing inside would have given nothing_on_non_optional. Getting this error
  // instead proves that the kind of the first condition is checked before its content; the content
  // appears just as quoted text.
  EXPECT_EQ(leading.error(), SarvikConversionError::unexpected_term("first condition to be BelongTo", "SuchThat(Nothing)"));
  // The failure of the third condition is the result.
  auto third = comprehension_split_conditions(
      std::vector<C>{belong_to(var("i"), fvar("S")), such_that(boolean(true)), let(var("k"), nothing())});
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error(), SarvikConversionError::nothing_on_non_optional());
  // The set a generator ranges over is converted like other expressions, so Rows without its
  // argument reports its own arity error, not one about the condition.
  auto set = comprehension_split_conditions(std::vector<C>{belong_to(var("i"), call(MathPrimOp::Rows, {}))});
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), SarvikConversionError::arity_mismatch("rows", 1, 0));
}

TEST(ComprehensionToExpression, LambdaPatternsAndBinderNames) {
  // The pattern built here keeps its variables free, under their text names. They turn into
  // numbered slots when a whole lambda is converted.
  auto single = pattern_from_cvexpr(var("i", 0, 7));
  ASSERT_TRUE(single.ok());
  EXPECT_EQ(single.value(), ast::Pattern::fvar(sym("i_0_7")));
  auto pair = pattern_from_cvexpr(tuple({var("i"), var("j", 1, -2)}));
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair.value(), ast::Pattern::tuple({ast::LPattern(ast::Pattern::fvar(sym("i_0_0"))),
                                               ast::LPattern(ast::Pattern::fvar(sym("j_1_-2")))}));

  struct Case {
    const char* what;
    E binder;
    std::vector<Symbol> names;
  };
  // binder_names is more lenient than a lambda pattern: it looks into lists and signatures and
  // passes over a number, where a pattern takes a variable or a tuple and refuses the number. A
  // global has a name too, but it is not a variable node and so binds nothing.
  const Case cases[] = {
      {"a variable", var("i", 3, -9), {sym("i_3_-9")}},
      {"a tuple, depth first", tuple({tuple({var("a"), var("b")}), var("c")}), {sym("a_0_0"), sym("b_0_0"), sym("c_0_0")}},
      {"a list", list({var("a"), scalar(1), var("b")}), {sym("a_0_0"), sym("b_0_0")}},
      {"a signature binds its body's", sig(scalar_type(), var("a")), {sym("a_0_0")}},
      {"a global binds nothing", fvar("N"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(binder_names(c.binder), c.names) << c.what;

  // The walk is lazy and stops at the end.
  const E binder = tuple({var("a"), tuple({var("b")})});
  sarvik_ast::BinderVariables<A> walk = sarvik_ast::binder_variables(binder);
  EXPECT_EQ(walk.next(), variable("a"));
  EXPECT_EQ(walk.next(), variable("b"));
  EXPECT_EQ(walk.next(), std::nullopt);
  // Asking again after the end gives nullopt once more, so a finished walk neither restarts nor
  // fails.
  EXPECT_EQ(walk.next(), std::nullopt);
}

}  // namespace comprehension_to_expression_test
}  // namespace corvane::sarvik_conversion
