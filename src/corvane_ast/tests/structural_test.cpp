// Structural equality and hashing: spans and name hints aside, floats with
// NaN alike and -0.0 as +0.0, dictionary literals as sets of entries, and
// extensions (types, evidence, LaTeX metadata) taking part.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_ast/structural.h"

namespace corvane::ast {
namespace structural_test {

// Pairs of trees are compared with a stated verdict, and `check` holds structural_eq,
// structural_hash and the located == to that same verdict. The builders make located expressions
// in which spans, hints and extensions can be varied one at a time, so a failing row points at a
// single ingredient. Two small fake classes plug into the evidence and evaluated-value interfaces,
// so that the dispatch through those can be tested too. Types, patterns and dictionary lookup have
// tests of their own.
Symbol sym(std::string_view s) { return Symbol::intern(s); }
SrcSpan span(int line) { return SrcSpan::real("model.py", {std::uint64_t(line), 0}, {std::uint64_t(line), 8}); }
// Replaces only the outermost span; spans deeper inside `e` stay as they were.
LExpr at(LExpr e, int line) { return LExpr(e.inner, span(line)); }

// `s` is the span of the literal inside the node, not of the expression around it. Setting this
// one, the outer one through `at` and the operator's through `add` is how the first case covers
// spans at several levels.
LExpr lit(Literal l, SrcSpan s = {}) { return LExpr(Expr::make(node::Literal{Located<Literal>(std::move(l), s), {}})); }
LExpr lit_float(double x, SrcSpan s = {}) { return lit(Literal::floating(x), s); }
LExpr lit_int(std::int64_t x) { return lit(Literal::integer(x)); }
LExpr add(LExpr a, LExpr b, SrcSpan op = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(BinaryNumericOp::Add, op),
                                                        std::move(a), std::move(b), LaTeXMetadata()}));
}
// A repeated key overwrites the earlier value, so the dictionary can have fewer entries than the
// list passed in. Keys that differ only in their spans count as repeated.
LExpr dict(std::vector<std::pair<LExpr, LExpr>> entries) {
  DictEntries d;
  for (auto& [k, v] : entries) d.insert_or_assign(k, v);
  return LExpr(Expr::make(node::Dict{std::move(d), LaTeXMetadata()}));
}
LExpr lam(Pattern p, LExpr body) { return make_lam(std::move(p), std::move(body)); }
Located<IrrelevantName> hint(std::string_view s) { return Located<IrrelevantName>(IrrelevantName{sym(s)}); }
// With the name held equal on both sides, the extension is the only thing left that can make two
// such nodes differ.
LExpr fvar_with(std::string_view name, Extension ext) {
  return LExpr(Expr::make(node::FVar{sym(name), std::move(ext)}));
}
LaTeXMetadata custom(std::string text) { return LaTeXMetadata().with_custom_latex(LaTeX(latex::Raw{std::move(text)})); }
Type literal_strings(std::initializer_list<Symbol> labels) {
  return Type::make(ty::LiteralString{Located<Variants>(Variants(labels))});
}

// An overload record standing in for the ones overload resolution defines.
class FakeEvidence final : public EvidenceNode {
 public:
  FakeEvidence(std::string name, int payload) : name_(std::move(name)), payload_(payload) {}
  std::string_view record_name() const override { return name_; }
  // The cast relies on `o` being a FakeEvidence too, which holds because this file makes no other
  // kind. The name is left out here: the row with ScalarDict and ArrayDict has payload 1 on both
  // sides, so its inequality has to come from the caller comparing record_name().
  bool equals(const EvidenceNode& o) const override { return payload_ == static_cast<const FakeEvidence&>(o).payload_; }
  // Covers the payload only, as equals does. Rows whose record names differ still expect different
  // hashes, so the name must enter the hash outside this class.
  void hash(Hasher& h) const override { h.u64(static_cast<std::uint64_t>(payload_)); }
  void write_debug(DebugOut&) const override {}

 private:
  std::string name_;
  int payload_;
};
Evidence evidence(std::string name, int payload) {
  return Evidence(Rc<const EvidenceNode>(new FakeEvidence(std::move(name), payload)));
}

// An evaluated value standing in for the evaluator's.
class FakeValue final : public ExtValueNode {
 public:
  FakeValue(double v, Type t) : v_(v), t_(std::move(t)) {}
  const Type& type() const override { return t_; }
  bool equals(const ExtValueNode& o) const override {
    const auto& f = static_cast<const FakeValue&>(o);
    // Comparing the doubles with == would make NaN differ from itself. float_key gives every NaN
    // in these cases the same key, and the types must match as well.
    return float_key(v_) == float_key(f.v_) && structural_eq(t_, f.t_);
  }
  // Feeds the same two parts that equals compares, so equal values get equal hashes. A part added
  // to one must be added to the other.
  void hash(Hasher& h) const override {
    h.u64(float_key(v_));
    hash_into(h, t_);
  }
  void write_debug(DebugOut&) const override {}

