// Typed-to-user phase conversion: every node kind, spans, metadata, the
// dictionary key rule, shared nodes and million-level inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_ast/children.h"
#include "corvane_ast/phase_conversion.h"
#include "corvane_ast/structural.h"
#include "support/internal_error.h"

namespace corvane::ast {
namespace phase_conversion_test {

// Builds the same tree in the user phase (typed = false) or the typed
// phase, where each extension wraps the user metadata with a type.
class Builder {
 public:
  explicit Builder(bool typed) : typed_(typed) {}

  // In the user phase the extension is the metadata alone and the dictionary flag has no effect.
  // In the typed phase the same metadata is wrapped with a dynamic float type, plus evidence when
  // dictionary is true.
  Extension ext(LaTeXMetadata meta = {}, bool dictionary = false) const {
    if (!typed_) return meta;
    Type t = make_scalar(Stage::Dynamic, ScalarKind::Float);
    if (dictionary) return WithTypeAndDictionary{t, Evidence(), meta};
    return WithType{t, meta};
  }
  // The line number acts as a tag: the file and the columns are fixed, so two spans built here are
  // equal exactly when their lines are.
  SrcSpan span(std::uint64_t line) const { return SrcSpan::real("model.py", {line, 1}, {line, 9}); }
  LExpr lit(std::int64_t v, std::uint64_t line = 1) const {
    return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(v, ext()), span(line + 100)), ext()}),
                 span(line));
  }
  LExpr str(std::string s) const {
    return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::string(std::move(s), ext())), ext()}), span(2));
  }
  LExpr fvar(const char* name, LaTeXMetadata meta = {}) const {
    return LExpr(Expr::make(node::FVar{Symbol::intern(name), ext(std::move(meta))}), span(3));
  }
  // Asks for dictionary evidence, so in the typed phase this node takes the WithTypeAndDictionary
  // form, unlike the leaves built above. The operator's span, 40, differs from the node's, 4.
  LExpr add(LExpr a, LExpr b) const {
    return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(BinaryNumericOp::Add, span(40)),
                                                          std::move(a), std::move(b), ext({}, true)}),
                 span(4));
  }
  LExpr subscript(LExpr body, std::vector<LExpr> subs) const {
    return LExpr(Expr::make(node::Subscript{std::move(body), Located<std::vector<LExpr>>(std::move(subs), span(50)),
                                            ext({}, true)}),
                 span(5));
  }
  // A type that holds an expression. In the typed phase the bound has a typed extension of its
  // own, so a conversion has to go through types as well.
  LType range_type(LExpr bound) const { return LType(Type::make(ty::RangeNat{std::move(bound)}), span(60)); }

  bool typed_;
};

// Non-empty metadata, so that a later comparison with styled() is not just one empty value against
// another.
LaTeXMetadata styled() {
  LaTeXMetadata::Data d;
  d.set_style = SetStyle{std::nullopt, SetKind::Natural};
  d.subscript_styles = {SubscriptStyle::Sup, SubscriptStyle::Bracket};
  d.custom_latex = LaTeX(latex::Raw{"y"});
  return LaTeXMetadata(std::move(d));
}

