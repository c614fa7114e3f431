// The operator and node codecs without the engine: the texts the encoders
// write in both universes, the errors every decoder reports for terms of
// the wrong shape, every variant read back equal, and trees 10^6 deep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "corvane_model/key_type_argument.h"
#include "corvane_sarvik/ast/dict_key_cvtype.h"
#include "corvane_sarvik/ast/ops.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/operator_terms.h"
#include "corvane_sarvik/term/latex_terms.h"
#include "corvane_sarvik/tests/node_samples.h"
#include "corvane_sarvik/tests/term_store.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_conversion {
namespace node_codec_test {

using sarvik::TermDag;
using sarvik::TermId;
using sarvik_ast::MathBinOp;
using sarvik_ast::MathPrimOp;
using testing::fvar;
using testing::parse_term;
using testing::scalar;
using testing::var;
using A = sarvik_ast::AnalysisUniverse;
using B = sarvik_ast::LaTeXUniverse;
namespace ex = sarvik_ast::expr;
namespace ty = sarvik_ast::ty;

// The fixed beginnings of the two engine errors expected here: one for a term of the wrong form,
// one for a known head with the wrong number of arguments. The tables below append only the part
// that varies.
constexpr const char* kUT = "Internal error: unexpected term in the e-graph engine: ";
constexpr const char* kAM = "Internal error: arity mismatch in the e-graph engine: ";

// Reduces any result to a text, so that decoders with different value types can share one table.
// Success becomes "ok", which lets a table hold accepted terms next to refused ones.
template <class R>
std::string message_of(const R& result) {
  return result.ok() ? "ok" : result.error().message();
}

TEST(OperatorTerms, EveryValueRoundTripsUnderItsConstructor) {
  // The loop casts each integer below the count to an operator, so it relies on the enumerators
  // running from zero without gaps. A new operator is covered once the count includes it.
  for (int k = 0; k < sarvik_ast::kMathBinOpCount; ++k) {
    const auto op = static_cast<MathBinOp>(k);
    const std::string text = Term<MathBinOp>::to_expr(op).to_string();
    // The constructor is the letter B followed by the operator's name, and a call without
    // arguments prints with a space before the closing parenthesis: Add gives "(BAdd )".
    EXPECT_EQ(text, "(B" + std::string(sarvik_ast::name_of(op)) + " )");
    TermDag dag;
    auto back = Term<MathBinOp>::from_term(dag, parse_term(dag, text));
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(back.value(), op) << text;
  }
  // The same round trip for the primitive operators, whose constructors begin with P instead of B.
  // The two prefixes keep equal names apart, such as Max in both vocabularies.
  for (int k = 0; k < sarvik_ast::kMathPrimOpCount; ++k) {
    const auto op = static_cast<MathPrimOp>(k);
    const std::string text = Term<MathPrimOp>::to_expr(op).to_string();
    EXPECT_EQ(text, "(P" + std::string(sarvik_ast::name_of(op)) + " )");
    TermDag dag;
    auto back = Term<MathPrimOp>::from_term(dag, parse_term(dag, text));
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(back.value(), op) << text;
  }
  EXPECT_EQ(Term<MathPrimOp>::to_expr(MathPrimOp::LenAt).to_string(), "(PLenAt )");
  // The expression tree lists Min before Max; the e-graph maps by name.
  EXPECT_EQ(sarvik_ast::bin_op_of(ast::BinaryNumericOp::Min), MathBinOp::Min);
  // The position is pinned as well as the mapping, so a conversion that cast the number of the
  // tree's operator instead of going by name would be noticed if the orders differ.
  EXPECT_EQ(static_cast<int>(MathBinOp::Min), 7);
}

TEST(OperatorTerms, MalformedTermsAreRefused) {
  // The flag bin picks the decoder: true reads the term as a MathBinOp, false as a MathPrimOp.
  struct Case {
    bool bin;
    const char* term;
    std::string message;
  };
  // The head is looked up before the arguments are counted. An unknown head therefore gives the
  // "expected ..." text with the whole term, while a known head with arguments gives the arity
  // text, whatever those arguments are.
  const std::vector<Case> cases = {
      {false, "(PLen )", std::string(kUT) + "expected MathPrimOp, got `(PLen )`."},  // no such operator
      {false, "(PAt )", std::string(kUT) + "expected MathPrimOp, got `(PAt )`."},
      // The prefix belongs to the vocabulary.
      {true, "(PMax )", std::string(kUT) + "expected MathBinOp, got `(PMax )`."},
      {false, "(BMax )", std::string(kUT) + "expected MathPrimOp, got `(BMax )`."},
      {true, "(badd )", std::string(kUT) + "expected MathBinOp, got `(badd )`."},  // case-sensitive
      // A known head with arguments names the value without its prefix.
      {true, "(BAdd 1 2)", std::string(kAM) + "term `Add` expects 0 arguments, got 2."},
      {false, "(PGenDict (PMap ))", std::string(kAM) + "term `GenDict` expects 0 arguments, got 1."},
      {true, "\"BAdd\"", std::string(kUT) + "expected MathBinOp, got `\"BAdd\"`."},  // a literal
      {false, "p", std::string(kUT) + "expected MathPrimOp, got `p`."},              // a variable
  };
  for (const Case& c : cases) {
    TermDag dag;
    // The term is parsed once and its id is handed to whichever decoder the row names; ids have
    // meaning only together with the dag that issued them.
    const TermId id = parse_term(dag, c.term);
    const std::string message = c.bin ? message_of(Term<MathBinOp>::from_term(dag, id))
                                      : message_of(Term<MathPrimOp>::from_term(dag, id));
    EXPECT_EQ(message, c.message) << c.term;
  }
}

TEST(LaTeXTerms, FormattingDataRoundTripsAndRefusesOtherTerms) {
  EXPECT_EQ(Term<ast::SetKind>::to_expr(ast::SetKind::General).to_string(), "(SGeneral )");
  EXPECT_EQ(Term<ast::SetKind>::to_expr(ast::SetKind::Natural).to_string(), "(SNatural )");
  // A fragment with structure, a subscripted x, is encoded as one string literal that holds its
  // rendered text.
  const sarvik_ast::RawLaTeX fragment{ast::LaTeX::subscript(ast::LaTeX::text("x"), ast::LaTeX::text("i"))};
  EXPECT_EQ(Term<sarvik_ast::RawLaTeX>::to_expr(fragment).to_string(), "\"" + fragment.text() + "\"");
  for (ast::SubscriptStyle style : {ast::SubscriptStyle::Sub, ast::SubscriptStyle::Sup, ast::SubscriptStyle::Bracket,
                                    ast::SubscriptStyle::Parens}) {
    TermDag dag;
    const std::string text = Term<ast::SubscriptStyle>::to_expr(style).to_string();
    auto back = Term<ast::SubscriptStyle>::from_term(dag, parse_term(dag, text));
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(back.value(), style);
  }
  TermDag dag;
  // Decoding does not rebuild the subscript from the text: x_{i} comes back as a single Raw piece.
  // Code that compares fragments after a round trip has to compare their texts, not their
  // structure.
  auto raw = Term<sarvik_ast::RawLaTeX>::from_term(dag, parse_term(dag, "\"x_{i}\""));
  ASSERT_TRUE(raw.ok());
  EXPECT_TRUE(std::holds_alternative<ast::latex::Raw>(raw.value().latex.v));
  EXPECT_EQ(raw.value().text(), "x_{i}");
  // A command goes in as its text form and comes back as that text, raw.
  const sarvik_ast::RawLaTeX alpha{ast::LaTeX(ast::latex::Command{"alpha", {}})};
  // The rendered command ends in a space, and that space is part of the literal. The printed form
  // shows the backslash as it is, without escaping it.
  const std::string alpha_text = Term<sarvik_ast::RawLaTeX>::to_expr(alpha).to_string();
  EXPECT_EQ(alpha_text, "\"\\alpha \"");
  // The expression is put into the store directly instead of being printed and parsed, since the
  // printed text has a lone backslash that a parser would take as the start of an escape.
  auto alpha_back =
      Term<sarvik_ast::RawLaTeX>::from_term(dag, testing::add_to_store(dag, Term<sarvik_ast::RawLaTeX>::to_expr(alpha)));
  ASSERT_TRUE(alpha_back.ok());
  EXPECT_TRUE(alpha_back.value().latex == ast::LaTeX(ast::latex::Raw{"\\alpha "}));

  // Each row carries its own decoder as a function from a store and an id to a message, because
  // the three decoders return different value types.
  struct Case {
    std::function<std::string(const TermDag&, TermId)> decode;
    const char* term;
    std::string message;
  };
  auto set_kind = [](const TermDag& d, TermId i) { return message_of(Term<ast::SetKind>::from_term(d, i)); };
  auto style = [](const TermDag& d, TermId i) { return message_of(Term<ast::SubscriptStyle>::from_term(d, i)); };
  auto latex = [](const TermDag& d, TermId i) { return message_of(Term<sarvik_ast::RawLaTeX>::from_term(d, i)); };
  // The names in arity messages lack the prefix S for set kinds, while the subscript styles have
  // no prefix to lose. The heads must match exactly, including their case, and a string literal
  // that spells a valid name is still refused.
  const std::vector<Case> cases = {
      {set_kind, "(SNatural 1)", std::string(kAM) + "term `Natural` expects 0 arguments, got 1."},  // no "S"
      {set_kind, "(General )", std::string(kUT) + "expected SetKind, got `(General )`."},
      {style, "(Bracket (Sub ))", std::string(kAM) + "term `Bracket` expects 0 arguments, got 1."},
      {style, "(sub )", std::string(kUT) + "expected SubscriptStyle, got `(sub )`."},
      {set_kind, "(SGeneral)", "ok"},
      {style, "(SGeneral)", std::string(kUT) + "expected SubscriptStyle, got `(SGeneral )`."},  // another sort
      {style, "3", std::string(kUT) + "expected SubscriptStyle, got `3`."},
      {style, "\"Sub\"", std::string(kUT) + "expected SubscriptStyle, got `\"Sub\"`."},  // a name, not a call
      {style, "(Sup x)", std::string(kAM) + "term `Sup` expects 0 arguments, got 1."},
      {latex, "1", std::string(kUT) + "expected LaTeX literal, got `1`."},
      {latex, "(Sub)", std::string(kUT) + "expected LaTeX literal, got `(Sub )`."},
      {latex, "(Str \"x\")", std::string(kUT) + "expected LaTeX literal, got `(Str \"x\")`."},
  };
  for (const Case& c : cases) {
    TermDag store;
    EXPECT_EQ(c.decode(store, parse_term(store, c.term)), c.message) << c.term;
  }
}

TEST(NodeEncoding, WritesTheDeclaredConstructors) {
  using EA = sarvik_ast::CVExpr<A>;
  using TA = sarvik_ast::CVType<A>;
  using EB = sarvik_ast::CVExpr<B>;
  // One variable node reused by several rows; it prints as (Var (MkVar "i" 0 (MkNonce 0)))
  // wherever it occurs.
  const EA i = var<A>("i", 0, 0);
  // Encoding happens while the table is built, so a row keeps only the finished term and its
  // expected text, and values of different node types fit into one table.
  struct Case {
    sarvik::Expr encoded;
    const char* text;
  };
  // The rows fix the layout that the declared constructors expect. Expressions and conditions are
  // chained with cons cells, while pairs, dimensions, types, strings and subscript styles sit in a
  // vector under one Mk call. A missing extension is written as MkNoExt in the analysis universe,
  // and a missing type as OptionalType_none. Floats keep their sign, so -0.0 does not turn into
  // 0.0.
  const std::vector<Case> cases = {
      {to_expr(var<A>("x", 2, -7)), "(Var (MkVar \"x\" 2 (MkNonce -7)))"},
      // A suffix above 2^63 is written with the same 64 bits.
      {to_expr(var<A>("x", ~std::uint64_t{0}, 0)), "(Var (MkVar \"x\" -1 (MkNonce 0)))"},
      {to_expr(EA::make(ex::List<A>{{scalar<A>(1), scalar<A>(2), scalar<A>(3)}})),
       "(List (ConsExprs (Scalar 1.0) (ConsExprs (Scalar 2.0) (ConsExprs (Scalar 3.0) (NilExprs )))))"},
      {to_expr(EA::make(ex::Nothing{})), "(Nothing )"},  // a call, not a literal
      {to_expr(EA::make(ex::Tuple<A>{})), "(Tuple (NilExprs ))"},
      {to_expr(EA::make(ex::Call<A>{MathPrimOp::Shape, {}})), "(Call (PShape ) (NilExprs ))"},
      {to_expr(EA::make(ex::Dict<A>{})), "(Dict (MkExprPairs (vec-empty )))"},
      {to_expr(EA::make(ex::Dict<A>{{{EA::make(ex::Str{"k"}), EA::make(ex::Bool{true})}}})),
       "(Dict (MkExprPairs (vec-of (MkCVExprPair (Str \"k\") (Bool true)))))"},
      {to_expr(EA::make(ex::Lam<A>{i, i, std::nullopt})),
       "(Lam (Var (MkVar \"i\" 0 (MkNonce 0))) (Var (MkVar \"i\" 0 (MkNonce 0))) (OptionalType_none ))"},
      {to_expr(EA::make(ex::Bin<A>{fvar<A>("a"), MathBinOp::Min, scalar<A>(-0.0)})),
       "(Bin (FVar \"a\") (BMin ) (Scalar -0.0))"},
      {to_expr(EA::make(ex::Fold<A>{ast::OverloadedFoldOp::Prod,
                                    {sarvik_ast::Condition<A>{sarvik_ast::cond::BelongTo<A>{i, fvar<A>("N"), {}}}},
                                    i})),
       "(Fold (Prod ) (ConsConditions (BelongTo (Var (MkVar \"i\" 0 (MkNonce 0))) (FVar \"N\") (MkNoExt )) "
       "(NilConditions )) (Var (MkVar \"i\" 0 (MkNonce 0))))"},
      {to_expr(EA::make(ex::Subscript<A>{fvar<A>("x"), {fvar<A>("j")}, {}})),
       "(Subscript (FVar \"x\") (ConsExprs (FVar \"j\") (NilExprs )) (MkNoExt ))"},
      {to_expr(TA::make(ty::ArrayLike<A>{TA::make(ty::Bool{}), {}, true})),
       "(ArrayLikeTy (BoolTy ) (MkArrayDims (vec-empty )) true)"},
      {to_expr(TA::make(ty::Scalar{ast::ScalarKind::Integer, ast::Stage::Static})), "(ScalarTy (Integer ) (Static ))"},
      {to_expr(TA::make(ty::TotalDict<A>{TA::make(ty::Bool{}), TA::make(ty::String{})})),
       "(TotalDictTy (BoolTy ) (StringTy ))"},  // the value type first
      {to_expr(TA::make(ty::LiteralString{{}})), "(LiteralStringTy (MkStrs (vec-empty )))"},
      {to_expr(TA::make(ty::Tuple<A>{{TA::make(ty::Slice{}), TA::make(ty::Other{"o"})}})),
       "(TupleTy (MkTypes (vec-of (SliceTy ) (OtherTy \"o\"))))"},
      // The key (str, 3) of a dictionary placeholder.
      {to_expr(sarvik_ast::dict_key_spec_to_cvtype<A>(
           model::PartialDictKeySpec::from_type(model::PartialKeyType::tuple(
               {model::key_type_element_from_spec({model::key_argument::String{}}),
                model::key_type_element_from_spec({model::key_argument::Natural{3}})})),
           sarvik_ast::ConversionEnv::default_env(), nullptr)),
       "(TupleTy (MkTypes (vec-of (StringTy ) (RangeNatTy (Scalar 3.0)))))"},
      {to_expr(sarvik_ast::ArrayDim<A>{sarvik_ast::dim::AtMost<A>{TA::make(ty::RangeNat<A>{scalar<A>(3)})}}),
       "(AtMost (RangeNatTy (Scalar 3.0)))"},
      {to_expr(sarvik_ast::OptionalCVType<A>{TA::make(ty::Bottom{})}), "(OptionalType_some (BottomTy ))"},
      {to_expr(sarvik_ast::CVExprPair<A>{i, fvar<A>("v")}),
       "(MkCVExprPair (Var (MkVar \"i\" 0 (MkNonce 0))) (FVar \"v\"))"},
      // The LaTeX universe's extension positions.
      {to_expr(EB::make(ex::Subscript<B>{fvar<B>("x"), {}, {}})),
       "(Subscript (FVar \"x\") (NilExprs ) (MkSubscriptStyles (vec-empty )))"},
      {to_expr(EB::make(ex::Subscript<B>{fvar<B>("x"), {}, {ast::SubscriptStyle::Sup, ast::SubscriptStyle::Parens}})),
       "(Subscript (FVar \"x\") (NilExprs ) (MkSubscriptStyles (vec-of (Sup ) (Parens ))))"},
      {to_expr(sarvik_ast::Condition<B>{sarvik_ast::cond::BelongTo<B>{fvar<B>("e"), fvar<B>("n"), ast::SetKind::Natural}}),
       "(BelongTo (FVar \"e\") (FVar \"n\") (SNatural ))"},
      {to_expr(EB::make(ex::Ext<B>{sarvik_ast::RawLaTeX{ast::LaTeX(ast::latex::Raw{"\\alpha"})}})),
       "(Ext \"\\alpha\")"},
  };
  // Whole texts are compared, so a change in argument order, prefix or empty-list form shows up as
  // a mismatch in its row.
  for (const Case& c : cases) EXPECT_EQ(c.encoded.to_string(), c.text);
}

// One decoder of one universe, as the message it gives for a term.
using Decode = std::function<std::string(const TermDag&, TermId)>;
// Turns a typed decoder into a Decode. The function is captured by value because the returned
// object is used after this call has ended.
template <class Fn>
Decode decoder(Fn fn) {
  return [fn](const TermDag& dag, TermId id) { return message_of(fn(dag, id)); };
}

TEST(NodeDecoding, MalformedTermsGiveTheirErrors) {
  // The names ending in b decode in the LaTeX universe, the others in the analysis universe. Rows
  // hold pointers to these objects, so they have to stay in scope as long as the table does.
  const Decode e = decoder(&cvexpr_from_term<A>);
  const Decode eb = decoder(&cvexpr_from_term<B>);
  const Decode c = decoder(&condition_from_term<A>);
  const Decode cb = decoder(&condition_from_term<B>);
  const Decode p = decoder(&cvexpr_pair_from_term<A>);
  const Decode t = decoder(&cvtype_from_term<A>);
  const Decode tb = decoder(&cvtype_from_term<B>);
  const Decode d = decoder(&array_dim_from_term<A>);
  const Decode o = decoder(&optional_cvtype_from_term<A>);
  // Short names for the two prefixes, as std::string so that the rows can append to them with +.
  const std::string ut = kUT;
  const std::string am = kAM;
  struct Case {
    const Decode* decode;
    const char* term;
    std::string message;
  };
  // Checks run from the outside in and from left to right, and the first failure ends the
  // decoding. In (Bin (Nothing 1) (PMax ) 2) all three arguments are wrong, but only the arity of
  // Nothing is reported; with a valid first argument the same call complains about PMax. In (Var 1
  // 2) the count is already wrong, so the arguments are not examined.
  const std::vector<Case> cases = {
      // Expressions: the head, then the count, then the arguments in order.
      {&e, "1.5", ut + "expected CVExpr, got `1.5`."},
      {&e, "x", ut + "expected CVExpr, got `x`."},
      {&e, "(var (MkVar \"x\" 0 (MkNonce 0)))", ut + "expected CVExpr, got `(var (MkVar \"x\" 0 (MkNonce 0)))`."},
      {&e, "(Set )", ut + "expected CVExpr, got `(Set )`."},
      {&e, "(Nothing 1)", am + "term `Nothing` expects 0 arguments, got 1."},
      {&e, "(Var 1 2)", am + "term `Var` expects 1 arguments, got 2."},  // no argument is read
      {&e, "(Var (FVar \"x\"))", ut + "expected Var, got `(FVar \"x\")`."},
      {&e, "(Scalar \"1\")", ut + "expected float literal, got `\"1\"`."},
      {&e, "(Bin (Nothing 1) (PMax ) 2)", am + "term `Nothing` expects 0 arguments, got 1."},  // the first only
      {&e, "(Bin (Scalar 1.0) (PMax ) 2)", ut + "expected MathBinOp, got `(PMax )`."},
      {&e, "(Tuple (ConsExprs (Nothing ) (NilConditions )))", ut + "expected Exprs, got `(NilConditions )`."},
      {&e, "(Tuple (NilExprs 1))", am + "term `NilExprs` expects 0 arguments, got 1."},
      {&e, "(Call (PSum ) (NilExprs ) (NilExprs ))", am + "term `Call` expects 2 arguments, got 3."},
      {&e, "(Dict (MkExprPairs (vec-empty 1)))", ut + "expected Vec, got `(MkExprPairs (vec-empty 1))`."},
      {&e, "(Dict (MkExprPairs (vec-empty ) (vec-empty )))",
       ut + "expected Vec, got `(MkExprPairs (vec-empty ) (vec-empty ))`."},
      {&e, "(Dict (MkExprPairs (vec-of (MkCVExprPair (Nothing )))))", am + "term `CVExprPair` expects 2 arguments, got 1."},
      {&e, "(Lam (Nothing ) (Nothing ) (OptionalType_some ))", ut + "expected Option<CVType>, got `(OptionalType_some )`."},
      {&e, "(Subscript (FVar \"x\") (NilExprs ) (MkNoExt 1))", am + "term `NoExt` expects 0 arguments, got 1."},
      {&e, "(Sig (Bool ) (Nothing ))", ut + "expected CVType, got `(Bool )`."},
      {&e, "(Ext (Nothing ))", ut + "expected VarCantHappen, got `some term`."},
      {&e, "(Ext 1 2)", am + "term `Ext` expects 1 arguments, got 2."},
      {&eb, "(Ext 1 2)", am + "term `Ext` expects 1 arguments, got 2."},
      {&eb, "(Ext 1)", ut + "expected LaTeX literal, got `1`."},
      {&eb, "(Subscript (FVar \"x\") (NilExprs ) (MkNoExt ))", ut + "expected Vec, got `(MkNoExt )`."},
      {&eb, "(Subscript (FVar \"x\") (NilExprs ) (MkSubscriptStyles (vec-of (Sub 1))))",
       am + "term `Sub` expects 0 arguments, got 1."},
      // Conditions.
      {&c, "(Let (Nothing ) (Nothing ) (Nothing ))", am + "term `Let` expects 2 arguments, got 3."},
      {&c, "(BelongTo (Nothing ) (Nothing ))", am + "term `BelongTo` expects 3 arguments, got 2."},
      {&c, "(Such (Nothing ))", ut + "expected Condition, got `(Such (Nothing ))`."},
      {&cb, "(BelongTo (Nothing ) (Nothing ) (SGeneral 1))", am + "term `General` expects 0 arguments, got 1."},
      {&cb, "(BelongTo (Nothing ) (Nothing ) (MkNoExt ))", ut + "expected SetKind, got `(MkNoExt )`."},
      // Pairs: the record's type name, not its head.
      {&p, "(MkCVExprPair (Nothing ))", am + "term `CVExprPair` expects 2 arguments, got 1."},
      {&p, "(CVExprPair (Nothing ) (Nothing ))", ut + "expected CVExprPair, got `(CVExprPair (Nothing ) (Nothing ))`."},
      {&p, "(MkCVExprPair (Nothing 1) (Nothing 2))", am + "term `Nothing` expects 0 arguments, got 1."},
      // Types: ArityMismatch names the variant without "Ty".
      {&t, "(BoolTy 1)", am + "term `Bool` expects 0 arguments, got 1."},
      {&t, "(Bool )", ut + "expected CVType, got `(Bool )`."},
      {&t, "1", ut + "expected CVType, got `1`."},
      {&t, "(ArrayLikeTy (BoolTy ) (MkArrayDims (vec-empty )))", am + "term `ArrayLike` expects 3 arguments, got 2."},
      {&t, "(ArrayLikeTy (BoolTy ) (MkArrayDims (vec-empty )) 1)", ut + "expected bool literal, got `1`."},
      {&t, "(ScalarTy (Integer ) (static ))", ut + "expected Stage, got `(static )`."},
      {&t, "(ScalarTy (Integer 1) (static ))", am + "term `Integer` expects 0 arguments, got 1."},
      {&t, "(ArrowTy (BoolTy ) (BoolTy 1))", am + "term `Bool` expects 0 arguments, got 1."},
      {&t, "(TupleTy (MkStrs (vec-empty )))", ut + "expected Vec, got `(MkStrs (vec-empty ))`."},
      {&t, "(LiteralStringTy (MkStrs (vec-of \"a\" 1 (Nothing 1))))", ut + "expected string literal, got `1`."},
      {&t, "(RangeNatTy (Ext (Nothing )))", ut + "expected VarCantHappen, got `some term`."},  // A's expressions
      {&tb, "(RangeNatTy (Ext 2))", ut + "expected LaTeX literal, got `2`."},  // B's expressions
      // Dimensions carry no suffix.
      {&d, "(FixedTy (BoolTy ))", ut + "expected ArrayDim, got `(FixedTy (BoolTy ))`."},
      {&d, "(Fixed (BoolTy ) (BoolTy ))", am + "term `Fixed` expects 1 arguments, got 2."},
      {&d, "(InferredFromData 1)", am + "term `InferredFromData` expects 0 arguments, got 1."},
      // The optional type never reports ArityMismatch.
      {&o, "(OptionalType_none (BoolTy ))", ut + "expected Option<CVType>, got `(OptionalType_none (BoolTy ))`."},
      {&o, "(OptionalType_some (BoolTy ) (BoolTy ))",
       ut + "expected Option<CVType>, got `(OptionalType_some (BoolTy ) (BoolTy ))`."},
      {&o, "(OptionalType_some (StringTy 1))", am + "term `String` expects 0 arguments, got 1."},
      {&o, "t", ut + "expected Option<CVType>, got `t`."},
  };
  for (const Case& k : cases) {
    // A new store for each row keeps the terms of one row from being shared with those of another.
    TermDag dag;
    EXPECT_EQ((*k.decode)(dag, parse_term(dag, k.term)), k.message) << k.term;
  }
}

TEST(NodeDecoding, AcceptsEveryFormTheEncoderAllows) {
  struct Case {
    const char* term;
    const char* reencoded;
  };
  // The second text is what the encoder writes for the decoded value. It differs from the input
  // only where two spellings mean the same: vec-of without elements is read as an empty list and
  // written back as vec-empty.
  const std::vector<Case> cases = {
      // "vec-of" without elements is an empty list too.
      {"(Dict (MkExprPairs (vec-of )))", "(Dict (MkExprPairs (vec-empty )))"},
      {"(Sig (TupleTy (MkTypes (vec-of ))) (Nothing ))", "(Sig (TupleTy (MkTypes (vec-empty ))) (Nothing ))"},
      {"(Tuple (ConsExprs (Str \"a\") (ConsExprs (Str \"b\") (NilExprs ))))",
       "(Tuple (ConsExprs (Str \"a\") (ConsExprs (Str \"b\") (NilExprs ))))"},
      {"(Var (MkVar \"x\" -1 (MkNonce -9)))", "(Var (MkVar \"x\" -1 (MkNonce -9)))"},
  };
  for (const Case& c : cases) {
    TermDag dag;
    // All rows are expressions of the analysis universe; the type list is reached through the type
    // argument of Sig.
    auto back = cvexpr_from_term<A>(dag, parse_term(dag, c.term));
    ASSERT_TRUE(back.ok()) << c.term << ": " << back.error().message();
    EXPECT_EQ(to_expr(back.value()).to_string(), c.reencoded);
  }
  TermDag dag;
  auto suffix = cvexpr_from_term<A>(dag, parse_term(dag, "(Var (MkVar \"x\" -1 (MkNonce 0)))"));
  ASSERT_TRUE(suffix.ok());
  // The store holds the suffix as a signed 64-bit literal, so -1 is read back by its bits as the
  // unsigned value 2^64 - 1, which is the inverse of what the encoder does.
  EXPECT_EQ(suffix.value().get_if<ex::Var>()->var.suffix, ~std::uint64_t{0});

  // A sub-term the store shares becomes two separately owned, equal nodes.
  TermDag shared;
  auto app = cvexpr_from_term<A>(shared, parse_term(shared, "(App (FVar \"f\") (FVar \"f\"))"));
  ASSERT_TRUE(app.ok());
  const auto* node = app.value().get_if<ex::App<A>>();
  // The pointer is null if the node is of another variant, so this has to stop the test before the
  // members are read.
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->function, node->arg);
  // Equality compares content and holds, while same_node compares identity and does not: decoding
  // makes a new node for each use of a sub-term. The decoded tree can therefore be larger than the
  // store it came from.
  EXPECT_FALSE(node->function.same_node(node->arg));

