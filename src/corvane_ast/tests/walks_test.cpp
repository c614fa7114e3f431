// The child visitor, the free-variable walk, abstraction, instantiation,
// phase conversion and element access construction.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/abstract.h"
#include "corvane_ast/builders.h"
#include "corvane_ast/children.h"
#include "corvane_ast/free_vars.h"
#include "corvane_ast/instantiate.h"
#include "corvane_ast/phase.h"
#include "corvane_ast/structural.h"

namespace corvane::ast {
namespace walks_test {

Symbol sym(std::string_view s) { return Symbol::intern(s); }
LExpr fv(std::string_view s) { return make_fvar(s); }
LExpr add(LExpr a, LExpr b) { return make_binary(BinaryNumericOp::Add, std::move(a), std::move(b)); }
LExpr tuple(std::vector<LExpr> v) { return LExpr(Expr::make(node::Tuple{std::move(v), LaTeXMetadata()})); }
LExpr list(std::vector<LExpr> v) { return LExpr(Expr::make(node::List{std::move(v), LaTeXMetadata()})); }
// Keys may repeat here: insert_or_assign on an existing key replaces the value and leaves the
// entry where it was, so {a: 1, b: 2, a: 3} gives a: 3, then b: 2. Iteration order of the result
// is therefore the order in which keys were first seen.
LExpr dict(std::vector<std::pair<LExpr, LExpr>> entries) {
  DictEntries d;
  for (auto& [k, v] : entries) d.insert_or_assign(k, v);
  return LExpr(Expr::make(node::Dict{std::move(d), LaTeXMetadata()}));
}
// The span goes to the located SliceSpec inside the node, not to the returned expression. That
// lets the rebuild test check the inner span separately. A part passed as nullopt is absent from
// the slice and contributes no child.
LExpr slice(std::optional<LExpr> a, std::optional<LExpr> b, std::optional<LExpr> c, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Slice{Located<SliceSpec>(SliceSpec{a, b, c}, s), LaTeXMetadata()}));
}
LExpr range(RangeSpec spec) { return LExpr(Expr::make(node::Range{std::move(spec), LaTeXMetadata()})); }
LExpr with_span(LExpr e, int line) {
  const auto l = static_cast<std::uint64_t>(line);
  return LExpr(e.inner, SrcSpan::real("m.py", {l, 0}, {l, 5}));
}
// The bound of a RangeNat type is an expression, so a variable can sit inside a type. The tests
// use this to plant variables in hints and signatures, where the walks must not go.
Type nat_below(LExpr bound) { return Type::make(ty::RangeNat{std::move(bound)}); }
LExpr lam_hinted(Pattern p, LType hint, LExpr body) {
  return LExpr(Expr::make(node::Lam{LPattern(std::move(p)), std::move(hint), std::move(body), LaTeXMetadata()}));
}
LExpr sig(LExpr body, LType t) { return LExpr(Expr::make(node::Sig{std::move(body), std::move(t), LaTeXMetadata()})); }
// Gives the variable an extension that differs from the default metadata. Tests can then tell
// whether an operation carried the extension over or built a new one.
LExpr custom_latex_fvar(std::string_view name, std::string latex) {
  LaTeXMetadata m = LaTeXMetadata().with_custom_latex(LaTeX(latex::Raw{std::move(latex)}));
  return LExpr(Expr::make(node::FVar{sym(name), m}));
}

// Collects names through the lazy iterator, one entry per occurrence, so repeated variables appear
// repeatedly and in walk order.
std::vector<std::string> names(const LExpr& e) {
  std::vector<std::string> out;
  FreeVarIter it = free_vars(e.inner);
  while (auto item = it.next()) out.push_back(item->name.to_string());
  return out;
}
// Does the same with the callback walk. Keep the output format equal to that of names, because the
// table below compares both against a single expected list.
std::vector<std::string> names_in_place(const LExpr& e) {
  std::vector<std::string> out;
  for_each_free_var(e.inner, [&](Symbol name) { out.push_back(name.to_string()); });
  return out;
}
using Names = std::vector<std::string>;

