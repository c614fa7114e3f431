// Located expressions and types into e-graph nodes: the mapping of each
// kind, binders and their variables, set-building expressions as
// comprehensions, custom LaTeX and set kinds in the LaTeX universe, type
// recording, the seam, and deep input.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_typing/lattice.h"
#include "support/tests/deep_depth.h"

namespace corvane::sarvik_ast {
namespace expr_to_cvexpr_test {

using ast::debug;
using ast::LExpr;
using A = AnalysisUniverse;
using B = LaTeXUniverse;
namespace n = ast::node;

LExpr mk(ast::Expr e) { return LExpr(std::move(e)); }
LExpr fv(const char* name) { return ast::make_fvar(name); }
LExpr lam(ast::Pattern p, LExpr body) { return ast::make_lam(std::move(p), std::move(body)); }
ast::Pattern bvar_pattern(std::uint64_t offset, const char* hint) {
  return ast::Pattern::bvar(offset, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{Symbol::intern(hint)}));
}
LExpr subscript(LExpr base, LExpr index) { return ast::make_subscript(std::move(base), std::move(index)); }
LExpr map(LExpr f, LExpr arg) { return mk(ast::Expr::make(n::Map{std::move(f), std::move(arg), {}})); }
LExpr sum(LExpr operand) {
  return mk(ast::Expr::make(n::OverloadedNumericFold{ast::OverloadedFoldOp::Sum, std::move(operand), {}}));
}

template <class X>
CVExpr<X> convert(const LExpr& e, ConversionEnv env = ConversionEnv::default_env()) {
  return expression_to_cvexpr<X>(e.inner, std::move(env), nullptr);
}

TEST(ExprToCVExpr, MappingOfKinds) {
  struct Case {
    const char* what;
    LExpr expr;
    std::string expected;
  };
  const Case cases[] = {
      {"an integer literal is a float scalar", ast::make_int(3), "Scalar(3.0)"},
      {"a free variable keeps its name", fv("N"), R"(FVar("N"))"},
      {"numeric Max maps by name", ast::make_binary(ast::BinaryNumericOp::Max, fv("a"), ast::make_int(1)),
       R"(Bin { lhs: FVar("a"), operator: Max, rhs: Scalar(1.0) })"},
      {"LenAt carries its axis as a scalar",
       mk(ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::len_at(2), fv("x"), {}})),
       R"(Call { function: LenAt, args: [FVar("x"), Scalar(2.0)] })"},
      {"GenDict puts its function first", mk(ast::Expr::make(n::GenDict{fv("K"), fv("f"), {}})),
       R"(Call { function: GenDict, args: [FVar("f"), FVar("K")] })"},
      {"a dangling bound variable", ast::make_bvar(0, 1),
       R"(Var(Var { name: "__dangling_bvar_1", suffix: 0, nonce: Nonce(0) }))"},
      {"a map over a non-lambda is a call", map(fv("f"), fv("A")),
       R"(Call { function: Map, args: [FVar("f"), FVar("A")] })"},
      {"a sum over a plain set folds its operand",
       sum(fv("x")), R"(Fold { operator: Sum, conditions: [], body: FVar("x") })"},
      {"a tensor fold with an empty axis list is a call",
       mk(ast::Expr::make(n::FoldTensorLike{ast::OverloadedFoldOp::Sum, fv("x"),
                                            std::vector<ast::Located<std::uint64_t>>{}, {}})),
       R"(Call { function: Sum, args: [FVar("x")] })"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug(convert<A>(c.expr)), c.expected) << c.what;
  ast::Comparison leq{ast::ComparisonOp::Leq, fv("a"), fv("b"), {}};
  EXPECT_EQ(debug(comparison_to_cvexpr<A>(leq, ConversionEnv::default_env(), nullptr)),
            R"(Bin { lhs: FVar("a"), operator: Leq, rhs: FVar("b") })");
}

