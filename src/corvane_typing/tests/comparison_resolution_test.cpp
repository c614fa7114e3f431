// Comparison resolution: scalars in both stages, category labels, sets,
// arrays and dictionaries against scalars, two arrays, two dictionaries,
// the ElementOf retry, the failures with their frames, lowering and
// raising of the evidence.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/overload_comparison.h"
#include "overload_fixtures.h"
#include "support/internal_error.h"

namespace corvane::typing {
namespace comparison_resolution_test {

using namespace testing;
using Op = ComparisonOp;
namespace cd = comparison_dict;

struct StagedCase {
  const char* name;
  Type lhs;
  Type rhs;
  Op op;
  const char* type;      // print_type of the node type
  const char* evidence;  // debug form of the ComparisonStageDict, when short
};

// The staged entry: static operands give bool with lowered evidence,
// a dynamic operand keeps the resolver's Comparison type.
TEST(ResolveComparison, StagedScalarsAndContainers) {
  const StagedCase cases[] = {
      {"natural <= float", nat(), flt(), Op::Leq, "bool", "Static(Scalar(Float))"},
      {"int == int", int_(), int_(), Op::Eql, "bool", "Static(Scalar(Integer))"},
      {"range <= natural lowers to Natural", rng(var("n", nat())), rng(var("n", nat())), Op::Leq, "bool",
       "Static(Scalar(Natural))"},
      {"float! <= binary", dyn(ScalarKind::Float), bin(), Op::Leq, "Comparison[float!, float!]",
       "Dynamic(Scalar(Scalar { mode: Dynamic, kind: Float }))"},
      {"natural == int!", nat(), dyn(ScalarKind::Integer), Op::Eql, "Comparison[int!, int!]",
       "Dynamic(Scalar(Scalar { mode: Dynamic, kind: Integer }))"},
      {"Set[natural] <= natural", set(nat()), nat(), Op::Leq, "bool", "Static(SetVsScalar(Scalar(Natural)))"},
      {"natural >= Set[int]", nat(), set(int_()), Op::Geq, "bool", "Static(ScalarVsSet(Scalar(Integer)))"},
      {"Set[float!] <= natural keeps both sides", set(dyn(ScalarKind::Float)), nat(), Op::Leq,
       "Comparison[Set[float!], natural]",
       "Dynamic(SetVsScalar(Scalar(Scalar { mode: Dynamic, kind: Float })))"},
      {"labels of one set ==", label("Color"), label("Color"), Op::Eql, "bool",
       "Static(CategoryLabel { operator: Eql, name: \"Color\" })"},
      {"labels of one set !=", label("Color"), label("Color"), Op::Neq, "bool",
       "Static(CategoryLabel { operator: Neq, name: \"Color\" })"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_comparison_staged(c.lhs, c.rhs, c.op, span(3));
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
    EXPECT_EQ(debug(r.value().second), c.evidence);
  }
}

// Containers against scalars: the container level keeps both operand
// types in the result and holds the container's spec or key and value.
TEST(ResolveComparison, ContainersAgainstScalars) {
  const Type t = tensor({dim("N"), dim("M")}, flt());
  const Type j = jagged({any_dim()}, nat());
  const Type d = tdict(nat(), flt());
  const Type p = pdict(str(), dyn(ScalarKind::Float));
  struct Case {
    const char* name;
    Type lhs;
    Type rhs;
    const char* type;
    const char* variant;
    const char* inner;  // the element level's variant
  };
  const Case cases[] = {
      {"tensor <= natural", t, nat(), "Comparison[Array[N, M; float], natural]", "TensorLikeVsScalar", "Scalar"},
      {"natural <= tensor", nat(), t, "Comparison[natural, Array[N, M; float]]", "ScalarVsTensorLike", "Scalar"},
      {"jagged <= natural", j, nat(), "Comparison[JaggedArray[:; natural], natural]", "TensorLikeVsScalar",
       "Scalar"},
      {"total dict <= natural", d, nat(), "Comparison[TotalDict[natural; float], natural]", "TotalDictVsScalar",
       "Scalar"},
      {"natural <= total dict", nat(), d, "Comparison[natural, TotalDict[natural; float]]", "ScalarVsTotalDict",
       "Scalar"},
      {"partial dict <= natural", p, nat(), "Comparison[PartialDict[str; float!], natural]", "PartialDictVsScalar",
       "Scalar"},
      {"natural <= partial dict", nat(), p, "Comparison[natural, PartialDict[str; float!]]", "ScalarVsPartialDict",
       "Scalar"},
      {"set of sets <= natural", set(set(nat())), nat(), "Comparison[Set[Set[natural]], natural]", "SetVsScalar",
       "SetVsScalar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_comparison(c.lhs, c.rhs, Op::Leq, span(3));
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
    const ComparisonDict& dict = r.value().second;
    EXPECT_EQ(dict.variant_name(), c.variant);
    std::visit(
        [&](const auto& x) {
          if constexpr (requires { x.inner; }) {
            EXPECT_EQ(x.inner->variant_name(), c.inner);
          }
        },
        dict.v);
  }
  // The array level holds the operand's spec unchanged; dictionaries their
  // key and value.
  auto r = resolve_comparison(nat(), t, Op::Leq, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(std::get<cd::ScalarVsTensorLike>(r.value().second.v).spec, *TensorLikeSpec::of(t));
  auto rd = resolve_comparison(d, nat(), Op::Leq, {});
  ASSERT_TRUE(rd.ok());
  const auto& td = std::get<cd::TotalDictVsScalar>(rd.value().second.v);
  EXPECT_EQ(display(td.key), "natural");
  EXPECT_EQ(display(td.value), "float");
}

// Two tensors: both sides rebuilt around the joined element type, each
// keeping its own shape; the evidence holds the joined spec.
TEST(ResolveComparison, TensorsOfDifferentElementKinds) {
  const Type a = tensor({dim("N")}, nat());
  const Type b = tensor({any_dim()}, dyn(ScalarKind::Float));
  auto r = resolve_comparison(a, b, Op::Leq, span(3));
  ASSERT_TRUE(r.ok()) << r.error().error.message();
  EXPECT_EQ(display(r.value().first), "Comparison[Array[N; float!], Array[:; float!]]");
  const auto& both = std::get<cd::TensorLikeVsTensorLike>(r.value().second.v);
  EXPECT_EQ(display(both.spec.array_type()), "Array[N; float!]");
  EXPECT_EQ(debug(*both.inner), "Scalar(Scalar { mode: Dynamic, kind: Float })");

  // Labels of one set compared element by element.
  const Type la = tensor({dim("N")}, label("Color"));
  auto rl = resolve_comparison(la, la, Op::Neq, {});
  ASSERT_TRUE(rl.ok());
  EXPECT_EQ(debug(*std::get<cd::TensorLikeVsTensorLike>(rl.value().second.v).inner),
            "CategoryLabel { operator: Neq, name: \"Color\" }");

  // Two jagged arrays work the same way.
  const Type j = jagged({any_dim(), any_dim()}, nat());
  auto rj = resolve_comparison(j, j, Op::Eql, {});
  ASSERT_TRUE(rj.ok());
  EXPECT_FALSE(std::get<cd::TensorLikeVsTensorLike>(rj.value().second.v).spec.is_tensor());
}

struct FailCase {
  const char* name;
  Type lhs;
  Type rhs;
  Op op;
  const char* message;
  Names frames;  // innermost first, as resolve_comparison_staged leaves them
};

TEST(ResolveComparison, Failures) {
  const Type t1 = tensor({dim("N")}, flt());
  const Type t2 = tensor({dim("N"), dim("M")}, flt());
  const Type tn = tensor({dim("N")}, nat());
  const Type tm = tensor({dim("M")}, nat());
  const Names two = {"CheckComparison", "CheckComparison"};
  const FailCase cases[] = {
      {"bool == bool", bool_(), bool_(), Op::Eql,
       "`comparison operator ==` is not supported between types `bool` and `bool`", two},
      {"str == str", str(), str(), Op::Eql, "`comparison operator ==` is not supported between types `str` and `str`",
       two},
      {"labels of one set with <", label("Color"), label("Color"), Op::Lt,
       "The comparison operator `<` is not supported for category-label values.\n\nOnly `==` and `!=` are allowed.",
       two},
      {"labels of two sets with <", label("Color"), label("Size"), Op::Lt,
       "`comparison operator <` is not supported between types `CategoryLabel(\"Color\")` and "
       "`CategoryLabel(\"Size\")`", two},
      {"labels of two sets with ==", label("Color"), label("Size"), Op::Eql,
       "`comparison operator ==` is not supported between types `CategoryLabel(\"Color\")` and "
       "`CategoryLabel(\"Size\")`", two},
      {"label against a number", label("Color"), nat(), Op::Eql,
       "`comparison operator ==` is not supported between types `CategoryLabel(\"Color\")` and `natural`", two},
      {"set against set", set(nat()), set(nat()), Op::Leq,
       "`comparison operator <=` is not supported between types `Set[natural]` and `Set[natural]`", two},
      {"tensor against jagged", t1, jagged({any_dim()}, flt()), Op::Leq,
       "`comparison operator <=` is not supported between types `Array[N; float]` and `JaggedArray[:; float]`", two},
      {"tensors whose shapes do not unify", t1, t2, Op::Leq,
       "`comparison operator <=` is not supported between types `Array[N; float]` and `Array[N, M; float]`", two},
      {"tensors of declared lengths N and M", tn, tm, Op::Eql,
       "`comparison operator ==` is not supported between types `Array[N; natural]` and `Array[M; natural]`", two},
      {"two partial dictionaries", pdict(nat(), flt()), pdict(nat(), flt()), Op::Leq,
       "`comparison operator <=` is not supported between types `PartialDict[natural; float]` and "
       "`PartialDict[natural; float]`",
       two},
      {"total dictionaries with different keys (values would compare)", tdict(nat(), flt()), tdict(str(), flt()),
       Op::Leq,
       "`comparison operator <= (incompatible key types)` is not supported between types `TotalDict[natural; float]` "
       "and `TotalDict[str; float]`",
       two},
      {"total dictionaries whose values do not compare", tdict(nat(), flt()), tdict(nat(), str()), Op::Leq,
       "`comparison operator <=` is not supported between types `float` and `str`",
       {"CheckComparison", "CheckComparison", "CheckComparison"}},
      {"set element against a string", set(nat()), str(), Op::Eql,
       "`comparison operator ==` is not supported between types `Set[natural]` and `str`", two},
      {"tuple against tuple", tup({nat()}), tup({nat()}), Op::Eql,
       "`comparison operator ==` is not supported between types `Tuple[natural]` and `Tuple[natural]`", two},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_comparison_staged(c.lhs, c.rhs, c.op, span(3));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), c.message);
    EXPECT_EQ(frame_names(r.error()), c.frames);
  }
}

// The ordering of two labels of one set is a conversion error with its
// operator as a field, coded after the conversion error's number.
TEST(ResolveComparison, LabelOrderingIsAConversionError) {
  auto r = resolve_comparison(label("Color"), label("Color"), Op::Geq, span(3));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.code().text(), "E-TE0505");
  EXPECT_EQ(debug(r.error().error),
            "ConversionError(UnsupportedComparisonOperatorOnCategoryLabel { operator: Geq })");
  EXPECT_TRUE(r.error().call_stack.frames.empty());
}

// The outermost two frames of a failed resolution are identical: the
// operand types as received, the operator and its span.
TEST(ResolveComparison, FailedResolutionEndsWithTwoIdenticalFrames) {
  auto r = resolve_comparison_staged(bool_(), bool_(), Op::Eql, span(3));
  ASSERT_FALSE(r.ok());
  const auto& frames = r.error().call_stack.frames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(debug(frames[0]), debug(frames[1]));
  EXPECT_EQ(frame_text(frames[0]), "checking if types `bool` and `bool` can be compared with `==`");
  EXPECT_EQ(frame_span(frames[1]), span(3));
}

// An ElementOf operand is resolved and retried; the result shows the
// resolved types. A failing retry carries the retry's frame, then the
// caller's.
TEST(ResolveComparison, ElementOfRetry) {
  const LExpr s = set_var("S", flt());
  auto r = resolve_comparison(elem(s), nat(), Op::Leq, {});
  ASSERT_TRUE(r.ok()) << r.error().error.message();
  EXPECT_EQ(display(r.value().first), "Comparison[float, float]");

  const LExpr words = set_var("W", str());
  auto f = resolve_comparison_framed(elem(words), nat(), Op::Leq, span(3));
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().error.message(), "`comparison operator <=` is not supported between types `str` and `natural`");
  ASSERT_EQ(frame_names(f.error()), (Names{"CheckComparison", "CheckComparison"}));
  const auto& inner = std::get<frame::CheckComparison>(f.error().call_stack.frames[0]);
  const auto& outer = std::get<frame::CheckComparison>(f.error().call_stack.frames[1]);
  EXPECT_EQ(display(inner.lhs_type), "str");
  EXPECT_EQ(display(outer.lhs_type), display(elem(words)));