// Pins the order in which children are visited for each kind of node listed. Other walks depend on
// positions in that order, so reordering the fields a visitor reports shows up here as a changed
// name list.
TEST(FreeVars, OrderOfChildrenByKind) {
  struct Case {
    const char* what;
    LExpr tree;
    Names expected;
  };
  const Case cases[] = {
      {"lambda over x adding y: only y is free", make_lam(Pattern::bvar(0), add(make_bvar(0, 0), fv("y"))), {"y"}},
      {"three occurrences, in order", add(add(fv("a"), fv("a")), fv("a")), {"a", "a", "a"}},
      {"pattern and type hint are not walked",
       lam_hinted(Pattern::fvar(sym("p")), LType(nat_below(fv("h"))), fv("b")), {"b"}},
      {"signature type is not walked", sig(fv("b"), LType(nat_below(fv("h")))), {"b"}},
      {"slice without parts", slice(std::nullopt, std::nullopt, std::nullopt), {}},
      {"slice with only a step", slice(std::nullopt, std::nullopt, fv("s")), {"s"}},
      {"slice start, stop, step", slice(fv("a"), fv("b"), fv("c")), {"a", "b", "c"}},
      {"empty tuple, list, dict", tuple({tuple({}), list({}), dict({})}), {}},
      {"dict: key before value, insertion order", dict({{fv("k2"), fv("v2")}, {fv("k1"), fv("v1")}}),
       {"k2", "v2", "k1", "v1"}},
      {"range with a stop", range(range::To{fv("stop")}), {"stop"}},
      {"range from-to-step", range(range::FromToStep{fv("a"), fv("b"), fv("c")}), {"a", "b", "c"}},
      {"subscript: body then subscripts",
       LExpr(Expr::make(node::Subscript{fv("x"), Located<std::vector<LExpr>>({fv("i"), fv("j")}), LaTeXMetadata()})),
       {"x", "i", "j"}},
      {"gen array: func then shape",
       LExpr(Expr::make(node::GenArray{fv("f"), {fv("n"), fv("m")}, LaTeXMetadata()})), {"f", "n", "m"}},
      {"comparison lhs then rhs",
       LExpr(Expr::make(node::OverloadedComparison{
           Comparison{Located<ComparisonOp>(ComparisonOp::Leq), fv("l"), fv("r"), LaTeXMetadata()}})),
       {"l", "r"}},
      {"category-label names are not variables",
       tuple({LExpr(Expr::make(node::IterCategoryLabels{sym("C"), LaTeXMetadata()})),
              LExpr(Expr::make(node::CategoryLabelCount{sym("C"), LaTeXMetadata()}))}),
       {}},
      {"roll: array then offset", LExpr(Expr::make(node::Roll{fv("a"), fv("o"), 1, LaTeXMetadata()})), {"a", "o"}},
  };
  // The walk in place meets the lazy walk's occurrences in its order.
  for (const Case& c : cases) {
    // The description is streamed into the failure message because the loop shares one assertion
    // across the whole table; without it a failure would not say which tree broke.
    EXPECT_EQ(names(c.tree), c.expected) << c.what;
    EXPECT_EQ(names_in_place(c.tree), c.expected) << c.what;
  }
}

TEST(FreeVars, ItemsCarryTheExtensionAndHintsAreExact) {
  LExpr x = custom_latex_fvar("x", "\\xi");
  FreeVarIter single = free_vars(x.inner);
  // A lone variable as root has an exact hint of one item, which drops to zero once it is taken. A
  // literal has an exact zero from the start.
  EXPECT_EQ(single.size_hint(), (SizeHint{1, 1}));
  auto item = single.next();
  ASSERT_TRUE(item);
  EXPECT_TRUE(structural_eq(item->ext, x.inner.as<node::FVar>().ext));
  EXPECT_EQ(single.size_hint(), (SizeHint{0, 0}));
  EXPECT_FALSE(single.next());

  EXPECT_EQ(free_vars(make_int(1).inner).size_hint(), (SizeHint{0, 0}));
  FreeVarIter pair = free_vars(tuple({fv("a"), tuple({fv("b")})}).inner);
  // For a composite root the number of occurrences is not known before walking, so the hint has no
  // upper bound. After nth(1) passes a and returns b, nothing is left and the hint is an exact
  // zero again.
  EXPECT_EQ(pair.size_hint().upper, std::nullopt);
  EXPECT_EQ(pair.nth(1)->name, sym("b"));
  EXPECT_EQ(pair.size_hint(), (SizeHint{0, 0}));
}