TEST(ExprToCVExpr, LambdaVariablesComeFromTheEnvironment) {
  ast::Pattern pair = ast::Pattern::tuple({ast::LPattern(bvar_pattern(0, "a")), ast::LPattern(bvar_pattern(1, "b"))},
                                          ast::LaTeXMetadata());
  CVExpr<A> l = convert<A>(lam(pair, ast::make_bvar(0, 1)));
  const auto& node = *l.get_if<expr::Lam<A>>();
  const auto& pattern = *node.pattern.get_if<expr::Tuple<A>>();
  ASSERT_EQ(pattern.items.size(), 2u);
  const Variable& a = pattern.items[0].get_if<expr::Var>()->var;
  const Variable& b = pattern.items[1].get_if<expr::Var>()->var;
  EXPECT_EQ(a.name.str(), "a");
  EXPECT_EQ(b.name.str(), "b");
  EXPECT_EQ(node.body.get_if<expr::Var>()->var, b);
  EXPECT_FALSE(node.type_hint.has_value());
  // A free-variable pattern is the global convention: suffix 0, nonce 0.
  CVExpr<A> f = convert<A>(lam(ast::Pattern::fvar(Symbol::intern("x")), ast::make_int(0)));
  EXPECT_EQ(f.get_if<expr::Lam<A>>()->pattern.get_if<expr::Var>()->var, (Variable{Symbol::intern("x"), 0, Nonce{0}}));
}

TEST(ExprToCVExpr, SetBuildingBecomesComprehensions) {
  // sum(map(lambda i: x[i], N)): a fold over i in N of x[i].
  LExpr e = sum(map(lam(bvar_pattern(0, "i"), subscript(fv("x"), ast::make_bvar(0, 0))), fv("N")));
  CVExpr<A> r = convert<A>(e);
  const auto& fold = *r.get_if<expr::Fold<A>>();
  ASSERT_EQ(fold.conditions.size(), 1u);
  const auto& in = std::get<cond::BelongTo<A>>(fold.conditions[0].v);
  const Variable& i = in.element.get_if<expr::Var>()->var;
  EXPECT_EQ(i.name.str(), "i");
  EXPECT_EQ(debug(in.set), R"(FVar("N"))");
  const auto& body = *fold.body.get_if<expr::Subscript<A>>();
  EXPECT_EQ(body.subscripts[0].get_if<expr::Var>()->var, i);

  // filter(lambda (a, b): a < b, (A, B)): the pair over A and B, then the predicate.
  ast::Pattern pair = ast::Pattern::tuple({ast::LPattern(bvar_pattern(0, "a")), ast::LPattern(bvar_pattern(1, "b"))},
                                          ast::LaTeXMetadata());
  LExpr pred = mk(ast::Expr::make(n::OverloadedComparison{
      ast::Comparison{ast::ComparisonOp::Lt, ast::make_bvar(0, 0), ast::make_bvar(0, 1), {}}}));
  LExpr filter = mk(ast::Expr::make(n::Filter{lam(pair, pred), mk(ast::Expr::make(n::Tuple{{fv("A"), fv("B")}, {}})), {}}));
  CVExpr<A> s = convert<A>(filter);
  const auto& comp = *s.get_if<expr::SetComprehension<A>>();
  ASSERT_EQ(comp.conditions.size(), 3u);
  const auto& term = *comp.term.get_if<expr::Tuple<A>>();
  EXPECT_EQ(std::get<cond::BelongTo<A>>(comp.conditions[0].v).element, term.items[0]);
  EXPECT_EQ(debug(std::get<cond::BelongTo<A>>(comp.conditions[1].v).set), R"(FVar("B"))");
  const auto& such = std::get<cond::SuchThat<A>>(comp.conditions[2].v).condition;
  EXPECT_EQ(such.get_if<expr::Bin<A>>()->lhs, term.items[0]);
  EXPECT_EQ(such.get_if<expr::Bin<A>>()->rhs, term.items[1]);
}

