// Rule patterns: nodes written with a table of opened variables, every
// builder's pattern, the variables of binders and the dimension facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/tests/node_samples.h"

namespace corvane::sarvik_conversion {
namespace node_patterns_test {

using A = sarvik_ast::AnalysisUniverse;
using sarvik_ast::MathBinOp;
using sarvik_ast::MathPrimOp;
using sarvik_ast::Variable;
namespace ex = sarvik_ast::expr;
namespace ty = sarvik_ast::ty;

Symbol s(const char* name) { return Symbol::intern(name); }
// The suffix is unsigned and the nonce signed, so negative nonces such as -3 and -2 can be built.
Variable variable(const char* name, std::uint64_t suffix, std::int64_t nonce) {
  return Variable{Symbol::intern(name), suffix, {nonce}};
}
// Wraps a full variable, whose name, suffix and nonce together decide whether a table entry
// matches; fvar below holds a bare name and has neither suffix nor nonce to match on.
AExpr var(const Variable& v) { return AExpr::make(ex::Var{v}); }
AExpr fvar(const char* name) { return AExpr::make(ex::FVar{Symbol::intern(name)}); }

// With nothing to open, to_pattern has to agree with to_expr for each kind of node. Both sides are
// compared as printed text, so a difference in sort, order or literal form shows up.
TEST(NodePatterns, AnEmptyTableGivesTheEncoding) {
  const testing::NodeSamples<A> samples = testing::node_samples<A>();
  const PatternVariables none;
  for (const AExpr& e : samples.exprs) EXPECT_EQ(to_pattern(e, none).to_string(), to_expr(e).to_string());
  for (const AType& t : samples.types) EXPECT_EQ(to_pattern(t, none).to_string(), to_expr(t).to_string());
  for (const ACondition& c : samples.conditions) EXPECT_EQ(to_pattern(c, none).to_string(), to_expr(c).to_string());
  for (const AArrayDim& d : samples.dims) EXPECT_EQ(to_pattern(d, none).to_string(), to_expr(d).to_string());
  // Built from the first two sample expressions, so the samples must hold at least two.
  const AExprPair pair{samples.exprs[0], samples.exprs[1]};
  EXPECT_EQ(to_pattern(pair, none).to_string(), to_expr(pair).to_string());
}

TEST(NodePatterns, TableVariablesAreOpened) {
  const Variable x = variable("x", 0, 0);
  // Carries the name "x" despite being called y, and differs from the entry above in its nonce
  // alone. The two must open to different pattern variables, "?x_0_0" and "?x_0_n3", where the
  // minus sign is written as "n".
  const Variable y = variable("x", 0, -3);
  const Variable i = variable("i", 0, 0);
  // "N" is listed so that the FVar case below means something: a free variable of the same name
  // still prints as (FVar "N") and is not opened.
  PatternVariables table{x, y, i, variable("N", 0, 0)};
  const AType boolean = AType::make(ty::Bool{});
  struct Case {
    sarvik::Expr pattern;
    const char* text;
  };
  // Lists take two shapes in these texts. Expressions form a chain, so an empty tuple ends in
  // (NilExprs ), while dimensions and dictionary pairs sit in a wrapped vector, so an empty one
  // prints (vec-empty ). An empty extension field prints (MkNoExt ).
  const std::vector<Case> cases = {
      {to_pattern(var(x), table), "?x_0_0"},
      {to_pattern(var(y), table), "?x_0_n3"},
      // Same name and suffix, another nonce: not the entry.
      {to_pattern(var(variable("x", 0, 5)), table), "(Var (MkVar \"x\" 0 (MkNonce 5)))"},
      {to_pattern(var(variable("x", 1, 0)), table), "(Var (MkVar \"x\" 1 (MkNonce 0)))"},
      // The binder of a lambda is opened with its uses; no hint is none.
      {to_pattern(AExpr::make(ex::Lam<A>{var(i), AExpr::make(ex::Bin<A>{var(i), MathBinOp::Mul, var(x)}), std::nullopt}),
                  table),
       "(Lam ?i_0_0 (Bin ?i_0_0 (BMul ) ?x_0_0) (OptionalType_none ))"},
      {to_pattern(AExpr::make(ex::Lam<A>{var(i), var(i), AType::make(ty::RangeNat<A>{var(x)})}), table),
       "(Lam ?i_0_0 ?i_0_0 (OptionalType_some (RangeNatTy ?x_0_0)))"},
      // Free variables never are.
      {to_pattern(fvar("N"), table), "(FVar \"N\")"},
      {to_pattern(AType::make(ty::ArrayLike<A>{boolean, {AArrayDim{sarvik_ast::dim::InferredFromData{}}}, true}), table),
       "(ArrayLikeTy (BoolTy ) (MkArrayDims (vec-of (InferredFromData ))) true)"},
      {to_pattern(AType::make(ty::ArrayLike<A>{boolean, {}, false}), table),
       "(ArrayLikeTy (BoolTy ) (MkArrayDims (vec-empty )) false)"},
      {to_pattern(AExpr::make(ex::Dict<A>{}), table), "(Dict (MkExprPairs (vec-empty )))"},
      {to_pattern(AExpr::make(ex::Dict<A>{{{var(x), var(i)}}}), table),
       "(Dict (MkExprPairs (vec-of (MkCVExprPair ?x_0_0 ?i_0_0))))"},
      {to_pattern(AExpr::make(ex::Tuple<A>{}), table), "(Tuple (NilExprs ))"},
      {to_pattern(AExpr::make(ex::Subscript<A>{fvar("a"), {var(i)}, {}}), table),
       "(Subscript (FVar \"a\") (ConsExprs ?i_0_0 (NilExprs )) (MkNoExt ))"},
      {to_pattern(ACondition{sarvik_ast::cond::BelongTo<A>{var(i), fvar("N"), {}}}, table),
       "(BelongTo ?i_0_0 (FVar \"N\") (MkNoExt ))"},
      {to_pattern(AArrayDim{sarvik_ast::dim::Fixed<A>{AType::make(ty::ElementOf<A>{var(x)})}}, table),
       "(Fixed (ElementOfTy ?x_0_0))"},
      {to_pattern(AExprPair{var(i), fvar("v")}, table), "(MkCVExprPair ?i_0_0 (FVar \"v\"))"},
  };
  // The match is exact, including the space that a constructor without arguments prints before its
  // closing parenthesis, as in "(BMul )".
  for (const Case& c : cases) EXPECT_EQ(c.pattern.to_string(), c.text);
}

// Covers the argument forms the builders accept: a symbol, a finished pattern, a node, a number,
// or a list of them. Different forms may meet in one call, as in bin_pattern with a pattern and
// 0.5.
TEST(NodePatterns, Builders) {
  const Symbol a = s("a");
  const Symbol b = s("b");
  // The symbol n is a rule variable standing for the name, so it prints unquoted as (FVar n). The
  // node made by fvar("q") holds a literal name and prints as (FVar "q").
  const sarvik::Expr p = fvar_pattern(s("n"));
  // A list of real condition nodes, used to show that elements() spells the list out as a
  // ConsConditions chain, where the symbol c stands for the whole list.
  std::vector<ACondition> lets{ACondition{sarvik_ast::cond::Let<A>{fvar("k"), AExpr::make(ex::Scalar{1.0})}}};
  struct Case {
    sarvik::Expr pattern;
    const char* text;
  };
  // A lone symbol means different things by builder. In call_pattern it is one argument and gets
  // wrapped, giving (ConsExprs a (NilExprs )); in tuple_pattern and subscript_pattern it replaces
  // the entire list. To pass a single index, give a vector of one, as the subscript case with
  // symbol_to_var(a) does.
  const std::vector<Case> cases = {
      {call_pattern(MathPrimOp::Sum, std::vector<sarvik::Expr>{symbol_to_var(a), p}),
       "(Call (PSum ) (ConsExprs a (ConsExprs (FVar n) (NilExprs ))))"},
      {call_pattern(MathPrimOp::Shape, a), "(Call (PShape ) (ConsExprs a (NilExprs )))"},  // a chain of one
      {call_pattern(MathPrimOp::Shape, p), "(Call (PShape ) (ConsExprs (FVar n) (NilExprs )))"},
      {abs_pattern(a), "(Call (PAbs ) (ConsExprs a (NilExprs )))"},
      {ceil_pattern(p), "(Call (PCeil ) (ConsExprs (FVar n) (NilExprs )))"},
      {floor_pattern(a), "(Call (PFloor ) (ConsExprs a (NilExprs )))"},
      {bin_pattern(MathBinOp::Add, a, b), "(Bin a (BAdd ) b)"},
      {bin_pattern(MathBinOp::Mul, p, 0.5), "(Bin (FVar n) (BMul ) (Scalar 0.5))"},
      {bin_pattern(MathBinOp::Sub, 3, p), "(Bin (Scalar 3.0) (BSub ) (FVar n))"},  // an integer as a float
      {bin_pattern(MathBinOp::Lt, fvar("q"), a), "(Bin (FVar \"q\") (BLt ) a)"},
      {pow_pattern(a, 2), "(Bin a (BPow ) (Scalar 2.0))"},
      {pow_pattern(1.5, b), "(Bin (Scalar 1.5) (BPow ) b)"},
      {reciprocal_pattern(s("x")), "(Bin x (BPow ) (Scalar -1.0))"},  // the name as given, no "?"
      {fold_pattern(ast::OverloadedFoldOp::Sum, s("c"), p), "(Fold (Sum ) c (FVar n))"},
      {fold_pattern(s("o"), s("c"), b), "(Fold o c b)"},
      {fold_pattern(ast::OverloadedFoldOp::Min, s("c"), 2.0), "(Fold (Min ) c (Scalar 2.0))"},
      {fold_pattern(ast::OverloadedFoldOp::Max, ListArg<ACondition>::elements(lets), b),
       "(Fold (Max ) (ConsConditions (Let (FVar \"k\") (Scalar 1.0)) (NilConditions )) b)"},
      {tuple_pattern(s("t")), "(Tuple t)"},  // the whole component list
      {tuple_pattern(std::vector<Symbol>{a, b}), "(Tuple (ConsExprs a (ConsExprs b (NilExprs ))))"},
      {tuple_pattern(std::vector<sarvik::Expr>{}), "(Tuple (NilExprs ))"},
      {subscript_pattern(fvar("x"), s("i")), "(Subscript (FVar \"x\") i (MkNoExt ))"},
      {subscript_pattern(fvar("x"), std::vector<Symbol>{a, b}),
       "(Subscript (FVar \"x\") (ConsExprs a (ConsExprs b (NilExprs ))) (MkNoExt ))"},
      {subscript_pattern(p, std::vector<sarvik::Expr>{symbol_to_var(a)}),
       "(Subscript (FVar n) (ConsExprs a (NilExprs )) (MkNoExt ))"},
      {subscript_pattern(p, s("l")), "(Subscript (FVar n) l (MkNoExt ))"},
      {scalar_expr(2.5), "(Scalar 2.5)"},
      {scalar_expr(a), "(Scalar a)"},
      {scalar_expr(symbol_to_var(b)), "(Scalar b)"},
      {bool_pattern(true), "(Bool true)"},
      {bool_pattern(a), "(Bool a)"},
      {fvar_pattern(a), "(FVar a)"},
      {element_of_ty_pattern(a), "(ElementOfTy a)"},
      {total_dict_ty_pattern(symbol_to_var(a), symbol_to_var(b)), "(TotalDictTy a b)"},
      {scalar_ty_pattern(s("k"), ast::Stage::Dynamic), "(ScalarTy k (Dynamic ))"},
      {array_like_ty_pattern(a, b), "(ArrayLikeTy a b false)"},
      {range_nat_ty_pattern(a), "(RangeNatTy a)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pattern.to_string(), c.text);
}

// Checks which variables a binder introduces, and the membership facts made for a run of
// dimensions.
TEST(NodePatterns, BinderVariablesAndDimensionFacts) {
  const Variable i = variable("i", 0, 4);
  const Variable j = variable("j", 1, -2);
  // A mixed binder: i at the top level, j one tuple deeper, and a scalar that contributes no
  // variable.
  const AExpr binder = AExpr::make(ex::Tuple<A>{
      {var(i), AExpr::make(ex::Tuple<A>{{var(j)}}), AExpr::make(ex::Scalar{1.0})}});
  // The result is a range that ends at a default sentinel, so it is copied into a vector before
  // being compared.
  std::vector<Variable> bound;
  for (const Variable& v : binder_variables(binder)) bound.push_back(v);
  // Nested tuples are walked in place, left to right, giving i and then j with suffix and nonce
  // intact.
  EXPECT_EQ(bound, (std::vector<Variable>{i, j}));
  // A free variable binds nothing, so the range is at its end from the start; the empty tuple
  // below behaves the same.
  EXPECT_EQ(binder_variables(fvar("x")).begin(), std::default_sentinel);
  EXPECT_EQ(binder_variables(AExpr::make(ex::Tuple<A>{})).begin(), std::default_sentinel);

  // One fact is made per symbol, so no symbols give no facts.
  EXPECT_TRUE(belong_to_dimension_facts({}, fvar("A"), 0).empty());
  // The last argument is the dimension of the first symbol, and each later symbol takes the next
  // one. Starting at 1, i gets (Scalar 1.0) and j gets (Scalar 2.0) as the second argument of
  // PLenAt.
  const std::vector<sarvik::Fact> facts = belong_to_dimension_facts({s("i"), s("j")}, fvar("A"), 1);
  ASSERT_EQ(facts.size(), 2u);
  std::vector<std::string> texts;
  for (const sarvik::Fact& f : facts) {
    // The facts are plain belong_to expressions, not equalities.
    EXPECT_FALSE(f.is_eq());
    // Declared inside the loop because append_to adds to the string it is given; a shared one
    // would run the facts together.
    std::string text;
    f.append_to(text);
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "(belong_to i (Call (PLenAt ) (ConsExprs (FVar \"A\") (ConsExprs (Scalar 1.0) (NilExprs )))))",
                       "(belong_to j (Call (PLenAt ) (ConsExprs (FVar \"A\") (ConsExprs (Scalar 2.0) (NilExprs )))))"}));
}

}  // namespace node_patterns_test
}  // namespace corvane::sarvik_conversion
