// Debug forms of the tree: located values, spans, patterns, literals,
// metadata, expression nodes in the user and typed phases, types,
// evidence and Ext values.
#include <cstdint>

#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "support/stack_guard.h"
#include "print_test_util.h"

namespace corvane::ast {
namespace debug_tree_test {

using namespace testing;

// The one-line debug form of metadata with nothing set. Nodes built without styling carry it as
// their ext, so a change to that form is made here once instead of in each expected string.
constexpr const char* kMeta = "LaTeXMetadata { custom_latex: None, set_style: None, subscript_styles: [] }";

// Expands each @M in an expected string to kMeta, so "ext: @M }" becomes "ext: LaTeXMetadata { ...
// } }". On a match the extra step of i skips the M. At the last character compare() sees a single
// character, which cannot match, so the lookahead never runs past the end. An expected text cannot
// contain a literal @M of its own.
std::string with_meta(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "@M") == 0) {
      out += kMeta;
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Evidence of a lambda pattern, as overload resolution would record it:
// Tuple([WriteTo(0, <type>), Discard]).
class PatternEvidence final : public EvidenceNode {
 public:
  // This name does not appear in the debug form: the tests below expect the text to start with
  // Tuple, which comes from write_debug.
  std::string_view record_name() const override { return "LambdaPatternDict"; }
  // Equality that accepts any node goes with a hash that adds nothing, so equal values still hash
  // alike. Printing uses neither.
  bool equals(const EvidenceNode&) const override { return true; }
  void hash(Hasher&) const override {}
  void write_debug(DebugOut& o) const override {
    // The list is written by a callback inside the tuple's field, and its entries by callbacks
    // inside the list. Each callback receives the DebugOut to write to, so the evidence needs no
    // intermediate value to describe its shape.
    o.tuple("Tuple")
        .field_with([](DebugOut& out) {
          out.list()
              .entry_with([](DebugOut& e) { write_tuple(e, "WriteTo", 0, flt_t()); })
              .entry_with([](DebugOut& e) { e.unit("Discard"); })
              .finish();
        })
        .finish();
  }
};

class NumberValue final : public ExtValueNode {
 public:
  // Returns a reference, so the type is held as a member and lives as long as the node; a type
  // made on the spot would dangle.
  const Type& type() const override { return type_; }
  bool equals(const ExtValueNode&) const override { return true; }
  void hash(Hasher&) const override {}
  // Writes the value alone. The surrounding Value record and its type_ field are not written here,
  // as the Ext check in TypedPhaseAndEvidence shows.
  void write_debug(DebugOut& o) const override { write_tuple(o, "Float", 2.0); }

 private:
  Type type_ = flt_t();
};

TEST(DebugTree, LeavesAndWrappers) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  SrcSpan span = SrcSpan::real("", {3, 4}, {3, 9});
  // Covers a missing custom LaTeX, a set style without an element, and two subscript styles, so
  // that absent, partly filled and filled fields appear in one record.
  LaTeXMetadata styled(LaTeXMetadata::Data{std::nullopt, SetStyle{std::nullopt, SetKind::Natural},
                                           {SubscriptStyle::Sub, SubscriptStyle::Bracket}});
  // The text is produced while the table is built, which lets one table hold values of unrelated
  // types; the loop merely compares strings. In the last row an LExpr is itself a Located value,
  // so locating it again must print two Located records, not one merged record.
  for (const Case& c : std::vector<Case>{
           {"located integer", debug(Located<std::uint64_t>(3)), "Located { inner: 3, src_span: NoSrcSpan }"},
           {"real span", debug(span),
            R"(Real(RealSrcSpan { filename: "", start: SrcLoc { line: 3, column: 4 }, end: SrcLoc { line: 3, column: 9 } }))"},
           {"bound var", debug(BoundVar{0, 1}), "BoundVar { binder_index: 0, var_offset: 1 }"},
           {"pattern var", debug(pv(0)), with_meta("BVar { var_offset: 0, name_hint: None, ext: @M }")},
           {"pattern var with hint", debug(pv(0, "i")),
            with_meta(R"(BVar { var_offset: 0, name_hint: Some(Located { inner: IrrelevantName("i"), src_span: NoSrcSpan }), ext: @M })")},
           {"pattern fvar", debug(Pattern::fvar(Symbol::intern("k\n"))), with_meta(R"(FVar { var: "k\n", ext: @M })")},
           {"empty tuple pattern", debug(ptuple({})), with_meta("Tuple { patterns: [], ext: @M }")},
           {"integer literal", debug(Literal::integer(-2)),
            with_meta("Integer { value: Located { inner: -2, src_span: NoSrcSpan }, ext: @M }")},
           {"float literal", debug(Literal::floating(1.0)),
            with_meta("Float { value: Located { inner: 1.0, src_span: NoSrcSpan }, ext: @M }")},
           {"big float literal", debug(Literal::floating(1e16)),
            with_meta("Float { value: Located { inner: 1e16, src_span: NoSrcSpan }, ext: @M }")},
           {"string literal", debug(Literal::string("a\nb")),
            with_meta(R"(String { value: Located { inner: "a\nb", src_span: NoSrcSpan }, ext: @M })")},
           {"bool literal", debug(Literal::boolean(true)),
            with_meta("Bool { value: Located { inner: true, src_span: NoSrcSpan }, ext: @M }")},
           {"metadata", debug(styled),
            "LaTeXMetadata { custom_latex: None, set_style: Some(SetStyle { element: None, kind: Natural }), "
            "subscript_styles: [Sub, Bracket] }"},
           {"shape", debug(ShapeOp::shape()), "Shape"},
           {"len_at", debug(ShapeOp::len_at({1})), "LenAt(Located { inner: 1, src_span: NoSrcSpan })"},
           {"twice located", debug(Located<LExpr>(L(int_(1)))),
            with_meta("Located { inner: Located { inner: Literal { literal: Located { inner: Integer { value: Located { "
                      "inner: 1, src_span: NoSrcSpan }, ext: @M }, src_span: NoSrcSpan }, ext: @M }, src_span: "
                      "NoSrcSpan }, src_span: NoSrcSpan }")},
       })
    EXPECT_EQ(c.text, c.expected) << c.what;
  // An absent span takes a single line even in the alternate layout, because it is a bare name
  // without fields.
  EXPECT_EQ(debug(Located<std::uint64_t>(3), true), "Located {\n    inner: 3,\n    src_span: NoSrcSpan,\n}");
}

TEST(DebugTree, LaTeXTrees) {
  // Children are held by shared pointer, and this one node serves as both the base and the
  // exponent below. It is printed in full at each place, with no trace of the pointer or of the
  // sharing.
  auto text = std::make_shared<const LaTeX>(latex::Text{"x"});
  LaTeX cmd = latex::Command{"frac", {LaTeXArg{LaTeXArg::Kind::FixArg, latex::Raw{"a"}},
                                      LaTeXArg{LaTeXArg::Kind::OptArg, latex::Concat{}}}};
  // An argument prints as its kind wrapped around its content, and an empty Concat still shows its
  // empty list.
  EXPECT_EQ(debug(cmd), R"(Command { name: "frac", args: [FixArg(Raw("a")), OptArg(Concat([]))] })");
  EXPECT_EQ(debug(LaTeX(latex::Superscript{text, text})), R"(Superscript(Text("x"), Text("x")))");
  EXPECT_EQ(debug(LaTeX(latex::Math{text})), R"(Math(Text("x")))");
  EXPECT_EQ(debug(LaTeX(latex::LineBreak{})), "LineBreak");
  // The C++ literal holds one backslash, and the debug form escapes it to two, as it does for any
  // quoted string.
  LaTeXMetadata custom = LaTeXMetadata().with_custom_latex(LaTeX(latex::Raw{"\\alpha"}));
  EXPECT_EQ(debug(custom),
            R"(LaTeXMetadata { custom_latex: Some(Raw("\\alpha")), set_style: None, subscript_styles: [] })");
}

TEST(DebugTree, ExpressionNodes) {
  struct Case {
    const char* what;
    Expr e;
    std::string expected;
  };
  // Only stop is set, so the slice row also shows how absent start and step print.
  SliceSpec spec;
  spec.stop = L(int_(3));
  // The rows fix where a Located wrapper appears. A range spec and a roll axis are printed
  // directly, as in Some(1), while a slice spec and each fold axis carry a Located record. For a
  // comparison the ext belongs to the inner Comparison record, and the OverloadedComparison around
  // it adds none.
  for (const Case& c : std::vector<Case>{
           {"free variable", var("x"), with_meta(R"(FVar { name: "x", ext: @M })")},
           {"lambda without hint", lam(pv(0), bvar(0, 0)),
            with_meta("Lam { pattern: Located { inner: BVar { var_offset: 0, name_hint: None, ext: @M }, src_span: "
                      "NoSrcSpan }, type_hint: None, body: Located { inner: BVar { index: BoundVar { binder_index: 0, "
                      "var_offset: 0 }, ext: @M }, src_span: NoSrcSpan }, ext: @M }")},
           {"lambda with hint", lam(ptuple({}), int_(1), make_bool()),
            with_meta("Lam { pattern: Located { inner: Tuple { patterns: [], ext: @M }, src_span: NoSrcSpan }, "
                      "type_hint: Some(Located { inner: Bool, src_span: NoSrcSpan }), body: Located { inner: Literal { "
                      "literal: Located { inner: Integer { value: Located { inner: 1, src_span: NoSrcSpan }, ext: @M }, "
                      "src_span: NoSrcSpan }, ext: @M }, src_span: NoSrcSpan }, ext: @M }")},
           {"comparison has no ext of its own", cmp(ComparisonOp::Leq, var("a"), var("b")),
            with_meta(R"(OverloadedComparison(Comparison { operator: Located { inner: Leq, src_span: NoSrcSpan }, lhs: Located { inner: FVar { name: "a", ext: @M }, src_span: NoSrcSpan }, rhs: Located { inner: FVar { name: "b", ext: @M }, src_span: NoSrcSpan }, ext: @M }))")},
           {"empty dict", Expr::make(node::Dict{{}, {}}), with_meta("Dict { entries: Dict({}), ext: @M }")},
           {"range prints its spec directly", Expr::make(node::Range{range::To{L(var("n"))}, {}}),
            with_meta(R"(Range { spec: To { stop: Located { inner: FVar { name: "n", ext: @M }, src_span: NoSrcSpan } }, ext: @M })")},
           {"slice spec is located", Expr::make(node::Slice{Located<SliceSpec>(spec), {}}),
            with_meta("Slice { spec: Located { inner: SliceSpec { start: None, stop: Some(Located { inner: Literal { "
                      "literal: Located { inner: Integer { value: Located { inner: 3, src_span: NoSrcSpan }, ext: @M }, "
                      "src_span: NoSrcSpan }, ext: @M }, src_span: NoSrcSpan }), step: None }, src_span: NoSrcSpan }, "
                      "ext: @M }")},
           {"subscripts in one located list", subscript(var("x"), {}),
            with_meta(R"(Subscript { body: Located { inner: FVar { name: "x", ext: @M }, src_span: NoSrcSpan }, subscripts: Located { inner: [], src_span: NoSrcSpan }, ext: @M })")},
           {"roll field order", Expr::make(node::Roll{L(var("a")), L(var("o")), 1, {}}),
            with_meta(R"(Roll { array: Located { inner: FVar { name: "a", ext: @M }, src_span: NoSrcSpan }, offset: Located { inner: FVar { name: "o", ext: @M }, src_span: NoSrcSpan }, axis: Some(1), ext: @M })")},
           {"fold axes are located", Expr::make(node::FoldTensorLike{{OverloadedFoldOp::Sum}, L(var("a")), std::vector<Located<std::uint64_t>>{{0}}, {}}),
            with_meta(R"(FoldTensorLike { operator: Located { inner: Sum, src_span: NoSrcSpan }, arg: Located { inner: FVar { name: "a", ext: @M }, src_span: NoSrcSpan }, axis: Some([Located { inner: 0, src_span: NoSrcSpan }]), ext: @M })")},
       })
    EXPECT_EQ(debug(c.e), c.expected) << c.what;
  // The table above prints bare expressions; an LExpr adds the Located record with its span around
  // the same text.
  EXPECT_EQ(debug(L(var("x"))), with_meta(R"(Located { inner: FVar { name: "x", ext: @M }, src_span: NoSrcSpan })"));
}

TEST(DebugTree, TypedPhaseAndEvidence) {
  // In the typed phase the metadata moves one level down: ext is now a WithType record, and the
  // metadata is its inner field.
  Expr typed = Expr::make(node::FVar{Symbol::intern("x"), WithType{flt_t(), {}}});
  EXPECT_EQ(debug(typed),
            with_meta(R"(FVar { name: "x", ext: WithType { type_: Scalar { mode: Static, kind: Float }, inner: @M } })"));
  // The reference-counted handle takes over the new node, and the same evidence is then used again
  // in the lambda below.
  Evidence ev(Rc<const EvidenceNode>(new PatternEvidence()));
  EXPECT_EQ(debug(ev), "Tuple([WriteTo(0, Scalar { mode: Static, kind: Float }), Discard])");
  // The two extensions differ on purpose: the pattern variable carries just its type, while the
  // lambda carries an arrow type together with the evidence.
  Expr lam_typed = Expr::make(node::Lam{LPattern(Pattern::bvar(0, std::nullopt, WithType{flt_t(), {}})), std::nullopt,
                                        L(int_(1)), WithTypeAndDictionary{arrow(flt_t(), int_t()), ev, {}}});
  std::string s = debug(lam_typed);
  // Searches for the lambda's ext instead of spelling out the whole node, since the pattern and
  // body forms are covered elsewhere. The two closing braces at the end belong to the extension
  // and to the Lam record, so the match also requires ext to be the last field. On failure the
  // full text is shown.
  EXPECT_NE(s.find("ext: WithTypeAndDictionary { type_: Arrow { domain: Located { inner: Scalar { mode: Static, kind: "
                   "Float }, src_span: NoSrcSpan }, codomain: Located { inner: Scalar { mode: Static, kind: Integer }, "
                   "src_span: NoSrcSpan } }, dictionary: Tuple([WriteTo(0, Scalar { mode: Static, kind: Float }), "
                   "Discard]), inner: " +
                   std::string(kMeta) + " } }"),
            std::string::npos)
      << s;
  // An Ext node prints no metadata: its form is the value's own text followed by the type that the
  // value reports.
  Expr ext = Expr::make(node::Ext{ExtValue(Rc<const ExtValueNode>(new NumberValue()))});
  EXPECT_EQ(debug(ext), "Ext(Value { value: Float(2.0), type_: Scalar { mode: Static, kind: Float } })");
}

TEST(DebugTree, Types) {
  Variants v{Symbol::intern("a"), Symbol::intern("b")};
  struct Case {
    const char* what;
    Type t;
    const char* expected;
  };
  // Kinds without parameters, such as Bottom and Slice, print as a bare name, while a tuple type
  // with no components keeps its braces and shows an empty list.
  for (const Case& c : std::vector<Case>{
           {"dynamic integer", scalar(ScalarKind::Integer, Stage::Dynamic), "Scalar { mode: Dynamic, kind: Integer }"},
           {"bottom", make_bottom(), "Bottom"},
           {"slice", make_slice(), "Slice"},
           {"empty tuple", Type::make(ty::Tuple{}), "Tuple { components: [] }"},
           {"literal string", Type::make(ty::LiteralString{Located<Variants>(v)}),
            R"(LiteralString { variants: Located { inner: Variants({"a", "b"}), src_span: NoSrcSpan } })"},
           {"category label", Type::make(ty::CategoryLabel{Located<Symbol>(Symbol::intern("I"))}),
            R"(CategoryLabel { name: Located { inner: "I", src_span: NoSrcSpan } })"},
           {"tensor", tensor({DimensionSpec::inferred()}, make_bool()),
            "Tensor { spec: TensorSpec { shape: [InferredFromData], element: Located { inner: Bool, src_span: "
            "NoSrcSpan } } }"},
       })
    EXPECT_EQ(debug(c.t), c.expected) << c.what;
  // A dimension given by a type prints as Specified around the located type, in contrast to the
  // bare InferredFromData in the tensor row above.
  EXPECT_EQ(debug(dim(make_string())), "Specified(Located { inner: String, src_span: NoSrcSpan })");
  EXPECT_EQ(debug(UnaryNumericOp::Log10), "Log10");
  EXPECT_EQ(debug(BinaryLogicalOp::Diff), "Diff");
  EXPECT_EQ(debug(DictOpKind::Items), "Items");
}

TEST(DebugTree, AlternateLayoutOfANode) {
  // Without type information the ext field holds the metadata record directly. Empty lists and
  // absent values stay on one line while the records around them open up.
  EXPECT_EQ(debug(L(var("x")), true),
            "Located {\n"
            "    inner: FVar {\n"
            "        name: \"x\",\n"
            "        ext: LaTeXMetadata {\n"
            "            custom_latex: None,\n"
            "            set_style: None,\n"
            "            subscript_styles: [],\n"
            "        },\n"
            "    },\n"
            "    src_span: NoSrcSpan,\n"
            "}");
}

// An Ext value that records where on the stack its debug form is written:
// at the bottom of a chain it shows how much stack the levels above took.
class StackProbe final : public ExtValueNode {
 public:
  // Keeps a reference to the caller's variable, which must therefore outlive any printing of this
  // node.
  explicit StackProbe(std::uintptr_t& at) : at_(at) {}
  const Type& type() const override { return type_; }
  bool equals(const ExtValueNode&) const override { return true; }
  void hash(Hasher&) const override {}
  void write_debug(DebugOut& o) const override {
    char here = 0;
    // The address of a local variable marks the current stack position. It is kept as an integer,
    // since the variable is gone once this function returns and just the number is needed later.
    at_ = reinterpret_cast<std::uintptr_t>(&here);
    o.unit("Probe");
  }