TEST(ExprToCVExpr, LaTeXUniverseCarriesStylesAndKinds) {
  LExpr styled = mk(ast::Expr::make(
      n::FVar{Symbol::intern("a"), ast::LaTeXMetadata().with_custom_latex(ast::LaTeX(ast::latex::Raw{"\\Lambda"}))}));
  EXPECT_EQ(debug(convert<B>(styled)), R"(Ext(RawLaTeX(Raw("\\Lambda"))))");
  EXPECT_EQ(debug(convert<A>(styled)), R"(FVar("a"))");

  // The kind of a membership in N: the name table's, General without one.
  LExpr e = sum(map(lam(bvar_pattern(0, "i"), ast::make_bvar(0, 0)), fv("N")));
  auto kind_of = [&](ConversionEnv env) {
    CVExpr<B> r = convert<B>(e, std::move(env));
    return std::get<cond::BelongTo<B>>(r.get_if<expr::Fold<B>>()->conditions[0].v).ext;
  };
  LaTeXNameTable names;
  names.set_style_by_name[Symbol::intern("N")] = ast::SetStyle{std::nullopt, ast::SetKind::Natural};
  EXPECT_EQ(kind_of(ConversionEnv::with_names(names)), ast::SetKind::Natural);
  EXPECT_EQ(kind_of(ConversionEnv::default_env()), ast::SetKind::General);

  struct Case {
    LExpr set;
    ast::SetKind kind;
  };
  const Case kinds[] = {
      {ast::make_int(5), ast::SetKind::Natural},
      {ast::make_int(-1), ast::SetKind::General},
      {ast::make_float(5.0), ast::SetKind::General},
      {mk(ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::len_at(0), fv("x"), {}})), ast::SetKind::Natural},
      {mk(ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::shape(), fv("x"), {}})), ast::SetKind::General},
      {mk(ast::Expr::make(n::CategoryLabelCount{Symbol::intern("L"), {}})), ast::SetKind::Natural},
      {fv("N"), ast::SetKind::Natural},
      {fv("M"), ast::SetKind::General},
  };
  for (const Case& c : kinds) EXPECT_EQ(set_kind_of(c.set.inner, names), c.kind) << debug(c.set);
}

TEST(ExprToCVExpr, TypesAndTheirTable) {
  ast::Type f = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Float);
  ast::Type dict = ast::Type::make(ast::ty::TotalDict{ast::LType(ast::make_string()), ast::LType(f)});
  EXPECT_EQ(debug(type_to_cvtype<A>(dict, ConversionEnv::default_env(), nullptr)),
            "TotalDict { element: Scalar { kind: Float, mode: Static }, keys: String }");
  ast::JaggedSpec spec{{ast::DimensionSpec::inferred(),
                        ast::DimensionSpec::specified(ast::LType(ast::Type::make(ast::ty::RangeNat{fv("N")})))},
                       ast::LType(f)};
  EXPECT_EQ(debug(type_to_cvtype<A>(ast::Type::make(ast::ty::Jagged{spec}), ConversionEnv::default_env(), nullptr)),
            R"(ArrayLike { element: Scalar { kind: Float, mode: Static }, shape: [InferredFromData, )"
            R"(AtMost(RangeNat(FVar("N")))], jagged: true })");

  // Typed nodes are recorded in post-order; an equal node is recorded once.
  ast::Extension with_f = ast::WithType{f, ast::LaTeXMetadata()};
  LExpr a = mk(ast::Expr::make(n::FVar{Symbol::intern("a"), with_f}));
  LExpr sum_e = mk(ast::Expr::make(n::OverloadedBinaryNumeric{ast::BinaryNumericOp::Add, a, a, with_f}));
  CVExprTypeTable<A> table;
  CVExpr<A> r = expression_to_cvexpr<A>(sum_e.inner, ConversionEnv::default_env(), &table);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(debug(table.entries()[0].expr), R"(FVar("a"))");
  EXPECT_EQ(table.entries()[1].expr, r);
  EXPECT_EQ(debug(table.entries()[1].cvtype()), "Scalar { kind: Float, mode: Static }");
  // A scalar's entry holds a type equal to the node's, whichever tree.
  for (const TypeTableEntry<A>& entry : table.entries()) EXPECT_EQ(entry.type(), f) << debug(entry.expr);
}