 private:
  double v_;
  Type t_;
};
LExpr ext_value(double v, Type t) {
  return LExpr(Expr::make(node::Ext{ExtValue(Rc<const ExtValueNode>(new FakeValue(v, std::move(t))))}));
}

struct ExprCase {
  const char* what;
  LExpr a;
  LExpr b;
  bool equal;
};

void check(const ExprCase& c) {
  EXPECT_EQ(structural_eq(c.a.inner, c.b.inner), c.equal) << c.what;
  // Swapping the sides catches a comparison that walks only the left tree, such as one that
  // accepts a dictionary with extra entries on the right.
  EXPECT_EQ(structural_eq(c.b.inner, c.a.inner), c.equal) << c.what << " (swapped)";
  EXPECT_EQ(c.a == c.b, c.equal) << c.what << " (located)";
  if (c.equal) {
    EXPECT_EQ(structural_hash(c.a.inner), structural_hash(c.b.inner)) << c.what;
  } else {
    // Stronger than what hashing requires, since unequal trees may collide. It is here to show a
    // field that equality reads but the hash leaves out; a new row could in principle also fail by
    // a chance collision.
    EXPECT_NE(structural_hash(c.a.inner), structural_hash(c.b.inner)) << c.what;
  }
}

TEST(Structural, UserPhaseTrees) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // All exponent bits are set and the fraction is non-zero, which makes it a NaN, but with a
  // payload unlike that of quiet_NaN. The case below also negates it, so that the sign bit differs
  // as well.
  const double other_nan = std::bit_cast<double>(std::uint64_t{0x7FF0000000000123});
  const Type scalar = make_scalar(Stage::Static, ScalarKind::Float);
  // Several rows are chosen to defeat a shortcut. Bound variables (0, 1) and (1, 0) hold the same
  // two numbers, so a hash that merely added them would fail. The two dictionary orders need a
  // hash that does not depend on insertion order, while the row with a changed value shows that
  // keys alone are not enough.
  const ExprCase cases[] = {
      {"spans at every level are ignored", add(at(lit_float(2.5, span(1)), 2), make_fvar("x"), span(3)),
       add(lit_float(2.5), at(make_fvar("x"), 4)), true},
      {"NaN payloads and signs are alike", lit_float(nan), lit_float(-other_nan), true},
      {"-0.0 equals +0.0", lit_float(-0.0), lit_float(0.0), true},
      {"NaN differs from a number", lit_float(nan), lit_float(1.0), false},
      {"integer 1 differs from float 1.0", lit_int(1), lit_float(1.0), false},
      {"string literals by content", lit(Literal::string("ab")), lit(Literal::string("ab")), true},
      {"a free and a bound variable", make_fvar("x"), make_bvar(0, 0), false},
      {"bound variables by both indices", make_bvar(0, 1), make_bvar(1, 0), false},
      {"lambdas whose hints differ", lam(Pattern::bvar(0, hint("i")), make_bvar(0, 0)),
       lam(Pattern::bvar(0, hint("j")), make_bvar(0, 0)), true},
      {"a hint and no hint", lam(Pattern::bvar(0, hint("i")), make_bvar(0, 0)),
       lam(Pattern::bvar(0), make_bvar(0, 0)), true},
      {"a free-variable pattern and a bound-variable pattern", lam(Pattern::fvar(sym("i")), make_int(0)),
       lam(Pattern::bvar(0), make_int(0)), false},
      {"dicts in different insertion orders", dict({{make_fvar("a"), lit_int(1)}, {make_fvar("b"), lit_int(2)}}),
       dict({{make_fvar("b"), lit_int(2)}, {make_fvar("a"), lit_int(1)}}), true},
      {"dicts with a different value", dict({{make_fvar("a"), lit_int(1)}}), dict({{make_fvar("a"), lit_int(2)}}),
       false},
      {"dicts of different sizes", dict({{make_fvar("a"), lit_int(1)}}),
       dict({{make_fvar("a"), lit_int(1)}, {make_fvar("b"), lit_int(1)}}), false},
      {"custom LaTeX takes part", fvar_with("x", custom("\\xi")), make_fvar("x"), false},
      {"compiler values compare numerically, NaN alike", ext_value(nan, scalar), ext_value(-nan, scalar), true},
      {"compiler values of different types", ext_value(1.0, scalar), ext_value(1.0, make_bool()), false},
  };
  for (const ExprCase& c : cases) check(c);
}