  // The LaTeX universe's Ext comes back as raw text.
  TermDag latex;
  // The source literal is escaped twice, once for C++ and once for the term text. The parser
  // receives two backslashes and the decoded fragment has one.
  auto ext = cvexpr_from_term<B>(latex, parse_term(latex, "(Ext \"\\\\frac{a}{b}\")"));
  ASSERT_TRUE(ext.ok());
  const auto* payload = ext.value().get_if<ex::Ext<B>>();
  ASSERT_NE(payload, nullptr);
  // The content looks like a fraction command, but it is kept as uninterpreted text, just as for a
  // fragment decoded on its own.
  EXPECT_TRUE(std::holds_alternative<ast::latex::Raw>(payload->value.latex.v));
  EXPECT_EQ(payload->value.text(), "\\frac{a}{b}");
}

// Encoded, put into a store and decoded: equal, in each universe.
template <class X>
void expect_direct_round_trips() {
  // The samples come from a shared helper, grouped by node type, so how many variants this round
  // trip covers depends on what that helper lists.
  const testing::NodeSamples<X> samples = testing::node_samples<X>();
  // Works for each node type through overloads of to_expr and a matching decoder passed as a
  // function pointer. The ASSERT inside returns from the lambda only, so after one failed sample
  // the remaining ones are still checked.
  auto check = [](const auto& value, auto decode) {
    const sarvik::Expr encoded = to_expr(value);
    TermDag dag;
    auto back = decode(dag, testing::add_to_store(dag, encoded));
    ASSERT_TRUE(back.ok()) << encoded.to_string() << ": " << back.error().message();
    EXPECT_TRUE(back.value() == value) << encoded.to_string();
    // The texts are compared in addition to the values, so a difference that the equality passes
    // over but the encoder writes down would still be noticed.
    EXPECT_EQ(to_expr(back.value()).to_string(), encoded.to_string());
  };
  for (const auto& e : samples.exprs) check(e, &cvexpr_from_term<X>);
  for (const auto& c : samples.conditions) check(c, &condition_from_term<X>);
  for (const auto& t : samples.types) check(t, &cvtype_from_term<X>);
  for (const auto& d : samples.dims) check(d, &array_dim_from_term<X>);
  for (const auto& o : samples.optionals) check(o, &optional_cvtype_from_term<X>);
  // Pairs are built from the expression samples, with the same expression as both halves. This
  // covers the pair's own constructor, but would not reveal halves that were swapped.
  for (const auto& e : samples.exprs) {
    check(sarvik_ast::CVExprPair<X>{e, e}, &cvexpr_pair_from_term<X>);
  }
}