 private:
  // Being a reference, it can be written through from the const write_debug; a plain member could
  // not be.
  std::uintptr_t& at_;
  Type type_ = flt_t();
};

// ((leaf + y) + y) + ..., `depth` additions.
Expr left_chain(Expr leaf, std::size_t depth) {
  // Each pass puts the tree so far on the left of a new addition, so the first leaf ends up at the
  // bottom, under `depth` additions. The building itself is a loop and uses no stack per level.
  for (std::size_t i = 0; i < depth; ++i) leaf = add(leaf, var("y"));
  return leaf;
}

// The stack one level of a left chain takes in the debug writer, in this
// build: the probe's address at the bottom of two chains of different depth.
std::size_t debug_stack_per_level() {
  // Both chains are printed from this same frame, so the fixed cost of entering the writer, and
  // that of the first 10 levels, cancels in the subtraction. If the two probes lie 500,000 bytes
  // apart, dividing by the 1000 extra levels gives 500 bytes per level.
  constexpr std::size_t kLevels = 1000;
  // A probe that is never reached leaves its zero behind.
  std::uintptr_t shallow = 0, deep = 0;
  auto probe = [](std::uintptr_t& at) { return Expr::make(node::Ext{ExtValue(Rc<const ExtValueNode>(new StackProbe(at)))}); };
  (void)debug(left_chain(probe(shallow), 10));
  (void)debug(left_chain(probe(deep), 10 + kLevels));
  // Assumes a stack that grows towards lower addresses, where the deeper probe has the smaller
  // one. Otherwise the result is 0 instead of a wrapped unsigned difference, and the caller's
  // assertion stops the test.
  return shallow > deep ? (shallow - deep) / kLevels : 0;
}

// Returns the error text, or a marker when printing succeeds, so that a missing error shows up as
// a readable mismatch in the caller. Exceptions of other types pass through.
std::string too_deep_message(const Expr& e) {
  try {
    (void)debug(e);
  } catch (const InternalError& error) {
    return error.what();
  }
  return "(printed)";
}

TEST(DebugTree, TooDeepIsAnInternalErrorNotACrash) {
  // The writer recurses once per level and stops with an internal error
  // when less than kStackReserve of the thread's stack is left. How many
  // levels fit depends on the build (sanitizer frames are several times
  // larger), so the depths here come from the stack one level takes.
  const std::size_t per_level = debug_stack_per_level();
  // Must come before the division below, which would otherwise divide by zero.
  ASSERT_GT(per_level, 0u);
  bool known = false;
  // Measured in the test's own frame, from which the chains below are printed too, so it matches
  // the stack they will have.
  const std::size_t left = stack_bytes_remaining(&known);
  std::size_t fits = DebugOut::kMaxDepth - 10;  // where the stack's extent is unknown
  std::size_t too_deep = DebugOut::kMaxDepth + 1;
  if (known) {
    // Keeps the unsigned subtraction on the next line from wrapping round to a huge capacity.
    ASSERT_GT(left, DebugOut::kStackReserve);
    // The number of levels expected to fit before the writer reaches its reserve. With 8,000,000
    // usable bytes and 1000 bytes per level it is 8000, which makes the depths below 6000 and
    // 16,000.
    const std::size_t capacity = (left - DebugOut::kStackReserve) / per_level;
    // Even a sanitizer build prints a few thousand levels on an 8 MB stack;
    // fewer means the writer's frames have grown out of proportion.
    EXPECT_GE(capacity, 2000u) << per_level << " bytes per level";
    // Both depths keep well away from the estimated limit, since the cost per level is an average
    // and the leaf here is a variable, not the probe. A depth close to the capacity could fall on
    // either side.
    fits = capacity * 3 / 4;
    too_deep = capacity * 2;
  }
  EXPECT_NO_THROW((void)debug(left_chain(var("x"), fits))) << fits << " levels";
  std::string message = too_deep_message(left_chain(var("x"), too_deep));
  // Checks the fixed beginning and end of the message. The level count between them depends on the
  // build and the stack, so it is left open.
  EXPECT_TRUE(message.starts_with("debug form: value nested too deeply to print ("))
      << too_deep << " levels: " << message;
  EXPECT_TRUE(message.ends_with(" levels; the stack is nearly exhausted)")) << message;
}

}  // namespace debug_tree_test
}  // namespace corvane::ast