// One tree holding every kind a typed tree can hold.
LExpr fixture(const Builder& b) {
  // The order matters, because the test below reaches in by position: 0 is the integer literal, 4
  // the styled variable, 9 the slice, 10 the lambda, 12 the comparison and 13 the subscript.
  // Inserting a part before these shifts them.
  std::vector<LExpr> parts;
  parts.push_back(b.lit(7));
  parts.push_back(LExpr(Expr::make(node::Literal{Located<Literal>(Literal::floating(1.5, b.ext())), b.ext()})));
  parts.push_back(b.str("label"));
  parts.push_back(LExpr(Expr::make(node::Literal{Located<Literal>(Literal::boolean(true, b.ext())), b.ext()})));
  parts.push_back(b.fvar("x", styled()));
  parts.push_back(LExpr(Expr::make(node::BVar{BoundVar{0, 1}, b.ext()}), b.span(6)));
  parts.push_back(LExpr(Expr::make(node::Sig{b.fvar("n"), b.range_type(b.fvar("n")), b.ext()}), b.span(7)));
  parts.push_back(LExpr(Expr::make(node::List{{b.lit(1), b.lit(2)}, b.ext()})));
  DictEntries entries;
  entries.insert_or_assign(b.str("a"), b.lit(1));
  entries.insert_or_assign(b.str("b"), b.lit(2));
  parts.push_back(LExpr(Expr::make(node::Dict{std::move(entries), b.ext()}), b.span(8)));
  // The middle part is absent, so one slice covers optional parts both present and missing.
  parts.push_back(LExpr(Expr::make(node::Slice{Located<SliceSpec>(SliceSpec{b.lit(0), std::nullopt, b.lit(2)}, b.span(90)),
                                               b.ext()}),
                        b.span(9)));
  // Patterns have extensions too: the tuple pattern and both of its components get one, and the
  // second component's metadata is styled.
  Pattern pattern = Pattern::tuple({LPattern(Pattern::bvar(0, Located<IrrelevantName>{IrrelevantName{Symbol::intern("i")}},
                                                           b.ext()),
                                             b.span(11)),
                                    LPattern(Pattern::fvar(Symbol::intern("j"), b.ext(styled())), b.span(12))},
                                   b.ext());
  LType hint(Type::make(ty::Tuple{{b.range_type(b.lit(3)), LType(make_scalar(Stage::Static, ScalarKind::Integer))}}));
  LExpr body = b.add(LExpr(Expr::make(node::BVar{BoundVar{0, 0}, b.ext()})), b.fvar("x"));
  parts.push_back(
      LExpr(Expr::make(node::Lam{LPattern(std::move(pattern), b.span(10)), hint, std::move(body), b.ext()}), b.span(10)));
  parts.push_back(LExpr(Expr::make(node::App{b.fvar("f"), b.lit(4), b.ext()})));
  parts.push_back(LExpr(Expr::make(node::OverloadedComparison{
      Comparison{Located<ComparisonOp>(ComparisonOp::Leq, b.span(13)), b.fvar("x"), b.lit(5), b.ext({}, true)}})));
  parts.push_back(b.subscript(b.fvar("x"), {b.lit(1), LExpr(Expr::make(node::Slice{{}, b.ext()}))}));
  parts.push_back(LExpr(Expr::make(node::Range{range::FromToStep{b.lit(0), b.fvar("n"), b.lit(2)}, b.ext()})));
  parts.push_back(LExpr(Expr::make(node::FoldTensorLike{Located<OverloadedFoldOp>(OverloadedFoldOp::Sum, b.span(14)),
                                                        b.fvar("x"), std::vector<Located<std::uint64_t>>{{1}}, b.ext()})));
  parts.push_back(LExpr(Expr::make(node::Roll{b.fvar("x"), b.lit(1), 2, b.ext()})));
  parts.push_back(LExpr(Expr::make(node::GenArray{b.fvar("f"), {b.lit(2), b.lit(3)}, b.ext()})));
  parts.push_back(LExpr(Expr::make(node::ToSet{b.fvar("x"), b.ext(styled())})));
  parts.push_back(LExpr(Expr::make(node::IterCategoryLabels{Symbol::intern("C"), b.ext()})));
  return LExpr(Expr::make(node::Tuple{std::move(parts), b.ext()}), b.span(20));
}

// The spans of two trees of the same shape, in walk order, side by side.
void expect_same_spans(const LExpr& a, const LExpr& b) {
  std::vector<std::pair<const LExpr*, const LExpr*>> todo{{&a, &b}};
  std::size_t seen = 0;
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    ++seen;
    // A failed ASSERT leaves this helper only, not the calling test, which goes on with its
    // remaining checks.
    ASSERT_EQ(x->src_span, y->src_span);
    std::vector<const LExpr*> xs, ys;
    append_children(x->inner, xs);
    append_children(y->inner, ys);
    // Has to come before the pairing loop, which uses the length of xs to index ys.
    ASSERT_EQ(xs.size(), ys.size());
    for (std::size_t i = 0; i < xs.size(); ++i) todo.emplace_back(xs[i], ys[i]);
  }
  // Guards against a walk that passes because it saw next to nothing.
  EXPECT_GT(seen, 40u);
}