TEST(NodeRoundTrip, EveryVariantDecodesEqualInBothUniverses) {
  expect_direct_round_trips<A>();
  expect_direct_round_trips<B>();
}

// A left-deep chain ((x + 1) + 1) + ... with a type at the bottom, as a
// Python loop builds it, as nodes and as the terms extraction would give.
sarvik_ast::CVExpr<A> deep_chain(std::size_t depth) {
  using E = sarvik_ast::CVExpr<A>;
  // The bottom is a Sig node, so a codec has to go through the full depth of expressions and then
  // change over to types.
  E e = E::make(ex::Sig<A>{sarvik_ast::CVType<A>::make(ty::Bool{}), fvar<A>("x")});
  // Each turn moves the chain so far into the left operand of a new Bin, so no level is copied.
  // For depth 2 the result is Bin(Bin(Sig, Add, 1), Add, 1).
  for (std::size_t k = 0; k < depth; ++k) e = E::make(ex::Bin<A>{std::move(e), MathBinOp::Add, scalar<A>(1.0)});
  return e;
}

// Builds the terms for the same chain directly in the store, without the encoder, so that decoding
// can be tested independently of encoding. It has to stay in step with deep_chain, since the
// round-trip test compares the decoded result with that chain.
TermId deep_chain_terms(TermDag& dag, std::size_t depth) {
  TermId e = parse_term(dag, "(Sig (BoolTy ) (FVar \"x\"))");
  // The operator and the constant are entered once and their ids reused at each level, so a level
  // adds a single Bin application to the store.
  const TermId add = dag.app("BAdd", {});
  const TermId one = parse_term(dag, "(Scalar 1.0)");
  for (std::size_t k = 0; k < depth; ++k) e = dag.app("Bin", {e, add, one});
  return e;
}