// A recording table hands out the node of a literal or a name it converted
// before: the values survive leaves that meet in its slots, equal leaves
// are one node, 0.0 and -0.0 (equal, but printed apart) stay two, and a
// fresh name is not kept alive by the table.
TEST(ExprToCVExpr, RecordedLeavesAreSharedWithoutChangingThem) {
  // Each leaf twice in a row, as a row repeats its index; then all of
  // them again, long after most were displaced.
  std::vector<LExpr> leaves;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) {
      for (const LExpr& leaf : {ast::make_int(i), ast::make_float(i + 0.5), fv(("v" + std::to_string(i)).c_str())}) {
        leaves.push_back(leaf);
        leaves.push_back(leaf);
      }
    }
  }
  leaves.push_back(ast::make_float(0.0));
  leaves.push_back(ast::make_float(-0.0));
  const LExpr list = mk(ast::Expr::make(n::List{leaves, {}}));
  CVExprTypeTable<A> table;
  const CVExpr<A> shared = expression_to_cvexpr<A>(list.inner, ConversionEnv::default_env(), &table);
  EXPECT_EQ(debug(shared), debug(convert<A>(list)));
  const auto& items = shared.get_if<expr::List<A>>()->items;
  ASSERT_EQ(items.size(), leaves.size());
  for (std::size_t i = 0; i + 2 < items.size(); i += 2) EXPECT_TRUE(items[i].same_node(items[i + 1])) << i;
  const CVExpr<A>& zero = items[items.size() - 2];
  const CVExpr<A>& negative_zero = items.back();
  EXPECT_EQ(zero, negative_zero);
  EXPECT_FALSE(zero.same_node(negative_zero));
  EXPECT_FALSE(std::signbit(zero.get_if<expr::Scalar>()->value));
  EXPECT_TRUE(std::signbit(negative_zero.get_if<expr::Scalar>()->value));

  const std::size_t live = live_fresh_symbol_count();
  {
    const LExpr fresh = ast::make_fvar(HeldSymbol::fresh("cv_leaf_fresh"));
    EXPECT_EQ(live_fresh_symbol_count(), live + 1);
    expression_to_cvexpr<A>(fresh.inner, ConversionEnv::default_env(), &table);
  }
  EXPECT_EQ(live_fresh_symbol_count(), live);
}