TEST(FreeVars, SkipAndNth) {
  LExpr e = tuple({fv("a"), fv("b"), fv("c"), fv("d")});
  FreeVarIter it = free_vars(e.inner);
  // skip returns how many items it really passed, not how many were asked for. With a, b, c, d:
  // skip(2) passes a and b, next gives c, and skip(5) finds only d and returns 1.
  EXPECT_EQ(it.skip(2), 2u);
  EXPECT_EQ(it.next()->name, sym("c"));
  EXPECT_EQ(it.skip(5), 1u);
  // nth counts from zero, so four variables have positions 0 to 3 and position 4 gives an empty
  // result. Each call starts a new walk from the root, independent of the iterator above.
  EXPECT_FALSE(free_vars(e.inner).nth(4));
  EXPECT_EQ(free_vars(e.inner).nth(3)->name, sym("d"));
}

TEST(FreeVars, WalkOutlivesTheCallersHandle) {
  std::optional<FreeVarIter> it;
  {
    LExpr e = add(fv("p"), fv("q"));
    // The local e is destroyed at the closing brace, so the iterator has to hold its own share of
    // the tree. If it kept a mere reference to the caller's handle, the calls to next below would
    // read a dead object.
    it.emplace(free_vars(e.inner));
  }
  // Moving the iterator before its first step checks that its pending position moves with it and
  // does not point back into the old object.
  FreeVarIter moved = std::move(*it);
  EXPECT_EQ(moved.next()->name, sym("p"));
  EXPECT_EQ(moved.next()->name, sym("q"));
}

TEST(FreeVars, NamesOverSequences) {
  std::vector<LExpr> seq{add(fv("a"), fv("b")), make_int(3), fv("c")};
  // Runs the free-variable walk over each element in turn and yields bare names. The literal 3 has
  // no variables, so the sequence passes straight from b to c.
  FreeVarNames names_of(seq);
  std::vector<Symbol> got;
  while (auto s = names_of.next()) got.push_back(*s);
  EXPECT_EQ(got, (std::vector<Symbol>{sym("a"), sym("b"), sym("c")}));

  // Absent elements are passed over without ending the sequence. Here skip(2) consumes a, crosses
  // the second nullopt and consumes b inside the tuple, which leaves c as the next name.
  std::vector<std::optional<LExpr>> opt{std::nullopt, fv("a"), std::nullopt, tuple({fv("b"), fv("c")})};
  FreeVarNames skipping(opt);
  EXPECT_EQ(skipping.size_hint().upper, std::nullopt);
  EXPECT_EQ(skipping.skip(2), 2u);
  EXPECT_EQ(skipping.next(), sym("c"));
  EXPECT_EQ(skipping.next(), std::nullopt);
  EXPECT_EQ(FreeVarNames(opt).nth(1), sym("b"));
  // With no elements at all the hint is exact, unlike the hint for the sequence of optionals
  // above.
  EXPECT_EQ(FreeVarNames(std::span<const LExpr>()).size_hint(), (SizeHint{0, 0}));
}

TEST(Rebuild, UnchangedChildrenKeepTheNode) {
  LExpr e = add(fv("a"), make_int(1));
  std::vector<const LExpr*> kids;
  append_children(e.inner, kids);
  // append_children reports the children as pointers, left operand first, while rebuild takes them
  // by value in that same order. Copying the handles keeps both node identity and spans, which is
  // what makes these children count as unchanged.
  std::vector<LExpr> same{*kids[0], *kids[1]};
  EXPECT_TRUE(rebuild(e.inner, same).same_node(e.inner));
  // Only the span of the left child differs; its node is the same one. rebuild must still make a
  // new node, since returning the old one would silently lose the new span.
  std::vector<LExpr> respanned{with_span(*kids[0], 3), *kids[1]};
  Expr changed = rebuild(e.inner, respanned);
  EXPECT_FALSE(changed.same_node(e.inner));
  EXPECT_EQ(changed.as<node::OverloadedBinaryNumeric>().lhs.src_span, respanned[0].src_span);
}