TEST(NodeRoundTrip, DeepChainsRoundTrip) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  const sarvik_ast::CVExpr<A> chain = deep_chain(depth);
  // The chain gives one level per Bin, and the bottom adds three: Sig, the FVar inside it, and the
  // string literal "x". With depth 0 the term is (Sig (BoolTy ) (FVar "x")), which is 3 levels
  // deep.
  EXPECT_EQ(to_expr(chain).depth(), depth + 3);
  TermDag dag;
  // The store built by hand must decode to the very chain that was built from nodes, which ties
  // the two builders together at full depth.
  auto back = cvexpr_from_term<A>(dag, deep_chain_terms(dag, depth));
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_TRUE(back.value() == chain);

  // A list of 10^6 elements is one level deep for the codecs.
  using E = sarvik_ast::CVExpr<A>;
  // Here depth is the number of elements. Encoded, the list is a chain of that many cons cells, so
  // the decoder has to walk along the cells instead of nesting one call per element.
  const E list = E::make(ex::List<A>{std::vector<E>(depth, scalar<A>(2.0))});
  TermDag list_dag;
  auto list_back = cvexpr_from_term<A>(list_dag, testing::add_to_store(list_dag, to_expr(list)));
  ASSERT_TRUE(list_back.ok());
  EXPECT_TRUE(list_back.value() == list);
}

