// The compact parts of the node layout. A Subscript's index list keeps one
// index inside the node and longer lists on the heap: lists on either side
// of that boundary must read, walk, rebuild, compare and hash alike, and a
// chain nested through the inline index must survive a million levels. A
// literal's span lives in the tail padding of its value, and a string
// literal's text behind one pointer: every kind must keep value and span
// apart through copies and assignments.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_ast/children.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_ast/structural.h"
#include "corvane_ast/type.h"
#include "support/tests/deep_depth.h"

namespace corvane::ast {
namespace node_layout_test {

SrcSpan span(int line) { return SrcSpan::real("model.py", {std::uint64_t(line), 0}, {std::uint64_t(line), 4}); }
LExpr index(int k, int line = 0) { return LExpr(make_fvar("i" + std::to_string(k)).inner, line ? span(line) : SrcSpan()); }
std::vector<LExpr> indices(int n, int first_line) {
  std::vector<LExpr> out;
  for (int k = 0; k < n; ++k) out.push_back(index(k, first_line + k));
  return out;
}
LExpr subscript(LExpr body, Located<SubscriptList> subs) {
  return LExpr(Expr::make(node::Subscript{std::move(body), std::move(subs), LaTeXMetadata()}));
}

TEST(SubscriptList, ListsAcrossTheInlineBoundary) {
  for (int n = 0; n <= 5; ++n) {
    SCOPED_TRACE("indices: " + std::to_string(n));
    const std::vector<LExpr> keys = indices(n, 10);
    LExpr e = subscript(make_fvar("x"), Located<std::vector<LExpr>>(keys, span(1)));
    const auto& s = e.inner.as<node::Subscript>();
    EXPECT_EQ(s.subscripts.inner.is_inline(), n <= 1);
    EXPECT_EQ(s.subscripts.src_span, span(1));
    ASSERT_EQ(s.subscripts.inner.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      EXPECT_TRUE(s.subscripts.inner[k].inner.same_node(keys[k].inner));
      EXPECT_EQ(s.subscripts.inner[k].src_span, keys[k].src_span);
    }

    // The walks see the body, then the indices in order, inside the node.
    std::vector<const LExpr*> kids;
    append_children(e.inner, kids);
    ASSERT_EQ(kids.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(kids[0], &s.body);
    for (int k = 0; k < n; ++k) EXPECT_EQ(kids[k + 1], &s.subscripts.inner[k]);

    // Rebuilding replaces the indices and keeps the list's span.
    std::vector<LExpr> replaced{make_fvar("y")};
    for (int k = 0; k < n; ++k) replaced.push_back(index(k + 100));
    Expr r = rebuild(e.inner, replaced);
    const auto& rs = r.as<node::Subscript>();
    EXPECT_EQ(rs.subscripts.src_span, span(1));
    ASSERT_EQ(rs.subscripts.inner.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) EXPECT_TRUE(rs.subscripts.inner[k].inner.same_node(replaced[k + 1].inner));

    // Equal to the same indices built another way (other spans, a list
    // built in place), unequal to a list one shorter or one longer, and to
    // one whose last index differs.
    SubscriptList in_place;
    for (int k = 0; k < n; ++k) in_place.push_back(index(k));
    LExpr same = subscript(make_fvar("x"), Located<SubscriptList>(in_place));
    EXPECT_TRUE(structural_eq(e.inner, same.inner));
    EXPECT_EQ(structural_hash(e.inner), structural_hash(same.inner));
    LExpr from_range = subscript(make_fvar("x"), Located<SubscriptList>(SubscriptList(keys.begin(), keys.end()), span(1)));
    EXPECT_EQ(debug(e.inner), debug(from_range.inner));
    LExpr longer = subscript(make_fvar("x"), Located<std::vector<LExpr>>(indices(n + 1, 10)));
    EXPECT_FALSE(structural_eq(e.inner, longer.inner));
    EXPECT_NE(structural_hash(e.inner), structural_hash(longer.inner));
    if (n > 0) {
      LExpr shorter = subscript(make_fvar("x"), Located<std::vector<LExpr>>(indices(n - 1, 10)));
      EXPECT_FALSE(structural_eq(e.inner, shorter.inner));
      std::vector<LExpr> changed = keys;
      changed.back() = index(99);
      LExpr other = subscript(make_fvar("x"), Located<std::vector<LExpr>>(changed));
      EXPECT_FALSE(structural_eq(e.inner, other.inner));
      EXPECT_NE(structural_hash(e.inner), structural_hash(other.inner));
    }

    // Growing the list in place, across the boundary, and assigning it
    // whole leave the span beside it.
    Located<SubscriptList> grown(SubscriptList(), span(7));
    for (int k = 0; k < n; ++k) grown.inner.push_back(keys[k]);
    EXPECT_EQ(grown.src_span, span(7));
    EXPECT_TRUE(std::equal(grown.inner.begin(), grown.inner.end(), keys.begin(), keys.end()));
    grown.inner = SubscriptList(indices(5 - n, 20));
    EXPECT_EQ(grown.src_span, span(7));
    EXPECT_EQ(grown.inner.size(), static_cast<std::size_t>(5 - n));

    // Copies and moves of the list, inline or not, keep every index.
    SubscriptList copy = s.subscripts.inner;
    SubscriptList moved = std::move(copy);
    ASSERT_EQ(moved.size(), static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) EXPECT_TRUE(moved[k].inner.same_node(keys[k].inner));
  }
}

TEST(SubscriptList, AMillionLevelsNestedThroughTheInlineIndex) {
  // x[x[...x[0]...]]: each level's only index is the level below.
  const int depth = corvane::testing::deep_test_depth();
  auto nest = [&](std::int64_t leaf) {
    LExpr e = make_int(leaf);
    for (int k = 0; k < depth; ++k) e = make_subscript(make_fvar("x"), e);
    return e;
  };
  LExpr a = nest(0);
  LExpr b = nest(0);
  LExpr c = nest(1);
  EXPECT_TRUE(structural_eq(a.inner, b.inner));
  EXPECT_EQ(structural_hash(a.inner), structural_hash(b.inner));
  EXPECT_FALSE(structural_eq(a.inner, c.inner));
  a = LExpr();
  b = LExpr();
  c = LExpr();
}

TEST(LiteralLayout, ValueAndSpanStayApart) {
  const std::string long_text(100, 'q');
  const std::string with_nul("a\0b", 3);
  const std::vector<Literal> values{
      Literal::integer(std::numeric_limits<std::int64_t>::min()),
      Literal::integer(std::numeric_limits<std::int64_t>::max()),
      Literal::integer(0),
      Literal::floating(-0.0),
      Literal::floating(std::numeric_limits<double>::quiet_NaN()),
      Literal::floating(std::numeric_limits<double>::infinity()),
      Literal::string(""),
      Literal::string(long_text),
      Literal::string(with_nul),
      Literal::boolean(true),
  };
  for (std::size_t k = 0; k < values.size(); ++k) {
    SCOPED_TRACE("literal " + std::to_string(k));
    Located<Literal> located(values[k], span(static_cast<int>(k) + 1));
    Located<Literal> assigned(Literal::boolean(false), span(99));
    assigned = located;
    // Writing the value alone, to a literal of another kind, leaves the span.
    Located<Literal> rewritten(values[k], span(static_cast<int>(k) + 1));
    rewritten.inner = values[(k + 1) % values.size()];
    EXPECT_EQ(rewritten.src_span, span(static_cast<int>(k) + 1));
    EXPECT_TRUE(structural_eq(rewritten.inner, values[(k + 1) % values.size()]));
    for (const Located<Literal>* l : {&located, &assigned}) {
      EXPECT_EQ(l->src_span, span(static_cast<int>(k) + 1));
      EXPECT_EQ(l->inner.v.index(), values[k].v.index());
      EXPECT_TRUE(structural_eq(l->inner, values[k]));
    }
    // A node reads back the same value and span, and equals the same value
    // at another span (spans take no part in equality).
    LExpr node(Expr::make(node::Literal{located, LaTeXMetadata()}));
    LExpr elsewhere(Expr::make(node::Literal{Located<Literal>(values[k], span(50)), LaTeXMetadata()}));
    EXPECT_EQ(node.inner.as<node::Literal>().literal.src_span, span(static_cast<int>(k) + 1));
    EXPECT_TRUE(structural_eq(node.inner, elsewhere.inner));
    EXPECT_EQ(structural_hash(node.inner), structural_hash(elsewhere.inner));
  }
  // Texts read back whole (an embedded NUL included) and differ by content.
  EXPECT_EQ(std::get<lit::String>(Literal::string(with_nul).v).value.inner.str(), with_nul);
  EXPECT_EQ(std::get<lit::String>(Literal::string(long_text).v).value.inner.size(), 100u);
  EXPECT_FALSE(structural_eq(Literal::string(with_nul), Literal::string("a")));
  EXPECT_FALSE(structural_eq(Literal::string(""), Literal::string(std::string(1, '\0'))));
  EXPECT_NE(structural_hash(LExpr(Expr::make(node::Literal{Located<Literal>(Literal::string("ab")), LaTeXMetadata()})).inner),
            structural_hash(LExpr(Expr::make(node::Literal{Located<Literal>(Literal::string("ba")), LaTeXMetadata()})).inner));
}

class MarkerEvidence final : public EvidenceNode {
 public:
  std::string_view record_name() const override { return "Marker"; }
  bool equals(const EvidenceNode&) const override { return true; }
  void hash(Hasher&) const override {}
  void write_debug(DebugOut& o) const override { o.unit("Marker"); }
};

// An extension of every form: the user phase and a type, each with the
// default metadata and with a custom one, and evidence with and without.
LaTeXMetadata styled_metadata() { return LaTeXMetadata().with_custom_latex(LaTeX::text("c")); }
std::vector<Extension> extension_forms() {
  const LaTeXMetadata styled = styled_metadata();
  const Evidence marker(Rc<const EvidenceNode>(new MarkerEvidence()));
  return {
      LaTeXMetadata(),
      styled,
      WithType{make_bool(), LaTeXMetadata()},
      WithType{make_scalar(Stage::Static, ScalarKind::Natural), styled},
      WithTypeAndDictionary{make_string(), marker, LaTeXMetadata()},
      WithTypeAndDictionary{make_string(), Evidence(), styled},
  };
}

TEST(LiteralLayout, ExtensionsReadBackWhole) {
  // The two inline forms (the default metadata; a type with the default
  // metadata) and the forms kept in a block must all read back as stored,
  // for every kind of value, and take the same part in equality and hashing.
  const std::vector<Extension> exts = extension_forms();
  const std::vector<Literal> values{
      Literal::integer(std::numeric_limits<std::int64_t>::min()),
      Literal::floating(std::numeric_limits<double>::quiet_NaN()),
      Literal::string("text"),
      Literal::boolean(false),
  };
  for (std::size_t e = 0; e < exts.size(); ++e) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      SCOPED_TRACE("extension " + std::to_string(e) + ", literal " + std::to_string(k));
      Literal l = values[k];
      std::visit([&](auto& x) { x.ext = exts[e]; }, l.v);
      const Extension back = l.ext();
      EXPECT_EQ(back.index(), exts[e].index());
      EXPECT_EQ(debug(back), debug(exts[e]));
      EXPECT_TRUE(extension_metadata(back) == extension_metadata(exts[e]));
      if (e >= 2) {
        EXPECT_TRUE(extension_type(back).same_node(extension_type(exts[e])));
      }
      // A copy, and the same extension stored through a literal built with
      // it, are equal and hash alike; every other extension is unequal.
      const Literal copy = l;
      const Literal rebuilt = std::visit([&](const auto& x) { return Literal{std::decay_t<decltype(x)>{x.value, exts[e]}}; }, values[k].v);
      EXPECT_TRUE(structural_eq(copy, l));
      EXPECT_TRUE(structural_eq(rebuilt, l));
      EXPECT_EQ(debug(rebuilt), debug(l));
      LExpr a(Expr::make(node::Literal{Located<Literal>(l), LaTeXMetadata()}));
      LExpr b(Expr::make(node::Literal{Located<Literal>(rebuilt), LaTeXMetadata()}));
      EXPECT_EQ(structural_hash(a.inner), structural_hash(b.inner));
      for (std::size_t other = 0; other < exts.size(); ++other) {
        if (other == e) continue;
        Literal d = values[k];
        std::visit([&](auto& x) { x.ext = exts[other]; }, d.v);
        EXPECT_NE(debug(d), debug(l)) << "extension " << other;
      }
    }
  }
}

TEST(NodeExtension, EveryFormSurvivesCopiesMovesAndAssignments) {
  // A node's extension is kept inline (the user phase, a typed node) or in
  // a shared block (evidence, a WithType with no type): every form must
  // read back as the alternative it was built from, through copies, moves
  // and assignments between the two kinds of storage, and two nodes built
  // with equal extensions must compare and hash alike.
  const LaTeXMetadata styled = styled_metadata();
  std::vector<Extension> exts = extension_forms();
  exts.push_back(WithType{Type(), styled});
  const std::vector<std::size_t> index{0, 0, 1, 1, 2, 2, 1};
  const std::vector<std::string> texts = [&] {
    std::vector<std::string> out;
    for (const Extension& e : exts) out.push_back(debug(e));
    return out;
  }();
  for (std::size_t e = 0; e < exts.size(); ++e) {
    SCOPED_TRACE("extension " + std::to_string(e));
    EXPECT_EQ(exts[e].index(), index[e]);
    EXPECT_EQ(holds_alternative<LaTeXMetadata>(exts[e]), index[e] == 0);
    EXPECT_EQ(holds_alternative<WithType>(exts[e]), index[e] == 1);
    EXPECT_EQ(get_if<WithTypeAndDictionary>(&exts[e]) != nullptr, index[e] == 2);
    EXPECT_TRUE(extension_metadata(exts[e]) == (e == 0 || e == 2 || e == 4 ? LaTeXMetadata() : styled));
    Extension copy = exts[e];
    Extension moved = std::move(copy);
    EXPECT_EQ(debug(moved), texts[e]);
    for (std::size_t other = 0; other < exts.size(); ++other) {
      Extension target = exts[other];
      target = moved;
      EXPECT_EQ(debug(target), texts[e]) << "assigned over " << other;
      Extension source = exts[other];
      target = std::move(source);
      EXPECT_EQ(debug(target), texts[other]) << "moved over " << e;
      EXPECT_EQ(structural_eq(moved, exts[other]), texts[e] == texts[other]) << "against " << other;
    }
    EXPECT_EQ(debug(exts[e]), texts[e]);
    const LExpr a(Expr::make(node::FVar{Symbol::intern("x"), exts[e]}));
    const LExpr b(Expr::make(node::FVar{Symbol::intern("x"), moved}));
    EXPECT_TRUE(structural_eq(a.inner, b.inner));
    EXPECT_EQ(structural_hash(a.inner), structural_hash(b.inner));
  }
}

}  // namespace node_layout_test
}  // namespace corvane::ast