TEST(Rebuild, KeepsSpansOfSpecsAndSubscriptListsAndOperators) {
  SrcSpan s = SrcSpan::real("m.py", {7, 1}, {7, 9});
  // Only the stop is present, so this slice has exactly one child. rebuild receives a flat list
  // and has to take from the old node which part the child fills: the 4 must land in stop, with
  // start and step still absent.
  LExpr sl = slice(std::nullopt, fv("b"), std::nullopt, s);
  std::vector<LExpr> one{make_int(4)};
  Expr r = rebuild(sl.inner, one);
  const auto& spec = r.as<node::Slice>().spec;
  EXPECT_EQ(spec.src_span, s);
  EXPECT_FALSE(spec.inner.start);
  EXPECT_TRUE(spec.inner.stop);
  EXPECT_FALSE(spec.inner.step);

  LExpr sub(Expr::make(node::Subscript{fv("x"), Located<std::vector<LExpr>>({fv("i")}, s), LaTeXMetadata()}));
  // The first child is the body and the rest are the subscripts. The span of the subscript list
  // belongs to neither, so it can only come from the node being rebuilt.
  std::vector<LExpr> kids{fv("y"), fv("j")};
  EXPECT_EQ(rebuild(sub.inner, kids).as<node::Subscript>().subscripts.src_span, s);

  LExpr op(Expr::make(
      node::OverloadedUnaryNumeric{Located<UnaryNumericOp>(UnaryNumericOp::Neg, s), fv("a"), LaTeXMetadata()}));
  std::vector<LExpr> arg{fv("b")};
  EXPECT_EQ(rebuild(op.inner, arg).as<node::OverloadedUnaryNumeric>().op.src_span, s);
}

// The child list must match the node's own count exactly. A sum has two children, so both one and
// three are rejected with an InternalError; surplus children are not ignored.
TEST(Rebuild, WrongNumberOfChildrenIsInternal) {
  std::vector<LExpr> one{fv("a")};
  EXPECT_THROW(rebuild(add(fv("a"), fv("b")).inner, one), InternalError);
  std::vector<LExpr> three{fv("a"), fv("b"), fv("c")};
  EXPECT_THROW(rebuild(add(fv("a"), fv("b")).inner, three), InternalError);
}

// ---------------------------------------------------------------------------
// Abstraction

LExpr abs0(const LExpr& e, std::vector<Symbol> ids, std::uint64_t depth = 0) { return abstract_fvars(e, depth, ids); }

TEST(Abstract, Table) {
  struct Case {
    const char* what;
    LExpr input;
    std::vector<Symbol> ids;
    std::uint64_t depth;
    LExpr expected;
  };
  // An expected bound variable reads as (binder, offset): binder is the starting depth plus the
  // number of lambdas crossed, and offset is the first position of the name in ids. With depth 3
  // and two lambdas, x at position 0 becomes (5, 0). Bound variables already in the tree keep
  // their numbers.
  const Case cases[] = {
      {"empty list", add(fv("x"), fv("y")), {}, 0, add(fv("x"), fv("y"))},
      {"unlisted variable stays free", add(fv("x"), fv("y")), {sym("x")}, 0, add(make_bvar(0, 0), fv("y"))},
      {"list position is the offset", add(fv("x"), fv("y")), {sym("y"), sym("x")}, 0,
       add(make_bvar(0, 1), make_bvar(0, 0))},
      {"a repeated id takes its first position", add(fv("x"), fv("y")), {sym("x"), sym("x"), sym("y")}, 0,
       add(make_bvar(0, 0), make_bvar(0, 2))},
      {"k nested lambdas at depth d give d + k",
       make_lam(Pattern::bvar(0), make_lam(Pattern::bvar(0), fv("x"))), {sym("x")}, 3,
       make_lam(Pattern::bvar(0), make_lam(Pattern::bvar(0), make_bvar(5, 0)))},
      {"existing bound variables do not shift", tuple({make_bvar(0, 0), make_bvar(7, 1), fv("x")}), {sym("x")}, 0,
       tuple({make_bvar(0, 0), make_bvar(7, 1), make_bvar(0, 0)})},
      {"category-label names are not variables",
       LExpr(Expr::make(node::IterCategoryLabels{sym("x"), LaTeXMetadata()})), {sym("x")}, 0,
       LExpr(Expr::make(node::IterCategoryLabels{sym("x"), LaTeXMetadata()}))},
      {"range keeps its form", range(range::FromTo{fv("x"), make_int(3)}), {sym("x")}, 0,
       range(range::FromTo{make_bvar(0, 0), make_int(3)})},
      {"slice keeps absent bounds", slice(std::nullopt, fv("x"), std::nullopt), {sym("x")}, 0,
       slice(std::nullopt, make_bvar(0, 0), std::nullopt)},
      {"dict keys become bound variables, in order", dict({{fv("x"), make_int(1)}, {fv("y"), make_int(2)}}),
       {sym("x"), sym("y")}, 0, dict({{make_bvar(0, 0), make_int(1)}, {make_bvar(0, 1), make_int(2)}})},
  };
  for (const Case& c : cases) EXPECT_EQ(abs0(c.input, c.ids, c.depth), c.expected) << c.what;
}

