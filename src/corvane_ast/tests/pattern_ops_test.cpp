// Lambda pattern queries and the pattern rewrite.
#include <gtest/gtest.h>

#include "corvane_ast/pattern_ops.h"
#include "corvane_ast/structural.h"

namespace corvane::ast {
namespace pattern_ops_test {

Symbol sym(std::string_view s) { return Symbol::intern(s); }
Located<IrrelevantName> hint(std::string_view s) { return Located<IrrelevantName>(IrrelevantName{sym(s)}); }
// The span s goes on the leaf, while the hint is built without one. Leaving h out gives a leaf
// with no hint, which the tables show as "-".
LPattern bv(std::uint64_t off, std::optional<std::string_view> h = std::nullopt, SrcSpan s = {}) {
  return LPattern(Pattern::bvar(off, h ? std::optional(hint(*h)) : std::nullopt), s);
}
LPattern fv(std::string_view name, SrcSpan s = {}) { return LPattern(Pattern::fvar(sym(name)), s); }
Pattern tup(std::vector<LPattern> ps) { return Pattern::tuple(std::move(ps)); }

// The hints of a table as texts, "-" for an absent entry.
std::vector<std::string> hints(const std::vector<std::optional<Located<IrrelevantName>>>& table) {
  std::vector<std::string> out;
  for (const auto& e : table) out.push_back(e ? e->inner.name.to_string() : "-");
  return out;
}

TEST(PatternOps, CountsAndOffsetTables) {
  struct Case {
    const char* what;
    Pattern p;
    std::uint64_t count;
    std::vector<std::string> table;
  };
  // The count is the largest offset plus one, not the number of bound leaves: a lone leaf at
  // offset 2 gives 3, with entries 0 and 1 left empty, and two leaves at offset 1 give 2. Free
  // leaves add nothing. The table has as many entries as the count.
  const Case cases[] = {
      {"one hinted leaf", Pattern::bvar(0, hint("x")), 1, {"x"}},
      {"a free leaf", Pattern::fvar(sym("x")), 0, {}},
      {"a tuple of free leaves", tup({fv("a"), fv("b")}), 0, {}},
      {"an empty tuple", tup({}), 0, {}},
      {"(x, (y, z))", tup({bv(0, "x"), LPattern(tup({bv(1, "y"), bv(2, "z")}))}), 3, {"x", "y", "z"}},
      {"only offset 2", tup({bv(2, "c"), fv("f")}), 3, {"-", "-", "c"}},
      {"a leaf without hint", tup({bv(0, "a"), bv(1)}), 2, {"a", "-"}},
      {"a shared offset counts once; the later hint wins", tup({bv(1, "early"), bv(1, "late")}), 2, {"-", "late"}},
      {"a later hint-less leaf clears the entry", tup({bv(0, "a"), bv(0)}), 1, {"-"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bound_var_count(c.p), c.count) << c.what;
    EXPECT_EQ(hints(vars_by_offset(c.p)), c.table) << c.what;
  }
}

TEST(PatternOps, IterVarsIsDepthFirstAndLazy) {
  Pattern p = tup({bv(0, "x"), LPattern(tup({fv("f"), bv(1, "y"), bv(2, "z")}))});
  PatternVarIter it = iter_vars(p);
  // With this tuple at the root the hint gives no upper bound in advance; once the walk has run
  // dry it is exactly zero.
  EXPECT_EQ(it.size_hint().upper, std::nullopt);
  std::vector<std::uint64_t> offsets;
  while (auto item = it.next()) offsets.push_back(item->var_offset);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(it.size_hint(), (SizeHint{0, 0}));

  PatternVarIter skipping = iter_vars(p);
  // skip counts variables, not leaves: it passes x and y, with the free f between them uncounted,
  // so the next item is z.
  EXPECT_EQ(skipping.skip(2), 2u);
  EXPECT_EQ(skipping.next()->name_hint->inner.name, sym("z"));
  // nth counts from 0, so 1 is y and 3 is one past the last of the three variables.
  EXPECT_EQ(iter_vars(p).nth(1)->var_offset, 1u);
  EXPECT_FALSE(iter_vars(p).nth(3));

  Pattern leaf = Pattern::bvar(4, hint("w"));
  PatternVarIter one = iter_vars(leaf);
  // A single leaf at the root gives an exact hint before the walk: one item if bound, none if
  // free. The offset comes back as stored, 4, and not as a position in the walk.
  EXPECT_EQ(one.size_hint(), (SizeHint{1, 1}));
  auto item = one.next();
  EXPECT_EQ(item->var_offset, 4u);
  EXPECT_EQ(item->name_hint->inner.name, sym("w"));
  EXPECT_EQ(one.size_hint(), (SizeHint{0, 0}));
  EXPECT_EQ(iter_vars(Pattern::fvar(sym("v"))).size_hint(), (SizeHint{0, 0}));
}

// (offset, hint) of each leaf in walk order; a free leaf shows as its name.
std::vector<std::string> leaves(const Pattern& p) {
  std::vector<std::string> out;
  std::vector<const Pattern*> stack{&p};
  while (!stack.empty()) {
    const Pattern* q = stack.back();
    stack.pop_back();
    if (const auto* b = std::get_if<pat::BVar>(&q->v)) {
      out.push_back(std::to_string(b->var_offset) + ":" + (b->name_hint ? b->name_hint->inner.name.to_string() : "-"));
    } else if (const auto* f = std::get_if<pat::FVar>(&q->v)) {
      out.push_back("free " + f->var.to_string());
    } else {
      const auto& ps = std::get<pat::Tuple>(q->v).patterns;
      // Components are pushed last to first so that the first is popped next; pushing them in
      // order would list (a, (b, c)) as c, b, a.
      for (auto it = ps.rbegin(); it != ps.rend(); ++it) stack.push_back(&it->inner);
    }
  }
  return out;
}

TEST(PatternOps, AbstractFvars) {
  struct Case {
    const char* what;
    Pattern p;
    std::vector<Symbol> ids;
    std::vector<std::string> leaves;
  };
  // A listed name gets the pattern's bound variable count plus its position in the list, counted
  // with repeats dropped. With k at offset 2 there are already 3 slots, so c becomes 3; in the
  // list a, a, b the name b has position 1. The name stays on as the new leaf's hint, and leaves
  // already bound keep their offsets.
  const Case cases[] = {
      {"x over (x)", Pattern::fvar(sym("x")), {sym("x")}, {"0:x"}},
      {"(a, b) over (b, a)", tup({fv("a"), fv("b")}), {sym("b"), sym("a")}, {"1:a", "0:b"}},
      {"bound slots come first", tup({bv(2, "k"), fv("c")}), {sym("c")}, {"2:k", "3:c"}},
      {"an unlisted leaf stays free", tup({fv("a"), fv("q")}), {sym("a")}, {"0:a", "free q"}},
      {"empty list", tup({fv("a"), bv(0, "b")}), {}, {"free a", "0:b"}},
      {"(a, a) over (a)", tup({fv("a"), fv("a")}), {sym("a")}, {"0:a", "0:a"}},
      {"repeats in the list do not take positions", tup({fv("a"), fv("b")}), {sym("a"), sym("a"), sym("b")},
       {"0:a", "1:b"}},
      {"nested tuples", tup({fv("a"), LPattern(tup({fv("b"), LPattern(tup({fv("c")}))}))}),
       {sym("c"), sym("b"), sym("a")}, {"2:a", "1:b", "0:c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(leaves(abstract_fvars(c.p, c.ids)), c.leaves) << c.what;
}

TEST(PatternOps, AbstractKeepsSpansAndExtensionsAndHintsHaveNoSpan) {
  SrcSpan s1 = SrcSpan::real("m.py", {1, 0}, {1, 1});
  SrcSpan s2 = SrcSpan::real("m.py", {2, 0}, {2, 1});
  Extension typed = WithType{make_bool(), LaTeXMetadata()};
  // Both the inner tuple and its leaf carry the type, so the checks below cover an extension kept
  // on a tuple and one carried from a free leaf to the bound leaf that replaces it.
  Pattern inner = Pattern::tuple({LPattern(Pattern::fvar(sym("b"), typed), s2)}, typed);
  Pattern p = tup({fv("a", s1), LPattern(inner, s2)});
  Pattern out = abstract_fvars(p, std::vector<Symbol>{sym("a"), sym("b")});
  const auto& comps = std::get<pat::Tuple>(out.v).patterns;
  EXPECT_EQ(comps[0].src_span, s1);
  EXPECT_EQ(comps[1].src_span, s2);
  const auto& a = std::get<pat::BVar>(comps[0].inner.v);
  ASSERT_TRUE(a.name_hint);
  EXPECT_TRUE(a.name_hint->src_span.is_none());
  const auto& inner_out = std::get<pat::Tuple>(comps[1].inner.v);
  EXPECT_TRUE(structural_eq(inner_out.ext, typed));
  EXPECT_EQ(inner_out.patterns[0].src_span, s2);
  EXPECT_TRUE(structural_eq(std::get<pat::BVar>(inner_out.patterns[0].inner.v).ext, typed));
}

TEST(PatternOps, FvarSymbols) {
  using Syms = std::optional<std::vector<Symbol>>;
  struct Case {
    const char* what;
    Pattern p;
    Syms expected;
  };
  // A bound leaf or a repeated name at any depth turns the whole result into nullopt. An empty
  // tuple has neither, so it gives an empty list, which is distinct from nullopt. Names come in
  // walk order.
  const Case cases[] = {
      {"(a, (b, c))", tup({fv("a"), LPattern(tup({fv("b"), fv("c")}))}),
       std::vector<Symbol>{sym("a"), sym("b"), sym("c")}},
      {"(a, a)", tup({fv("a"), fv("a")}), std::nullopt},
      {"a repeat across levels", tup({fv("a"), LPattern(tup({fv("a")}))}), std::nullopt},
      {"a bound leaf", tup({bv(0)}), std::nullopt},
      {"a single free leaf", Pattern::fvar(sym("x")), std::vector<Symbol>{sym("x")}},
      {"an empty tuple", tup({}), std::vector<Symbol>{}},
  };
  for (const Case& c : cases) EXPECT_EQ(fvar_symbols(c.p), c.expected) << c.what;
}

TEST(PatternOps, LargestOffsetIsInternal) {
  // The count would be UINT64_MAX + 1, which wraps to 0 in 64 bits; the call must throw instead of
  // reporting no variables.
  EXPECT_THROW(bound_var_count(Pattern::bvar(UINT64_MAX)), InternalError);
}

}  // namespace pattern_ops_test
}  // namespace corvane::ast