// Trees converted alone, then their records made in order, leave the
// results and the table (entries, order, types, joins) that converting
// each with the table leaves, whether or not the trees share their leaves
// (then each name is one node in every tree, as in the table converting in
// place); a tree whose conversion would draw on shared state is refused,
// and the records gathered before it stay as they were.
TEST(ExprToCVExpr, ConvertedAloneTheRecordsWaitAndComeOutTheSame) {
  const ast::Type f = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Float);
  const ast::Type b = ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Binary);
  auto typed = [](const char* name, const ast::Type& t) {
    return mk(ast::Expr::make(n::FVar{Symbol::intern(name), ast::WithType{t, ast::LaTeXMetadata()}}));
  };
  const LExpr length = typed("N", ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural));
  ast::JaggedSpec spec{{ast::DimensionSpec::specified(ast::LType(ast::Type::make(ast::ty::RangeNat{length})))},
                       ast::LType(b)};
  const ast::Type array = ast::Type::make(ast::ty::Jagged{spec});
  auto add = [](LExpr l, LExpr r, const ast::Type& t) {
    return mk(ast::Expr::make(
        n::OverloadedBinaryNumeric{ast::BinaryNumericOp::Add, std::move(l), std::move(r), ast::WithType{t, {}}}));
  };
  // `a` as a float, then as a binary (its entry joins the two); `x` an
  // array whose type converts its dimension.
  const std::vector<LExpr> trees = {
      add(typed("a", f), typed("a", f), f),
      add(typed("a", b), subscript(typed("x", array), typed("a", f)), b),
      subscript(typed("x", array), typed("a", b)),
  };
  const ConversionEnv env = ConversionEnv::default_env();
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared leaves" : "leaves of their own");
    ConvertedLeaves<A> leaves;
    CVExprTypeTable<A> in_place;
    CVExprTypeTable<A> deferred;
    std::vector<DeferredRecord<A>> records;
    for (const LExpr& t : trees) {
      const CVExpr<A> expected = expression_to_cvexpr<A>(t.inner, env, &in_place);
      std::optional<CVExpr<A>> alone =
          expression_to_cvexpr_alone<A>(t.inner, env, records, shared ? &leaves : nullptr);
      ASSERT_TRUE(alone.has_value()) << debug(t);
      EXPECT_EQ(*alone, expected);
    }
    EXPECT_TRUE(deferred.entries().empty());
    const CVExpr<A> a_name = CVExpr<A>::make(expr::FVar{Symbol::intern("a")});
    const DeferredRecord<A>* first_a = nullptr;
    std::size_t a_records = 0;
    for (const DeferredRecord<A>& r : records) {
      if (r.result != a_name) continue;
      ++a_records;
      if (first_a == nullptr) first_a = &r;
      EXPECT_EQ(r.result.same_node(first_a->result), shared || first_a == &r);
    }
    EXPECT_EQ(a_records, 5u);
    // The replay of a scalar record reads its stage and kind from the
    // record alone, never the type: they must be the type's.
    for (const DeferredRecord<A>& r : records) {
      const auto* scalar = r.type->dyn<ast::ty::Scalar>();
      ASSERT_EQ(r.scalar, scalar != nullptr) << debug(*r.type);
      if (scalar == nullptr) continue;
      EXPECT_EQ(r.mode, scalar->mode);
      EXPECT_EQ(r.kind, scalar->kind);
    }
    record_deferred<A>(records, env, deferred);
    ASSERT_EQ(deferred.entries().size(), in_place.entries().size());
    for (std::size_t i = 0; i < in_place.entries().size(); ++i) {
      EXPECT_EQ(deferred.entries()[i].expr, in_place.entries()[i].expr) << i;
      EXPECT_EQ(deferred.entries()[i].type(), in_place.entries()[i].type()) << i;
      EXPECT_EQ(deferred.entries()[i].cvtype(), in_place.entries()[i].cvtype()) << i;
    }
    // `a`, met as a float and as a binary, holds the join of the two, though
    // each record joins the table's own scalar type rather than the node's.
    const std::optional<ast::Type> joined = typing::join(f, b);
    ASSERT_TRUE(joined.has_value());
    for (const CVExprTypeTable<A>* table : {&in_place, &deferred}) {
      const TypeTableEntry<A>* a_entry = table->find(CVExpr<A>::make(expr::FVar{Symbol::intern("a")}));
      ASSERT_NE(a_entry, nullptr);
      EXPECT_EQ(a_entry->type(), *joined) << debug(a_entry->type());
    }
  }

  const LExpr identity = lam(bvar_pattern(0, "i"), ast::make_bvar(0, 0));
  const std::vector<LExpr> refused = {
      identity,
      sum(map(identity, fv("N"))),
      add(typed("a", f), ast::make_bvar(0, 0), f),  // dangling
      add(typed("a", f), sum(fv("N")), f),
  };
  for (const LExpr& t : refused) {
    std::vector<DeferredRecord<A>> kept;
    kept.push_back(DeferredRecord<A>{&f, CVExpr<A>::make(expr::FVar{Symbol::intern("a")})});
    EXPECT_FALSE(expression_to_cvexpr_alone<A>(t.inner, env, kept).has_value()) << debug(t);
    EXPECT_EQ(kept.size(), 1u) << debug(t);
  }
}

// Leaves every comprehension as built, as the engine does one that holds no
// assignment.
class UnchangedSets final : public EgraphSimplifier {
 public:
  using EgraphSimplifier::may_optimize_sets;
  bool may_optimize_sets(const Comprehension<A>&) const override { return false; }
};