TEST(Abstract, PatternsHintsAndSignaturesAreNotEntered) {
  // The abstracted name x is placed in the pattern, in the hint and in the body. Only the body may
  // change, and because it lies under one lambda its x becomes (1, 0), not (0, 0).
  LType hint(nat_below(fv("x")));
  LExpr lam = lam_hinted(Pattern::fvar(sym("x")), hint, fv("x"));
  LExpr out = abs0(lam, {sym("x")});
  const auto& l = out.inner.as<node::Lam>();
  EXPECT_TRUE(std::holds_alternative<pat::FVar>(l.pattern.inner.v));
  EXPECT_TRUE(l.type_hint->inner.same_node(hint.inner));
  EXPECT_EQ(l.body, make_bvar(1, 0));

  LExpr s = sig(fv("x"), hint);
  // Comparing node identity is stricter than comparing structure: it shows that the signature type
  // was passed through and not rebuilt into an equal copy.
  EXPECT_TRUE(abs0(s, {sym("x")}).inner.as<node::Sig>().sig.inner.same_node(hint.inner));
}

TEST(Abstract, KeepsSpanAndExtensionOfTheVariable) {
  // Both the span and the metadata are non-default, so a bound variable built from scratch would
  // fail the checks below. Abstraction changes the kind of the node but keeps where it came from
  // and how it is rendered.
  LExpr x = with_span(custom_latex_fvar("x", "\\chi"), 4);
  LExpr out = abs0(tuple({x}), {sym("x")});
  const LExpr& b = out.inner.as<node::Tuple>().components[0];
  EXPECT_EQ(b.src_span, x.src_span);
  EXPECT_TRUE(structural_eq(b.inner.as<node::BVar>().ext, x.inner.as<node::FVar>().ext));
  EXPECT_EQ(b.inner.as<node::BVar>().index, (BoundVar{0, 0}));
}

TEST(Abstract, UntouchedSubtreesStayShared) {
  LExpr untouched = add(fv("y"), make_int(1));
  LExpr e = add(fv("x"), untouched);
  LExpr out = abs0(e, {sym("x")});
  // Only the path from the root to a replaced variable is rebuilt. The right operand contains no x
  // and keeps its node; when the name occurs nowhere, as with z, the root itself is returned.
  EXPECT_TRUE(out.inner.as<node::OverloadedBinaryNumeric>().rhs.inner.same_node(untouched.inner));
  EXPECT_TRUE(abs0(e, {sym("z")}).inner.same_node(e.inner));
}

TEST(Abstract, DictKeyCollisionKeepsEarlierKeyAndPositionWithLaterValue) {
  // {x: 1, w: 0, b(0,0): 2} over [x]: the first key becomes b(0,0), so the
  // third entry collides with it.
  LExpr d = dict({{fv("x"), make_int(1)}, {fv("w"), make_int(0)}, {make_bvar(0, 0), make_int(2)}});
  LExpr out = abs0(d, {sym("x")});
  const auto& entries = out.inner.as<node::Dict>().entries;
  // Three entries shrink to two. The assertion is fatal so that the positional reads below do not
  // run on a dictionary of another size.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.nth(0)->first, make_bvar(0, 0));
  EXPECT_EQ(entries.nth(0)->second, make_int(2));
  EXPECT_EQ(entries.nth(1)->first, fv("w"));
}