TEST(Structural, TypedTreesCompareTheirExtensions) {
  const Type f = make_scalar(Stage::Static, ScalarKind::Float);
  const Type i = make_scalar(Stage::Static, ScalarKind::Integer);
  // The stated return type matters: both lambdas hand fvar_with an Extension, whichever
  // alternative they fill in.
  auto typed = [](Type t, LaTeXMetadata m = {}) -> Extension { return WithType{std::move(t), std::move(m)}; };
  auto with_dict = [](Type t, Evidence e) -> Extension {
    return WithTypeAndDictionary{std::move(t), std::move(e), LaTeXMetadata()};
  };
  // Each unequal row changes one thing against an equal one: the type, the LaTeX text, the
  // payload, the record name, or whether there is a typed extension at all.
  const ExprCase cases[] = {
      {"same type", fvar_with("x", typed(f)), fvar_with("x", typed(f)), true},
      {"inferred types differ", fvar_with("x", typed(f)), fvar_with("x", typed(i)), false},
      {"custom LaTeX inside the typed extension", fvar_with("x", typed(f, custom("a"))),
       fvar_with("x", typed(f, custom("b"))), false},
      {"same evidence record", fvar_with("x", with_dict(f, evidence("ScalarDict", 1))),
       fvar_with("x", with_dict(f, evidence("ScalarDict", 1))), true},
      {"evidence records differ in content", fvar_with("x", with_dict(f, evidence("ScalarDict", 1))),
       fvar_with("x", with_dict(f, evidence("ScalarDict", 2))), false},
      {"evidence records of different kinds", fvar_with("x", with_dict(f, evidence("ScalarDict", 1))),
       fvar_with("x", with_dict(f, evidence("ArrayDict", 1))), false},
      {"typed and user phase", fvar_with("x", typed(f)), make_fvar("x"), false},
  };
  for (const ExprCase& c : cases) check(c);
}

TEST(Structural, LiteralStringLabelsAreOrdered) {
  const Type ab = literal_strings({sym("a"), sym("b")});
  const Type ba = literal_strings({sym("b"), sym("a")});
  // Both types hold the same labels, so only the order tells them apart. This is the opposite of
  // dictionary literals, where order is ignored.
  EXPECT_FALSE(structural_eq(ab, ba));
  EXPECT_NE(structural_hash(ab), structural_hash(ba));
  EXPECT_TRUE(structural_eq(ab, literal_strings({sym("a"), sym("b")})));
  EXPECT_FALSE(symbol_list_eq(Variants{sym("a"), sym("b")}, Variants{sym("b"), sym("a")}));

  Hasher h1, h2;
  // Two separate hashers fed equal lists must end in the same state, so the result may depend only
  // on the labels and their order, not on which list object they came from.
  hash_symbol_list(h1, Variants{sym("a"), sym("b")});
  hash_symbol_list(h2, Variants{sym("a"), sym("b")});
  EXPECT_EQ(h1.finish(), h2.finish());
}

TEST(Structural, Patterns) {
  struct Case {
    const char* what;
    Pattern a;
    Pattern b;
    bool equal;
  };
  // In the row with a free and a bound leaf, the bound offset is the id of the free leaf's symbol,
  // so both carry the same number and only the kind of leaf can separate them.
  const Case cases[] = {
      {"hints never take part", Pattern::bvar(0, hint("i")), Pattern::bvar(0), true},
      {"offsets do", Pattern::bvar(0), Pattern::bvar(1), false},
      // The pattern hash feeds no variant index; equality still separates them.
      {"a free leaf is never a bound leaf", Pattern::fvar(sym("p")), Pattern::bvar(sym("p").id()), false},
      {"tuples by component", Pattern::tuple({LPattern(Pattern::bvar(0), span(1))}),
       Pattern::tuple({LPattern(Pattern::bvar(0, hint("k")))}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(structural_eq(c.a, c.b), c.equal) << c.what;
    // Hashes are compared for equal patterns only, unlike in `check`, because unequal ones such as
    // a free and a bound leaf may share a hash.
    if (c.equal) {
      Hasher ha, hb;
      hash_into(ha, c.a);
      hash_into(hb, c.b);
      EXPECT_EQ(ha.finish(), hb.finish()) << c.what;
    }
  }
}

TEST(Structural, LocatedKeysInterchangeInDictionaries) {
  // A key with a span finds the entry inserted without one.
  LExpr d = dict({{make_fvar("k"), lit_int(1)}});
  // This reference points into `d`, so `d` has to outlive the lookup.
  const auto& entries = d.inner.as<node::Dict>().entries;
  EXPECT_NE(entries.find(at(make_fvar("k"), 9)), entries.end());
}

}  // namespace structural_test
}  // namespace corvane::ast