// Over an environment drawing its nonces locally, binders and
// comprehensions convert alone: counted against placeholders, then drawn
// from the generator's next nonces, they give what converting in place
// over the generator gives, and draw what they counted. A range that
// starts elsewhere names them otherwise; one too short refuses them; a
// lambda's type hint, and a comprehension the set optimisation could
// change, are refused whatever the nonces. One copy turned over to each
// tree's range in turn (draw_from) converts each as its own copy does.
// A guessed range converts as a range while it lasts, and counts past it.
TEST(ExprToCVExpr, BindersConvertAloneOverNoncesHandedOutAhead) {
  UnchangedSets unchanged;
  install_egraph_simplifier(&unchanged);
  const LExpr identity = lam(bvar_pattern(0, "i"), ast::make_bvar(0, 0));
  const LExpr row = lam(bvar_pattern(0, "j"), subscript(fv("x"), ast::make_bvar(0, 0)));
  const std::vector<LExpr> trees = {
      identity,
      sum(map(row, fv("N"))),
      sum(map(lam(bvar_pattern(0, "j"), sum(map(row, fv("M")))), fv("N"))),
  };
  LocalNonces placeholders;
  ConversionEnv turned = ConversionEnv::default_env().drawing_from(placeholders);
  for (const LExpr& t : trees) {
    const ConversionEnv env = ConversionEnv::default_env();
    std::vector<DeferredRecord<A>> records;
    LocalNonces counted;
    ASSERT_TRUE(expression_to_cvexpr_alone<A>(t.inner, env.drawing_from(counted), records).has_value()) << debug(t);
    ASSERT_GT(counted.drawn(), 0u) << debug(t);
    EXPECT_TRUE(counted.scoped()) << debug(t);

    const std::vector<Nonce> ahead = env.nonces_ahead(counted.drawn() + 1);
    EXPECT_EQ(env.nonces_drawn(), 0u);
    const std::span<const Nonce> next(ahead);
    LocalNonces range(next.first(counted.drawn()));
    const std::optional<CVExpr<A>> alone = expression_to_cvexpr_alone<A>(t.inner, env.drawing_from(range), records);
    LocalNonces shifted(next.subspan(1));
    const std::optional<CVExpr<A>> elsewhere =
        expression_to_cvexpr_alone<A>(t.inner, env.drawing_from(shifted), records);
    LocalNonces short_range(next.first(counted.drawn() - 1));
    EXPECT_FALSE(expression_to_cvexpr_alone<A>(t.inner, env.drawing_from(short_range), records).has_value());

    const CVExpr<A> in_place = convert<A>(t, env);
    EXPECT_EQ(env.nonces_drawn(), counted.drawn());
    ASSERT_TRUE(alone.has_value()) << debug(t);
    EXPECT_EQ(range.drawn(), counted.drawn());
    EXPECT_EQ(*alone, in_place) << debug(t);
    ASSERT_TRUE(elsewhere.has_value()) << debug(t);
    EXPECT_NE(*elsewhere, in_place) << debug(t);

    // A guessed range hands out its nonces as a range does, then counts
    // placeholders past its end: one that holds the draws converts as in
    // place, one too short still tells how many were drawn.
    LocalNonces roomy = LocalNonces::guessed(next);
    const std::optional<CVExpr<A>> guessed = expression_to_cvexpr_alone<A>(t.inner, env.drawing_from(roomy), records);
    ASSERT_TRUE(guessed.has_value()) << debug(t);
    EXPECT_EQ(*guessed, in_place) << debug(t);
    EXPECT_EQ(roomy.drawn(), counted.drawn());
    EXPECT_FALSE(roomy.past_range());
    LocalNonces tight = LocalNonces::guessed(next.first(counted.drawn() - 1));
    EXPECT_TRUE(expression_to_cvexpr_alone<A>(t.inner, env.drawing_from(tight), records).has_value()) << debug(t);
    EXPECT_EQ(tight.drawn(), counted.drawn());
    EXPECT_TRUE(tight.past_range());
    EXPECT_TRUE(counted.past_range());

    LocalNonces again(next.first(counted.drawn()));
    turned.draw_from(again);
    const std::optional<CVExpr<A>> turned_over = expression_to_cvexpr_alone<A>(t.inner, turned, records);
    ASSERT_TRUE(turned_over.has_value()) << debug(t);
    EXPECT_EQ(*turned_over, in_place) << debug(t);
    EXPECT_EQ(again.drawn(), counted.drawn());
    EXPECT_EQ(placeholders.drawn(), 0u);
  }

  LExpr hinted = identity;
  hinted.inner = ast::Expr::make(n::Lam{ast::LPattern(bvar_pattern(0, "i")),
                                        ast::LType(ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Float)),
                                        ast::make_bvar(0, 0), {}});
  install_egraph_simplifier(nullptr);
  for (const LExpr& t : {hinted, trees[1]}) {
    std::vector<DeferredRecord<A>> records;
    LocalNonces counted;
    EXPECT_FALSE(expression_to_cvexpr_alone<A>(t.inner, ConversionEnv::default_env().drawing_from(counted), records)
                     .has_value())
        << debug(t);
  }
}