// ---------------------------------------------------------------------------
// Instantiation

LExpr inst(const LExpr& e, std::uint64_t depth, std::vector<LExpr> terms) { return instantiate(e, depth, terms); }

TEST(Instantiate, Table) {
  struct Case {
    const char* what;
    LExpr input;
    std::uint64_t depth;
    std::vector<LExpr> terms;
    LExpr expected;
  };
  // A bound variable is replaced when its binder index equals the depth plus the lambdas crossed,
  // and its offset then selects the term. Under one lambda at depth 0, (1, 0) becomes a while (0,
  // 0) stays. Other binders are left alone before the offset is looked at, so (1, 2) passes even
  // with two terms.
  const Case cases[] = {
      {"no bound variable, no terms", add(fv("a"), make_int(1)), 0, {}, add(fv("a"), make_int(1))},
      {"x + y with terms a, b", add(make_bvar(0, 0), make_bvar(0, 1)), 0, {fv("a"), fv("b")}, add(fv("a"), fv("b"))},
      {"a variable twice gets the term twice", add(make_bvar(0, 0), make_bvar(0, 0)), 0, {fv("a")},
       add(fv("a"), fv("a"))},
      {"the outer binder is 1 inside a nested lambda",
       make_lam(Pattern::bvar(0), add(make_bvar(1, 0), make_bvar(0, 0))), 0, {fv("a")},
       make_lam(Pattern::bvar(0), add(fv("a"), make_bvar(0, 0)))},
      {"a greater binder index is not decremented", add(make_bvar(3, 0), make_bvar(0, 0)), 0, {fv("a")},
       add(make_bvar(3, 0), fv("a"))},
      {"another binder's variable is left, whatever its offset", make_bvar(1, 2), 0, {fv("a"), fv("b")},
       make_bvar(1, 2)},
      {"range keeps its form", range(range::FromToStep{make_bvar(0, 0), make_int(9), make_int(2)}), 0, {fv("a")},
       range(range::FromToStep{fv("a"), make_int(9), make_int(2)})},
      {"category labels are copied", LExpr(Expr::make(node::CategoryLabelCount{sym("C"), LaTeXMetadata()})), 0,
       {}, LExpr(Expr::make(node::CategoryLabelCount{sym("C"), LaTeXMetadata()}))},
      {"slice keeps absent parts", slice(make_bvar(0, 0), std::nullopt, std::nullopt), 0, {fv("a")},
       slice(fv("a"), std::nullopt, std::nullopt)},
  };
  for (const Case& c : cases) EXPECT_EQ(inst(c.input, c.depth, c.terms), c.expected) << c.what;
}