// Whether any node of the tree still carries a typed extension.
bool any_typed(const LExpr& root) {
  std::vector<const LExpr*> todo{&root};
  while (!todo.empty()) {
    const LExpr* e = todo.back();
    todo.pop_back();
    // Anything but bare user metadata counts as typed, so one check catches both typed wrappers.
    if (!ast::holds_alternative<LaTeXMetadata>(node_extension(e->inner))) return true;
    append_children(e->inner, todo);
  }
  return false;
}

TEST(PhaseConversion, EveryKindKeepsMetadataAndSpansAndDropsTypes) {
  LExpr typed = fixture(Builder(true));
  LExpr expected = fixture(Builder(false));
  // A separately built typed tree is the reference for showing that conversion left its input
  // alone; comparing typed with itself would prove nothing.
  LExpr before = fixture(Builder(true));

  // convert_expr_phase works on the bare expression without its location, so the root span is put
  // back by hand. The spans below the root have to come from the conversion itself.
  LExpr user(convert_expr_phase(typed.inner), typed.src_span);
  EXPECT_TRUE(structural_eq(user.inner, expected.inner));
  EXPECT_FALSE(any_typed(user));
  expect_same_spans(user, typed);
  // The input is only read.
  EXPECT_TRUE(structural_eq(typed.inner, before.inner));
  // Also shows that any_typed can answer true, without which the false answer above would carry no
  // weight.
  EXPECT_TRUE(any_typed(typed));

  // Inner spans that are not children: the literal's own, the operator's,
  // the slice parts', the subscript list's, the lambda pattern's.
  const auto& parts = user.inner.as<node::Tuple>().components;
  EXPECT_EQ(parts[0].inner.as<node::Literal>().literal.src_span, Builder(false).span(101));
  EXPECT_EQ(parts[9].inner.as<node::Slice>().spec.src_span, Builder(false).span(90));
  EXPECT_EQ(parts[10].inner.as<node::Lam>().pattern.src_span, Builder(false).span(10));
  EXPECT_EQ(parts[12].inner.as<node::OverloadedComparison>().comparison.op.src_span, Builder(false).span(13));
  EXPECT_EQ(parts[13].inner.as<node::Subscript>().subscripts.src_span, Builder(false).span(50));
  // Metadata comes through whole.
  EXPECT_EQ(ast::get<LaTeXMetadata>(parts[4].inner.as<node::FVar>().ext), styled());

  // A typed expression value keeps its span through into_model_phase.
  UserExpr value = into_model_phase(TypedExpr(typed));
  // Here the test does not supply the root span: 20 is what fixture gives its outermost tuple, and
  // into_model_phase has to bring it along.
  EXPECT_EQ(value->src_span, Builder(false).span(20));
}

TEST(PhaseConversion, DictionaryKeysThatCoincideKeepTheFirstPositionAndTheLastValue) {
  // Two keys that differ only in their types are distinct typed keys and
  // one user key.
  Builder b(true);
  // The type sits in the literal's extension and in the node's, so the two keys differ in both
  // places while the value 1 and the metadata agree.
  auto key = [&](ScalarKind kind) {
    Extension e = WithType{make_scalar(Stage::Static, kind), LaTeXMetadata()};
    return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(1, e)), e}));
  };
  DictEntries entries;
  entries.insert_or_assign(key(ScalarKind::Natural), b.lit(10));
  entries.insert_or_assign(b.str("z"), b.lit(20));
  entries.insert_or_assign(key(ScalarKind::Integer), b.lit(30));
  // Must hold before converting: had the typed keys already merged, ending with two entries would
  // say nothing about the conversion.
  ASSERT_EQ(entries.size(), 3u);
  Expr user = convert_expr_phase(Expr::make(node::Dict{std::move(entries), b.ext()}));
  const DictEntries& out = user.as<node::Dict>().entries;
  ASSERT_EQ(out.size(), 2u);
  // The typed entries 1 (natural) to 10, "z" to 20, 1 (integer) to 30 become 1 to 30, "z" to 20:
  // the merged key stays at index 0 and takes the later value.
  EXPECT_EQ(out.nth(0)->second.inner.as<node::Literal>().literal.inner, Literal::integer(30));
  EXPECT_EQ(out.nth(1)->first.inner.as<node::Literal>().literal.inner, Literal::string("z"));
}