// A type converts alone when every expression inside it, and inside their
// types, is a literal or a namespace name; records, when their types and
// those recorded before for equal nodes do.
TEST(ExprToCVExpr, TypesThatConvertAlone) {
  const ast::Type f = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Float);
  auto range_of = [](LExpr bound) { return ast::Type::make(ast::ty::RangeNat{std::move(bound)}); };
  auto array_over = [&](const ast::Type& dim) {
    return ast::Type::make(ast::ty::Tensor{
        ast::TensorSpec{{ast::DimensionSpec::inferred(), ast::DimensionSpec::specified(ast::LType(dim))}, ast::LType(f)}});
  };
  const LExpr typed_bound =
      mk(ast::Expr::make(n::FVar{Symbol::intern("N"), ast::WithType{range_of(ast::make_bvar(0, 0)), {}}}));
  struct Case {
    const char* what;
    ast::Type type;
    bool alone;
  };
  const Case cases[] = {
      {"a scalar", f, true},
      {"an array over a literal and a name", array_over(range_of(fv("N"))), true},
      {"a range to a literal", range_of(ast::make_int(3)), true},
      {"a range to a bound variable", range_of(ast::make_bvar(0, 0)), false},
      {"an element of a sum", ast::Type::make(ast::ty::ElementOf{sum(fv("N"))}), false},
      {"an array over a name whose type reads a bound variable", array_over(range_of(typed_bound)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(type_converts_alone(c.type), c.alone) << c.what;

  // Records convert alone when their types do and so does the type held
  // for an equal node, which a record joins.
  const CVExpr<A> node = CVExpr<A>::make(expr::FVar{Symbol::intern("a")});
  const std::vector<DeferredRecord<A>> records = {{&f, node, true}};
  const CVExpr<A> other = CVExpr<A>::make(expr::FVar{Symbol::intern("b")});
  const std::vector<DeferredRecord<A>> other_records = {{&f, other, true}};
  CVExprTypeTable<A> table;
  auto hold = [&](const CVExpr<A>& e, const ast::Type& t) {
    table.insert_or_assign(e, t, type_to_cvtype<A>(t, ConversionEnv::default_env(), nullptr));
  };
  EXPECT_TRUE(records_convert_alone<A>(records, table));
  EXPECT_FALSE(records_convert_alone<A>(std::vector<DeferredRecord<A>>{{&f, node, false}}, table));
  hold(other, array_over(range_of(fv("N"))));
  EXPECT_TRUE(table.types_convert_alone());
  hold(node, range_of(ast::make_bvar(0, 0)));
  EXPECT_FALSE(table.types_convert_alone());
  EXPECT_FALSE(records_convert_alone<A>(records, table));
  EXPECT_TRUE(records_convert_alone<A>(other_records, table));
  // Once held, such a type counts even after the entry takes another.
  hold(node, f);
  EXPECT_FALSE(table.types_convert_alone());
  EXPECT_TRUE(records_convert_alone<A>(records, table));
}

// Answers every set optimisation with a fixed comprehension.
class FixedSets final : public EgraphSimplifier {
 public:
  using EgraphSimplifier::optimize_sets;
  std::optional<Comprehension<A>> optimize_sets(const Comprehension<A>&, TypeFacts<A>) const override {
    return Comprehension<A>{CVExpr<A>::make(expr::Str{"optimised"}), {}};
  }
};

TEST(ExprToCVExpr, TheSeamDeclinesUntilAnEngineAnswers) {
  LExpr e = sum(map(lam(bvar_pattern(0, "i"), ast::make_bvar(0, 0)), fv("N")));
  EXPECT_EQ(convert<A>(e).get_if<expr::Fold<A>>()->conditions.size(), 1u);
  FixedSets fake;
  install_egraph_simplifier(&fake);
  CVExpr<A> r = convert<A>(e);
  install_egraph_simplifier(nullptr);
  EXPECT_EQ(debug(r), R"(Fold { operator: Sum, conditions: [], body: Str("optimised") })");
}

TEST(ExprToCVExpr, DeepChainsConvert) {
  const int depth = corvane::testing::deep_test_depth();
  LExpr e = ast::make_int(0);
  for (int i = 0; i < depth; ++i) e = ast::make_binary(ast::BinaryNumericOp::Add, std::move(e), fv("x"));
  CVExpr<A> r = expression_to_cvexpr_deep<A>(e, ConversionEnv::default_env(), nullptr);
  CVExpr<A> again = expression_to_cvexpr_deep<A>(e, ConversionEnv::default_env(), nullptr);
  EXPECT_EQ(r, again);
}

}  // namespace expr_to_cvexpr_test
}  // namespace corvane::sarvik_ast
