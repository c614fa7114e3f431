// Set expressions as conditions and comprehensions, with no engine behind
// the seam: the membership conditions of each kind of set, the binding of
// lambda patterns, the comprehensions of set-building expressions, what
// the seam is asked, and the set kind of a converted membership, written
// as set_text.h shows them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/ast/tests/set_text.h"

namespace corvane::sarvik_ast {
namespace set_comprehension_test {

using ast::LExpr;
using A = AnalysisUniverse;
using B = LaTeXUniverse;
namespace n = ast::node;
using namespace set_text;

// The conditions of `set` with the requested pattern made of fresh
// variables of `names` in the environment (a tuple when several, or when
// `as_tuple`).
template <class X>
std::string conditions_of(const LExpr& set, std::vector<const char*> names, bool as_tuple = false,
                          ConversionEnv env = ConversionEnv::default_env(), CVExprTypeTable<X>* table = nullptr) {
  // Drawing each name from env takes its suffix before the conditions are built. That is why a
  // lambda variable that is also called i comes out as i_1 when the requested pattern holds i_0.
  std::vector<SetPattern> parts;
  for (const char* name : names) parts.push_back(SetPattern{env.fresh_variable(sym(name))});
  // One name gives a bare variable unless as_tuple is set. No names or several names give a tuple
  // whatever the flag says, so the flag matters just for a single name.
  SetPattern pattern = parts.size() == 1 && !as_tuple ? parts[0] : SetPattern{std::move(parts)};
  Show<X> show;
  // env is this helper's own copy, so suffixes and raw names taken during the call don't reach the
  // caller. A test that needs to look at the environment afterwards has to call
  // membership_conditions itself.
  return show.conditions(membership_conditions<X>(set.inner, std::move(pattern), env, table));
}

// The expected strings fix the order of the conditions as well as their content. A variable
// appears as a generator or a definition before a later condition uses it, so swapping two
// conditions fails the test even if the set is the same.
TEST(MembershipConditions, EachKindOfSet) {
  struct Case {
    const char* what;
    LExpr set;
    std::vector<const char*> pattern;
    const char* conditions;
  };
  // A product is split into memberships per component when the pattern has as many parts as the
  // product has sets. (i, j) against (A, B) gives two conditions, while (i, j) against (A, B, C)
  // gives one membership in the whole tuple. A lone i against a filtered product still gets the
  // pair, through the final definition i_0 := (a_0, b_0).
  const Case cases[] = {
      {"a filter over a map: the map's generator, its definition, the predicate, then the pattern",
       filter(lam("q", app(fv("pred"), bv(0))), map(lam("r", app(fv("f"), bv(0))), fv("A"))),
       {"i"},
       "r_0 ∈ A; q_0 := f(r_0); if pred(q_0); i_0 := q_0"},
      {"a pair of sets with a pair pattern: one membership per component",
       tuple({fv("A"), fv("B")}), {"i", "j"}, "i_0 ∈ A; j_0 ∈ B"},
      {"set(...) adds nothing", to_set(to_set(fv("A"))), {"i"}, "i_0 ∈ A"},
      {"three sets and a pair pattern: the pair is in the product",
       tuple({fv("A"), fv("B"), fv("C")}), {"i", "j"}, "(i_0, j_0) ∈ (A, B, C)"},
      {"the empty product with the empty pattern: no condition", tuple({}), {}, ""},
      {"a map of a function that is not a lambda is one opaque set",
       map(fv("f"), fv("A")), {"i"}, "i_0 ∈ Map(f, A)"},
      {"a filter over a product whose lambda takes a pair",
       filter(lam(tuple_pattern({var(0, "a"), var(1, "b")}), compare(ast::ComparisonOp::Lt, bv(0), bv(1))),
              tuple({fv("A"), fv("B")})),
       {"i"},
       "a_0 ∈ A; b_0 ∈ B; if a_0 < b_0; i_0 := (a_0, b_0)"},
      {"a flat_map: its generator, then the pattern over the lambda's body",
       flat_map(lam("q", app(fv("g"), bv(0))), fv("A")), {"i"}, "q_0 ∈ A; i_0 ∈ g(q_0)"},
      {"a pattern variable already taken outside: the lambda's variable comes after it",
       map(lam("i", bv(0)), fv("A")), {"i"}, "i_1 ∈ A; i_0 := i_1"},
  };
  for (const Case& c : cases) {
    // Each call starts from a new default environment, so suffixes count from 0 in each case and
    // the cases can be reordered freely.
    EXPECT_EQ(conditions_of<A>(c.set, c.pattern, c.pattern.empty()), c.conditions) << c.what;
  }
}

// The type table serves as a probe here: a typed node that goes through expression_to_cvexpr
// leaves an entry, so an empty table shows that the literal took the direct path.
TEST(MembershipConditions, ALiteralSetIsConvertedOnTheSpot) {
  // Typed, so that a conversion through expression_to_cvexpr would record it.
  ast::Type natural = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  LExpr three = mk(ast::Expr::make(n::Literal{ast::Located<ast::Literal>(ast::Literal::integer(3)),
                                              ast::WithType{natural, ast::LaTeXMetadata()}}));
  CVExprTypeTable<A> table;
  EXPECT_EQ(conditions_of<A>(three, {"i"}, false, ConversionEnv::default_env(), &table), "i_0 ∈ Scalar(3.0)");
  EXPECT_TRUE(table.entries().empty());
  // The same set through a map is converted, and recorded.
  EXPECT_EQ(conditions_of<A>(map(fv("f"), three), {"i"}, false, ConversionEnv::default_env(), &table),
            "i_0 ∈ Map(f, Scalar(3.0))");
  // One entry, for the literal, which is the node built above with an explicit type. The table is
  // the one from the first call, so this count also relies on that call having added nothing.
  EXPECT_EQ(table.entries().size(), 1u);
}

// In this universe a membership carries a set kind, and the expected text shows it in the
// operator: "<" for a Natural set and "∈" for a General one. Thus 3 gives i_0 < Scalar(3.0), but
// -1 gives i_0 ∈ Scalar(-1.0).
TEST(MembershipConditions, LaTeXUniverseKindsAndNames) {
  struct Case {
    const char* what;
    LExpr set;
    const char* conditions;
  };
  const Case cases[] = {
      {"a non-negative integer literal is a natural number", ast::make_int(3), "i_0 < Scalar(3.0)"},
      {"a negative one is a general set", ast::make_int(-1), "i_0 ∈ Scalar(-1.0)"},
      {"a map with custom LaTeX binds one variable named by it",
       map(lam("r", app(fv("f"), bv(0))), fv("A"), custom("\\alpha")), "\\alpha_0 ∈ A; i_0 := f(\\alpha_0)"},
      {"the name table's kind of a free variable", to_set(fv("N")), "i_0 < N"},
  };
  LaTeXNameTable names;
  // N is recorded as Natural with no style of its own, so the "<" in the last case can come from
  // this table entry alone.
  names.set_style_by_name[sym("N")] = ast::SetStyle{std::nullopt, ast::SetKind::Natural};
  for (const Case& c : cases) {
    EXPECT_EQ(conditions_of<B>(c.set, {"i"}, false, ConversionEnv::with_names(names)), c.conditions) << c.what;
  }
  // The name from custom LaTeX is written as given, never escaped.
  ConversionEnv env = ConversionEnv::with_names(names);
  (void)membership_conditions<B>(map(lam("r", bv(0)), fv("A"), custom("\\alpha")).inner,
                                 SetPattern{env.fresh_variable(sym("i"))}, env, nullptr);
  // membership_conditions records the raw name in the environment it is given, which is why the
  // call above uses a local env and not the copying helper. The lambda's own name r was replaced
  // by the custom one, so it isn't marked raw.
  EXPECT_TRUE(env.is_raw_name(sym("\\alpha")));
  EXPECT_FALSE(env.is_raw_name(sym("r")));
}

// Binding yields two environments: inner has the new scope, for converting the lambda's body, and
// outer has no new scope but remembers the suffixes that were used, for whatever is converted
// after the lambda.
TEST(BindSetPattern, SingleVariable) {
  ConversionEnv env = ConversionEnv::default_env();
  (void)env.fresh_variable(sym("x"));
  (void)env.fresh_variable(sym("x"));
  // Two earlier draws took x_0 and x_1, so the bound variable must be x_2 and the next suffix in
  // outer must be 3.
  BoundSetPattern b = bind_set_pattern(env, var(0, "x"));
  const Variable& x = std::get<Variable>(b.pattern.v);
  EXPECT_EQ(x.name, sym("x"));
  EXPECT_EQ(x.suffix, 2u);
  EXPECT_EQ(b.inner.innermost_scope(), std::vector<Variable>{x});
  EXPECT_EQ(b.inner.lookup(ast::BoundVar{0, 0}), x);
  // Outer keeps the pattern's suffix: its next x comes after.
  EXPECT_EQ(b.outer.next_suffix(sym("x")), 3u);
  // Outer must not gain a scope, or bound-variable references converted with it would resolve one
  // level off.
  EXPECT_EQ(b.outer.scope_count(), env.scope_count());
  // The environment bound from is unchanged.
  EXPECT_EQ(env.next_suffix(sym("x")), 2u);
}

// Nesting is kept in the pattern but flattened in the scope: (a, (b, c)) stays a pair holding a
// pair, while the scope lists a, b, c at offsets 0, 1, 2.
TEST(BindSetPattern, TuplesKeepTheirNesting) {
  ConversionEnv env = ConversionEnv::default_env();
  ast::Pattern nested = tuple_pattern({var(0, "a"), tuple_pattern({var(1, "b"), var(2, "c")})});
  BoundSetPattern b = bind_set_pattern(env, nested);
  Show<A> show;
  EXPECT_EQ(show.pattern(b.pattern), "(a_0, (b_0, c_0))");
  // The components are the variables of the new scope, by offset.
  std::string scope;
  for (const Variable& v : b.inner.innermost_scope()) scope += show.variable(v) + " ";
  EXPECT_EQ(scope, "a_0 b_0 c_0 ");

  // Twice from one environment: the same suffixes, new nonces.
  BoundSetPattern again = bind_set_pattern(env, nested);
  Show<A> fresh;
  EXPECT_EQ(fresh.pattern(again.pattern), "(a_0, (b_0, c_0))");
  const auto& first = std::get<std::vector<SetPattern>>(b.pattern.v);
  const auto& second = std::get<std::vector<SetPattern>>(again.pattern.v);
  // Variable equality includes the nonce, so the two bindings of a stay distinct variables even
  // though both print as a_0.
  EXPECT_NE(std::get<Variable>(first[0].v).nonce, std::get<Variable>(second[0].v).nonce);

  // A free-variable component is a global: suffix 0, nonce 0.
  BoundSetPattern with_global = bind_set_pattern(env, tuple_pattern({var(0, "a"), ast::Pattern::fvar(sym("N"))}));
  const auto& parts = std::get<std::vector<SetPattern>>(with_global.pattern.v);
  // The global equals any other variable built from N with suffix 0 and nonce 0, so separate
  // bindings of N refer to the same variable. A fresh nonce here would break that.
  EXPECT_EQ(std::get<Variable>(parts[1].v), (Variable{sym("N"), 0, Nonce{0}}));
}

// N is drawn once beforehand, so its counter stands at 1 and a wrongly reserved suffix would show
// up as 2. The new scope is opened even though it is empty, so bound variables of enclosing
// lambdas keep their distance.
TEST(BindSetPattern, APatternBindingNothingChangesNoCounter) {
  ConversionEnv env = ConversionEnv::default_env();
  (void)env.fresh_variable(sym("N"));
  for (const ast::Pattern& p : {ast::Pattern::fvar(sym("N")), tuple_pattern({})}) {
    BoundSetPattern b = bind_set_pattern(env, p);
    EXPECT_EQ(b.outer.next_suffix(sym("N")), 1u);
    EXPECT_EQ(b.inner.next_suffix(sym("N")), 1u);
    EXPECT_EQ(b.inner.scope_count(), env.scope_count() + 1);
    EXPECT_TRUE(b.inner.innermost_scope().empty());
  }
}

// Renders the comprehension built for e, or "nothing" when the expression has no comprehension
// form. No type table is passed, so these cases don't depend on recorded types.
template <class X>
std::string comprehension_of(const LExpr& e, ConversionEnv env = ConversionEnv::default_env()) {
  Show<X> show;
  return show.comprehension(set_expression_to_comprehension<X>(e.inner, env, nullptr));
}

TEST(SetExpressionToComprehension, BuiltComprehensions) {
  std::vector<LExpr> eight;
  for (const char* s : {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}) eight.push_back(fv(s));
  // In the nested form, bv(0) inside body is r, the variable of the inner map; q belongs to the
  // enclosing flat_map and is not used by these bodies.
  auto nested = [](LExpr body) { return flat_map(lam("q", map(lam("r", std::move(body)), fv("A"))), fv("S")); };
  auto x_r = [] { return ast::make_subscript(fv("x"), bv(0)); };
  struct Case {
    const char* what;
    LExpr expr;
    const char* comprehension;
  };
  // The expected suffixes follow from what is reserved before the element is named. With x[r] +
  // x[r] as the body, the two occurrences of the free x use up suffixes 0 and 1, so the element
  // becomes x_2. In the product of eight sets, the seventh and eighth components both fall back to
  // i, and since i_0 is taken they become i_1 and i_2 rather than i_1 and j_1.
  const Case cases[] = {
      {"a product of eight sets: six index names, then i again",
       tuple(std::move(eight)),
       "{(i_0, j_0, k_0, l_0, m_0, n_0, i_1, i_2) : i_0 ∈ S1; j_0 ∈ S2; k_0 ∈ S3; l_0 ∈ S4; m_0 ∈ S5; n_0 ∈ S6; "
       "i_1 ∈ S7; i_2 ∈ S8}"},
      {"a flat_map names its element x", nested(ast::make_subscript(fv("B"), bv(0))),
       "{x_0 : q_0 ∈ S; r_0 ∈ A; x_0 := B[r_0]}"},
      {"a free x in the body is reserved first", nested(x_r()), "{x_1 : q_0 ∈ S; r_0 ∈ A; x_1 := x[r_0]}"},
      {"once per occurrence", nested(add(x_r(), x_r())), "{x_2 : q_0 ∈ S; r_0 ∈ A; x_2 := x[r_0] + x[r_0]}"},
      {"a map's term is its body", map(lam("r", ast::make_subscript(fv("y"), bv(0))), fv("M")),
       "{y[r_0] : r_0 ∈ M}"},
      {"a filter's term is its pattern", filter(lam("q", compare(ast::ComparisonOp::Geq, bv(0), ast::make_int(1))),
                                               fv("M")),
       "{q_0 : q_0 ∈ M; if q_0 >= Scalar(1.0)}"},
      {"a map of a function that is not a lambda gives nothing", map(fv("f"), fv("A")), "nothing"},
      {"set(...) of a placeholder gives nothing", to_set(fv("N")), "nothing"},
      {"a placeholder gives nothing", fv("N"), "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(comprehension_of<A>(c.expr), c.comprehension) << c.what;
}

// Records what the seam is asked; answers with a comprehension of the same
// conditions whose term counts the calls, or declines.
class RecordingSets final : public EgraphSimplifier {
 public:
  // answer decides whether optimize_sets returns a result, and may is the reply of
  // may_optimize_sets. They are separate so that a test can refuse at the first step while an
  // answer would still be visible if the second were reached.
  explicit RecordingSets(bool answer, bool may = true) : answer_(answer), may_(may) {}
  using EgraphSimplifier::may_optimize_sets;
  using EgraphSimplifier::optimize_sets;
  bool may_optimize_sets(const Comprehension<A>& c) const override {
    vetted.push_back(c);
    return may_;
  }
  // The request is recorded before the answer is built, so the first answer is numbered 1. The
  // facts are turned into text during the call, which leaves nothing that depends on the table
  // after it returns.
  std::optional<Comprehension<A>> optimize_sets(const Comprehension<A>& c, TypeFacts<A> facts) const override {
    asked.push_back(c);
    Show<A> show;
    std::string typed;
    for (const TypeTableEntry<A>& entry : facts) typed += (typed.empty() ? "" : "; ") + show.expr(entry.expr);
    fact_texts.push_back(typed);
    if (!answer_) return std::nullopt;
    return Comprehension<A>{CVExpr<A>::make(expr::Str{"answer " + std::to_string(asked.size())}), c.conditions};
  }
  // The records are mutable because the overridden methods are const.
  mutable std::vector<Comprehension<A>> vetted;
  mutable std::vector<Comprehension<A>> asked;
  mutable std::vector<std::string> fact_texts;

 private:
  bool answer_;
  bool may_;
};

// Installs a simplifier for one scope.
struct Installed {
  // The address is stored, not a copy, so the simplifier must outlive this object. Declaring the
  // simplifier first and Installed second ensures this, as locals are destroyed in reverse order.
  explicit Installed(const EgraphSimplifier& s) { install_egraph_simplifier(&s); }
  // This resets the seam to null and doesn't restore an earlier simplifier, so two of these must
  // not be nested.
  ~Installed() { install_egraph_simplifier(nullptr); }
};

TEST(SetExpressionToComprehension, TheSeamIsAskedForEveryComprehension) {
  LExpr mapped = map(lam("r", ast::make_subscript(fv("y"), bv(0))), fv("M"));
  {
    // set(map(...)): asked for the map, then again with the first answer.
    RecordingSets fake(true);
    Installed scope(fake);
    Show<A> show;
    EXPECT_EQ(comprehension_of<A>(to_set(mapped)), R"({Str("answer 2") : r_0 ∈ M})");
    // Checked with ASSERT because the following lines index into the vector; a shorter one would
    // be read past its end.
    ASSERT_EQ(fake.asked.size(), 2u);
    EXPECT_EQ(show.comprehension(fake.asked[0]), "{y[r_0] : r_0 ∈ M}");
    EXPECT_EQ(show.comprehension(fake.asked[1]), R"({Str("answer 1") : r_0 ∈ M})");
  }
  {
    // Declining: the comprehension as built.
    RecordingSets fake(false);
    Installed scope(fake);
    EXPECT_EQ(comprehension_of<A>(mapped), "{y[r_0] : r_0 ∈ M}");
    EXPECT_EQ(fake.asked.size(), 1u);
  }
  {
    // A comprehension the simplifier says no rule could change is kept as
    // built, and the optimisation is never asked (an answer would show).
    RecordingSets fake(true, false);
    // The simplifier would answer if asked, but it refuses at the vetting step. Both
    // comprehensions, for the map and for the set around it, are vetted, and the unchanged term
    // y[r_0] shows that neither answer was used.
    Installed scope(fake);
    Show<A> show;
    EXPECT_EQ(comprehension_of<A>(to_set(mapped)), "{y[r_0] : r_0 ∈ M}");
    ASSERT_EQ(fake.vetted.size(), 2u);
    EXPECT_EQ(show.comprehension(fake.vetted[0]), "{y[r_0] : r_0 ∈ M}");
    EXPECT_TRUE(fake.asked.empty());
  }
}

// The facts are the entries recorded so far about the comprehension's own
// nodes: a table shared by a whole run holds every earlier expression, and
// handing all of them to each comprehension made a run quadratic.
TEST(SetExpressionToComprehension, TheSeamSeesTheTypesOfItsOwnNodes) {
  // typed gives a free variable an explicit type, so converting it leaves an entry in the table.
  // In the expression under test, M is the node built this way, which makes "M" the expected fact
  // in each case.
  ast::Type natural = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  auto typed = [&](const char* name) {
    return mk(ast::Expr::make(n::FVar{sym(name), ast::WithType{natural, ast::LaTeXMetadata()}}));
  };
  struct Case {
    const char* what;
    std::vector<LExpr> earlier;  // converted into the table first
    const char* facts;
  };
  const Case cases[] = {
      {"a fresh table", {}, "M"},
      {"earlier expressions of other names stay out", {typed("Q"), typed("P")}, "M"},
      {"an entry recorded by an earlier expression is found", {typed("Q"), typed("M")}, "M"},
  };
  for (const Case& c : cases) {
    RecordingSets fake(false);
    Installed scope(fake);
    CVExprTypeTable<A> table;
    // These conversions share the table but not the environment, so what they can pass on to the
    // comprehension is limited to table entries.
    for (const LExpr& e : c.earlier) (void)expression_to_cvexpr<A>(e.inner, ConversionEnv::default_env(), &table);
    (void)set_expression_to_comprehension<A>(map(lam("r", bv(0)), typed("M")).inner, ConversionEnv::default_env(),
                                             &table);
    // Comparing with a one-element vector checks two things: the seam was asked once, and its
    // facts were exactly this text. In the last case M is recorded earlier and met again, yet it
    // must be listed once, with Q left out.
    EXPECT_EQ(fake.fact_texts, std::vector<std::string>{c.facts}) << c.what;
  }
}

// No simplifier is installed here, so the comprehensions appear as built. A sum over M has no
// comprehension to take, so the set itself becomes the fold's body and the condition list stays
// empty.
TEST(SetExpressionToComprehension, FoldsTakeTheComprehension) {
  struct Case {
    const char* what;
    LExpr expr;
    const char* converted;
  };
  const Case cases[] = {
      {"a sum over a map folds over its generator",
       sum(map(lam("r", ast::make_subscript(fv("y"), bv(0))), fv("M"))), "Sum{y[r_0] : r_0 ∈ M}"},
      {"a sum over a placeholder folds with no condition", sum(fv("M")), "Sum{M : }"},
      {"a set-building node becomes a set comprehension", to_set(map(lam("r", bv(0)), fv("M"))),
       "{r_0 : r_0 ∈ M}"},
  };
  for (const Case& c : cases) {
    Show<A> show;
    EXPECT_EQ(show.expr(expression_to_cvexpr<A>(c.expr.inner, ConversionEnv::default_env(), nullptr)), c.converted)
        << c.what;
  }
}

// The sources are chosen so that a wrong precedence gives a different kind. For example, the
// converted variable M with the literal 3 as its source must be General: the free variable decides
// even though it is not recorded, while 3 by itself would be Natural.
TEST(SetKindOfConverted, StyleThenFreeVariableThenTheExpression) {
  LaTeXNameTable names;
  names.set_style_by_name[sym("N")] = ast::SetStyle{std::nullopt, ast::SetKind::Natural};
  names.set_style_by_name[sym("G")] = ast::SetStyle{std::nullopt, ast::SetKind::General};
  const ConversionEnv env = ConversionEnv::with_names(names);
  auto fvar = [](const char* name) { return CVExpr<B>::make(expr::FVar{sym(name)}); };
  const CVExpr<B> scalar = CVExpr<B>::make(expr::Scalar{2.0});
  // The node's own style says Natural and the table says General for the same name, so the first
  // two cases can tell which of them wins.
  LExpr styled_g = mk(ast::Expr::make(n::FVar{sym("G"), styled(ast::SetKind::Natural)}));
  LExpr len_at = mk(ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::len_at(0), fv("x"), {}}));
  LExpr shape = mk(ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::shape(), fv("x"), {}}));
  struct Case {
    const char* what;
    CVExpr<B> converted;
    LExpr source;
    ast::SetKind kind;
  };
  const Case cases[] = {
      {"a Natural style wins over a free variable recorded General", fvar("G"), styled_g, ast::SetKind::Natural},
      {"a Natural style wins whatever the node converts to", scalar, styled_g, ast::SetKind::Natural},
      {"a converted free variable recorded Natural", fvar("N"), ast::make_int(-1), ast::SetKind::Natural},
      {"a converted free variable not recorded", fvar("M"), ast::make_int(3), ast::SetKind::General},
      {"otherwise set_kind_of: a non-negative literal", scalar, ast::make_int(3), ast::SetKind::Natural},
      {"otherwise set_kind_of: a negative literal", scalar, ast::make_int(-1), ast::SetKind::General},
      {"otherwise set_kind_of: a length along an axis", scalar, len_at, ast::SetKind::Natural},
      {"otherwise set_kind_of: a shape", scalar, shape, ast::SetKind::General},
      {"otherwise set_kind_of: a recorded name that converted to another node", scalar, fv("N"),
       ast::SetKind::Natural},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set_kind_of_converted<B>(env, c.converted, c.source.inner), c.kind) << c.what;
    // When neither a style on the source nor a converted free variable settles the kind, the
    // result must match set_kind_of with the same names. The cases where one of them does settle
    // it are skipped, since the two functions may differ there.
    if (!c.converted.is<expr::FVar>() && !ast::extension_metadata(ast::node_extension(c.source.inner)).set_style()) {
      EXPECT_EQ(set_kind_of(c.source.inner, names), c.kind) << c.what;
    }
  }
}

}  // namespace set_comprehension_test
}  // namespace corvane::sarvik_ast