// An offset that belongs to the opened binder but has no term is an internal error, and the
// message is part of the contract. In the second case the offending variable is found only after
// crossing a lambda, which shows that the check uses the shifted binder index.
TEST(Instantiate, BrokenInvariantNamesOffsetAndTermCount) {
  struct Case {
    LExpr input;
    std::size_t terms;
    const char* message;
  };
  const Case cases[] = {
      // BVar(0, 2) at the opened depth with two terms.
      {add(make_bvar(0, 0), make_bvar(0, 2)), 2, "instantiation met bound variable offset 2 but was given 2 terms"},
      // Under one lambda the opened binder is index 1.
      {make_lam(Pattern::bvar(0), make_bvar(1, 0)), 0,
       "instantiation met bound variable offset 0 but was given 0 terms"},
  };
  for (const Case& c : cases) {
    std::vector<LExpr> terms(c.terms, fv("t"));
    // A plain try block is used because the text of the message is compared. Reaching ADD_FAILURE
    // means that no exception was thrown; an exception of another type is not caught here and
    // fails the test through the framework.
    try {
      (void)instantiate(c.input, 0, terms);
      ADD_FAILURE() << "no internal error for " << c.message;
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Instantiate, ReplacementCarriesTheTermsSpanAndExtension) {
  LExpr body = add(with_span(make_bvar(0, 0), 2), make_int(1));
  LExpr out = open_with_fvars(body, std::vector<Symbol>{sym("p")});
  const LExpr& p = out.inner.as<node::OverloadedBinaryNumeric>().lhs;
  EXPECT_TRUE(p.src_span.is_none());
  const auto& v = p.inner.as<node::FVar>();
  EXPECT_EQ(v.name, sym("p"));
  ASSERT_TRUE(ast::holds_alternative<LaTeXMetadata>(v.ext));
  EXPECT_TRUE(ast::get<LaTeXMetadata>(v.ext).is_default());

  LExpr term = with_span(custom_latex_fvar("t", "\\tau"), 8);
  LExpr replaced = inst(with_span(make_bvar(0, 0), 1), 0, {term});
  EXPECT_EQ(replaced.src_span, term.src_span);
  EXPECT_TRUE(replaced.inner.same_node(term.inner));

  // Nothing here belongs to the opened binder: a is free and (1, 0) refers one binder further out.
  // An empty name list is therefore acceptable, and the original node comes back.
  LExpr closed = add(fv("a"), make_bvar(1, 0));
  EXPECT_TRUE(open_with_fvars(closed, {}).inner.same_node(closed.inner));
}

// Opening for typing keeps a variable the pattern does not bind (a read
// model may hold one), so inference reports it as dangling.
TEST(Instantiate, OpeningKeepsAVariablePastThePattern) {
  // One name covers offset 0 only. Offset 47 stays in place as a bound variable, whereas
  // instantiate throws for an offset beyond its terms.
  LExpr body = add(make_bvar(0, 0), make_bvar(0, 47));
  EXPECT_EQ(open_with_fvars(body, std::vector<Symbol>{sym("p")}), add(fv("p"), make_bvar(0, 47)));
}

TEST(Instantiate, PatternAndTypeHintComeOutUnchanged) {
  // The hint holds (0, 0), which would match the opened binder if the walk entered it, so an
  // unchanged hint node shows that it did not. In the body, (1, 0) is the opened variable, while
  // (0, 1) is the second component of the lambda's own tuple pattern and must stay.
  LType hint(nat_below(make_bvar(0, 0)));
  LExpr lam = lam_hinted(Pattern::tuple({LPattern(Pattern::bvar(0)), LPattern(Pattern::bvar(1))}), hint,
                         add(make_bvar(1, 0), make_bvar(0, 1)));
  LExpr out = inst(lam, 0, {fv("a")});
  const auto& l = out.inner.as<node::Lam>();
  EXPECT_EQ(l.pattern.inner, lam.inner.as<node::Lam>().pattern.inner);
  EXPECT_TRUE(l.type_hint->inner.same_node(hint.inner));
  EXPECT_EQ(l.body, add(fv("a"), make_bvar(0, 1)));
}

TEST(Instantiate, DictKeysThatBecomeEqualKeepTheEarlierPositionAndLaterValue) {
  // {x: 1, z: 5, y: 2} with x = BVar(0,0), y = BVar(0,1), both opened to t.
  LExpr d = dict({{make_bvar(0, 0), make_int(1)}, {fv("z"), make_int(5)}, {make_bvar(0, 1), make_int(2)}});
  // Both bound keys turn into t. The first takes position 0 with value 1, z follows with 5, and
  // the last entry meets the existing t and overwrites its value with 2, giving {t: 2, z: 5}.
  LExpr out = inst(d, 0, {fv("t"), fv("t")});
  const auto& entries = out.inner.as<node::Dict>().entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.nth(0)->first, fv("t"));
  EXPECT_EQ(entries.nth(0)->second, make_int(2));
  EXPECT_EQ(entries.nth(1)->first, fv("z"));
  EXPECT_EQ(entries.nth(1)->second, make_int(5));
}

TEST(Walks, OpenThenAbstractRestoresTheBody) {
  // λ(x, y). (x + y) + λz. (x + z), held as its body.
  LExpr body = add(add(make_bvar(0, 0), make_bvar(0, 1)),
                   make_lam(Pattern::bvar(0, Located<IrrelevantName>(IrrelevantName{sym("z")})),
                            add(make_bvar(1, 0), make_bvar(0, 0))));
  // The order of ids must be the same for opening and closing, since position is the offset in
  // both directions. Opening gives (#x + #y) + λz. (#x + z); closing turns the last #x back into
  // (1, 0) because it lies under the inner lambda.
  std::vector<Symbol> ids{sym("#x"), sym("#y")};
  LExpr opened = open_with_fvars(body, ids);
  EXPECT_EQ(names(opened), (Names{"#x", "#y", "#x"}));
  LExpr closed = abstract_fvars(opened, 0, ids);
  EXPECT_EQ(closed, body);
  EXPECT_EQ(structural_hash(closed.inner), structural_hash(body.inner));
}

TEST(Walks, SharedSubtreesAreRewrittenOncePerDepth) {
  // 64 levels of e = e + e: 2^64 paths, 64 nodes.
  LExpr e = add(fv("x"), make_bvar(0, 0));
  // Both operands are the same handle, so each level adds one node but doubles the number of
  // paths. A rewrite that followed every path would not finish, which makes completion of this
  // test part of what it checks.
  for (int i = 0; i < 64; ++i) e = add(e, e);
  LExpr opened = inst(e, 0, {fv("y")});
  LExpr closed = abstract_fvars(opened, 0, std::vector<Symbol>{sym("y")});
  // Follows right operands down to the single leaf, so the check itself costs one step per level.
  // The innermost sum was x + (0, 0); opening made it x + y, and abstracting y restores (0, 0).
  const LExpr* leaf = &closed;
  while (leaf->inner.is<node::OverloadedBinaryNumeric>()) leaf = &leaf->inner.as<node::OverloadedBinaryNumeric>().rhs;
  EXPECT_EQ(*leaf, make_bvar(0, 0));
  // Only the first two occurrences, x and then y, are requested. The lazy walk makes this
  // affordable, since visiting every occurrence would mean following all the paths.
  EXPECT_EQ(free_vars(opened.inner).nth(1)->name, sym("y"));
}

// ---------------------------------------------------------------------------
// Phase conversion and element access

TEST(Phase, TypedToCompilerIsTheSameTree) {
  SrcSpan s = SrcSpan::real("m.py", {2, 0}, {2, 3});
  Type scalar = make_scalar(Stage::Static, ScalarKind::Float);
  // The variable carries its type in a WithType extension, as a typed tree does. Conversion keeps
  // the node and the span for expressions and the node for types, so it has no need to copy the
  // tree.
  LExpr typed(Expr::make(node::FVar{sym("x"), WithType{scalar, LaTeXMetadata()}}), s);
  CompilerExpr c = convert_phase(TypedExpr(typed));
  EXPECT_TRUE(c->inner.same_node(typed.inner));
  EXPECT_EQ(c->src_span, s);
  CompilerPattern p = convert_phase(TypedPattern(LPattern(Pattern::bvar(0), s)));
  EXPECT_EQ(p->src_span, s);
  CompilerType t = convert_phase(TypedType(scalar));
  EXPECT_TRUE(t->same_node(scalar));
}

TEST(Builders, SubscriptHasOneIndexAndNoSpans) {
  // The base and the index have spans, and the base has custom metadata, so anything copied from
  // them to the new access would be visible. Each child keeps its own span, while the access, its
  // subscript list and its metadata stay at their defaults.
  LExpr base = with_span(custom_latex_fvar("x", "X"), 3);
  LExpr index = with_span(make_int(0), 4);
  LExpr access = make_subscript(base, index);
  EXPECT_TRUE(access.src_span.is_none());
  const auto& s = access.inner.as<node::Subscript>();
  EXPECT_TRUE(s.subscripts.src_span.is_none());
  ASSERT_EQ(s.subscripts.inner.size(), 1u);
  EXPECT_EQ(s.subscripts.inner[0].src_span, index.src_span);
  EXPECT_EQ(s.body.src_span, base.src_span);
  EXPECT_TRUE(s.body.inner.same_node(base.inner));
  EXPECT_TRUE(ast::get<LaTeXMetadata>(s.ext).is_default());
}

}  // namespace walks_test
}  // namespace corvane::ast