  // An element of a range bounded by 2 compares as a static binary.
  auto b = resolve_comparison(rng(int_lit(2)), bin(), Op::Eql, {});
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(display(b.value().first), "Comparison[binary, binary]");
}

// Lowering refuses a leaf that is not a static scalar or a range. Static
// operands always join to such a leaf (an element of a set of dynamic
// values counts as dynamic), so the refusal is shown on evidence built by
// hand: it has an empty call stack, to which the staged entry adds one
// frame.
TEST(ResolveComparison, LoweringFailure) {
  const LExpr s = set_var("X", dyn(ScalarKind::Float));
  auto r = resolve_comparison_staged(elem(s), nat(), Op::Leq, span(3));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(display(r.value().first), "Comparison[float!, float!]");

  auto l = lower_comparison_dict(ComparisonDict(cd::SetVsScalar{EvidenceBox(ComparisonDict(cd::Scalar{bool_()}))}));
  ASSERT_FALSE(l.ok());
  EXPECT_EQ(l.error().error.message(),
            "Invalid comparison involving an operand of type `bool`.\n\nComparison operands in this position must be "
            "scalar values.");
  EXPECT_TRUE(l.error().call_stack.frames.empty());
  EXPECT_EQ(debug(l.error().error),
            "ConversionError(InvalidLogicalOperationInvolvingDecisionVariable { operator: \"comparison\", lhs: "
            "\"bool\", rhs: \"bool\" })");
}

// Lowering then raising gives back the evidence with Dynamic leaves.
TEST(ComparisonDicts, RaiseAfterLowerGivesDynamicLeaves) {
  const Type t = tensor({dim("N")}, nat());
  auto r = resolve_comparison(t, t, Op::Leq, {});
  ASSERT_TRUE(r.ok());
  auto lowered = lower_comparison_dict(r.value().second);
  ASSERT_TRUE(lowered.ok());
  EXPECT_EQ(lowered.value().variant_name(), "SameShapeTensorLike");
  const ComparisonDict raised = raise_comparison_dict(lowered.value());
  const auto& both = std::get<cd::TensorLikeVsTensorLike>(raised.v);
  EXPECT_EQ(both.spec, std::get<cd::TensorLikeVsTensorLike>(r.value().second.v).spec);
  EXPECT_EQ(debug(*both.inner), "Scalar(Scalar { mode: Dynamic, kind: Natural })");
  EXPECT_NE(raised, r.value().second);  // the static leaf came back Dynamic

  // Every variant survives the round trip by name; the dictionary cases
  // keep their key and value types.
  auto rd = resolve_comparison(nat(), tdict(str(), flt()), Op::Eql, {});
  ASSERT_TRUE(rd.ok());
  auto ld = lower_comparison_dict(rd.value().second);
  ASSERT_TRUE(ld.ok());
  EXPECT_EQ(ld.value().variant_name(), "ScalarVsTotalDict");
  EXPECT_EQ(raise_comparison_dict(ld.value()).variant_name(), "ScalarVsTotalDict");
  auto rs = resolve_comparison(nat(), tensor({dim("N")}, flt()), Op::Eql, {});
  auto ls = lower_comparison_dict(rs.value().second);
  ASSERT_TRUE(ls.ok());
  EXPECT_EQ(ls.value().variant_name(), "ScalarTensorLike");
  EXPECT_EQ(raise_comparison_dict(ls.value()).variant_name(), "ScalarVsTensorLike");
}

// The evidence node: equality and hashing follow the record.
TEST(ComparisonDicts, EvidenceNode) {
  auto a = resolve_comparison_staged(nat(), flt(), Op::Leq, {});
  auto b = resolve_comparison_staged(nat(), flt(), Op::Leq, span(9));
  auto c = resolve_comparison_staged(nat(), nat(), Op::Leq, {});
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  ast::Evidence ea = make_evidence(a.value().second);
  ast::Evidence eb = make_evidence(b.value().second);
  ast::Evidence ec = make_evidence(c.value().second);
  EXPECT_EQ(ea, eb);
  EXPECT_FALSE(ea == ec);
  Hasher ha, hb;
  ea->hash(ha);
  eb->hash(hb);
  EXPECT_EQ(ha.finish(), hb.finish());
  EXPECT_EQ(ea->record_name(), "ComparisonStageDict");
  EXPECT_EQ(debug(ea), "Static(Scalar(Float))");
}

// The retry of an ElementOf whose set expression is not of a Set type (a
// broken invariant of inference) is an internal error, never a crash.
TEST(ResolveComparison, ElementOfOverNonSetIsAnInternalError) {
  try {
    (void)resolve_comparison_staged(elem(var("K", nat())), nat(), Op::Eql, span(3));
    FAIL() << "expected an internal error";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "internal error: entered unreachable code: ElementOf[K] must wrap a set type, but got: natural");
  }
}

// A pathologically nested operand type ends in the internal error of the
// nesting guard, not a stack overflow.
TEST(ResolveComparison, DeeplyNestedOperandIsAnInternalError) {
  Type t = nat();
  for (int i = 0; i < 5000; ++i) t = set(t);
  EXPECT_THROW((void)resolve_comparison(t, nat(), Op::Leq, {}), InternalError);
}

}  // namespace comparison_resolution_test
}  // namespace corvane::typing