// With the worker stack capped at 2 MB, a deep input either completes or
// stops with an InternalError; nothing overflows.
TEST(NodeRoundTrip, DeepInputOnACappedStackFailsCleanly) {
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  // The chain and its terms are built before the cap is lowered, so only the codec calls run under
  // the small limit.
  const sarvik_ast::CVExpr<A> chain = deep_chain(depth);
  TermDag dag;
  const TermId id = deep_chain_terms(dag, depth);
  // The value is 2 * 2^20 bytes. The setter returns the earlier limit, which is put back after the
  // attempts because the setting outlives this test and would affect those that follow.
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{2} << 20);
  int failures = 0;
  // Runs one codec call and counts it if it gives up with an InternalError, which must say that
  // the input is too deeply nested. A call that completes counts as nothing, and an exception of
  // another type is not caught here.
  auto attempt = [&](const std::function<void()>& run) {
    try {
      run();
    } catch (const corvane::InternalError& error) {
      ++failures;
      EXPECT_NE(std::string(error.what()).find("too deeply nested"), std::string::npos) << error.what();
    }
  };
  attempt([&] { (void)to_expr(chain); });
  attempt([&] { (void)cvexpr_from_term<A>(dag, id); });
  // The type encoder enters the same deep expression through RangeNat, so the limit has to hold
  // across the change from types to expressions as well.
  attempt([&] { (void)to_expr(sarvik_ast::CVType<A>::make(ty::RangeNat<A>{chain})); });
  set_max_deep_stack_bytes_for_testing(previous);
  // Above 10,000 levels all three calls are required to fail under the cap. At a smaller test
  // depth they may fit into 2 MB, so either outcome is accepted.
  if (depth > 10'000) {
    EXPECT_EQ(failures, 3);
  }
}

}  // namespace node_codec_test
}  // namespace corvane::sarvik_conversion