TEST(PhaseConversion, SharedNodesAreConvertedOnceAndStayShared) {
  // e = e + e, 200 times: 2^200 paths through 201 nodes.
  Builder b(true);
  LExpr e = b.fvar("x");
  for (int i = 0; i < 200; ++i) e = b.add(e, e);
  Expr user = convert_expr_phase(e.inner);
  // The checks look at the top node alone. any_typed and expect_same_spans keep no record of
  // visited nodes and would follow every one of the 2^200 paths.
  const auto& top = user.as<node::OverloadedBinaryNumeric>();
  EXPECT_TRUE(top.lhs.inner.same_node(top.rhs.inner));
  EXPECT_TRUE(ast::holds_alternative<LaTeXMetadata>(top.ext));
}

TEST(PhaseConversion, CompilerValueNodeIsAnInternalError) {
  EXPECT_THROW((void)convert_expr_phase(Expr::make(node::Ext{})), InternalError);
}

constexpr int kDepth = 1'000'000;

TEST(PhaseConversion, MillionLevelChainOfSubscriptedSums) {
  // Each round puts the previous sum on the left and a shallow subscript on the right, so the
  // depth lies in the left operands. The variable x is reused by all the subscripts.
  auto chain = [](const Builder& b) {
    LExpr x = b.fvar("x");
    LExpr e = b.subscript(x, {b.fvar("i")});
    for (int i = 0; i < kDepth; ++i) e = b.add(e, b.subscript(x, {b.lit(i)}));
    return e;
  };
  LExpr typed = chain(Builder(true));
  Expr user = convert_expr_phase(typed.inner);
  LExpr expected = chain(Builder(false));
  EXPECT_TRUE(structural_eq(user, expected.inner));
  // Releasing both deep trees must not recurse.
  user = Expr();
  typed = LExpr();
}

TEST(PhaseConversion, DeeplyNestedLambdasAndDictionaries) {
  // A constant expression, so the two lambdas below can read it without capturing it.
  constexpr int kNested = 100'000;
  auto lambdas = [](const Builder& b) {
    LExpr e = b.fvar("x");
    for (int i = 0; i < kNested; ++i) {
      e = LExpr(Expr::make(node::Lam{LPattern(Pattern::bvar(0, std::nullopt, b.ext())), std::nullopt, e, b.ext()}),
                b.span(1));
    }
    return e;
  };
  // Nests through dictionary values instead of lambda bodies. Each level has a single entry, so no
  // keys can coincide and the depth is kept.
  auto dicts = [](const Builder& b) {
    LExpr e = b.lit(0);
    for (int i = 0; i < kNested; ++i) {
      DictEntries entries;
      entries.insert_or_assign(b.lit(i), e);
      e = LExpr(Expr::make(node::Dict{std::move(entries), b.ext()}));
    }
    return e;
  };
  // The trees are temporaries that live until the end of the statement, so this line also tears
  // down lambdas nested 100,000 deep.
  EXPECT_TRUE(structural_eq(convert_expr_phase(lambdas(Builder(true)).inner), lambdas(Builder(false)).inner));
  EXPECT_TRUE(structural_eq(convert_expr_phase(dicts(Builder(true)).inner), dicts(Builder(false)).inner));
}

}  // namespace phase_conversion_test
}  // namespace corvane::ast
