// Iteration of a type as a set: the set type, the evidence, and the
// InstanceNotFound with one CheckFoldable frame per level on refusal.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/set_iteration.h"
#include "fixtures.h"

namespace corvane::typing {
namespace set_iteration_test {

using namespace testing;
namespace sd = set_dict;

// Runs hand-built types through typing_check_set_iteration and reads back either a pair of set
// type and evidence or a typing error. The two shape helpers build array types that the fixtures
// are not used for here, so a row can choose its axes, its element and the element's span.
// Accepted and refused inputs sit in separate tables, each walked by one loop; further tests cover
// spans, the component-wise check_product_domains and the nesting limit. The call's span differs
// from the spans inside the types, so a location taken from the wrong place shows up.
Type tensor(std::vector<DimensionSpec> shape, LType element) {
  return Type::make(ty::Tensor{TensorSpec{std::move(shape), std::move(element)}});
}
Type jagged(std::vector<DimensionSpec> shape, LType element) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), std::move(element)}});
}
DimensionSpec inferred() { return DimensionSpec::inferred(); }

TEST(SetIteration, Accepted) {
  const LExpr N = var("N", nat());
  // set_var takes the element type, not the whole type, so passing set(nat()) adds one more Set
  // level. That is why elem(S) below stands for a value of type Set[natural] and can be iterated
  // in turn.
  const LExpr S = set_var("S", set(nat()));  // S: Set[Set[natural]]
  const Type vec = tensor({inferred()}, L(flt(), span(3)));
  const Type mat = tensor({inferred(), inferred()}, L(flt()));
  const Type jag = jagged({inferred(), inferred()}, L(flt()));
  struct Case {
    const char* name;
    Type input;
    const char* set_type;
    // The evidence tells apart what the printed set type merges. Set[float] is the result for
    // arrays and for dicts, but the array evidence holds the array spec and the dict evidence
    // holds the key type. In the other direction, static, binary and dynamic naturals all share
    // FromNatural.
    SetDict evidence;
  } cases[] = {
      {"static natural", nat(), "Set[natural]", SetDict(sd::FromNatural{})},
      {"binary gives naturals", bin(), "Set[natural]", SetDict(sd::FromNatural{})},
      {"dynamic natural keeps its stage", dyn(ScalarKind::Natural), "Set[natural!]", SetDict(sd::FromNatural{})},
      {"one-axis array", vec, "Set[float]", SetDict(sd::TensorLike{*TensorLikeSpec::of(vec), flt()})},
      {"two-axis array", mat, "Set[float]", SetDict(sd::TensorLike{*TensorLikeSpec::of(mat), flt()})},
      {"jagged array", jag, "Set[float]", SetDict(sd::TensorLike{*TensorLikeSpec::of(jag), flt()})},
      {"tuple of a natural and a set of strings", tup({nat(), set(str())}), "Set[Tuple[natural, str]]",
       SetDict(sd::Product{{SetDict(sd::FromNatural{}), SetDict(sd::Set{str()})}})},
      {"tuple of a dynamic natural holds the static one", tup({dyn(ScalarKind::Natural)}), "Set[Tuple[natural]]",
       SetDict(sd::Product{{SetDict(sd::FromNatural{})}})},
      {"empty tuple", tup({}), "Set[Tuple[]]", SetDict(sd::Product{{}})},
      {"set", set(str()), "Set[str]", SetDict(sd::Set{str()})},
      {"range", rng(N), "Set[N]", SetDict(sd::RangeNat{N})},
      {"total dict gives its values", tdict(str(), flt()), "Set[float]", SetDict(sd::Dict{str(), flt()})},
      {"partial dict gives its values", pdict(str(), flt()), "Set[float]", SetDict(sd::Dict{str(), flt()})},
      {"element of a set of sets", elem(S), "Set[natural]", SetDict(sd::Set{nat()})},
  };
  // Set types are compared by their printed form and evidence by equality. For the tuple of a
  // natural and a set of strings, component one gives natural with FromNatural and component two
  // gives str with Set, so the result is Set[Tuple[natural, str]] with both pieces of evidence in
  // component order.
  for (const auto& c : cases) {
    auto r = typing_check_set_iteration(c.input, span(1));
    ASSERT_TRUE(r.ok()) << c.name << ": " << ast::debug(r.error());
    EXPECT_EQ(ast::display(r.value().first), c.set_type) << c.name;
    EXPECT_TRUE(r.value().second == c.evidence)
        << c.name << ": " << ast::debug(r.value().second) << " vs " << ast::debug(c.evidence);
  }
}

// The call always passes span 1, and none of the results may carry it: the location of the
// iteration belongs to errors, not to the resulting set type.
TEST(SetIteration, SpansOfTheSetType) {
  const Type vec = tensor({inferred()}, L(flt(), span(3)));
  const Type s = set_of(L(str(), span(4)));
  const Type d = tdict(str(), flt());
  auto element_span = [](const Type& t) { return t.as<ty::Set>().element.src_span; };
  // The element of the array keeps the place where it was written, span 3.
  EXPECT_EQ(element_span(typing_check_set_iteration(vec, span(1)).value().first), span(3));
  // A set is already its own set type, so the same node comes back and its element span 4 stays
  // untouched.
  EXPECT_TRUE(typing_check_set_iteration(s, span(1)).value().first.same_node(s));
  // Naturals, tuples and dicts give a set type whose element has the empty span.
  EXPECT_EQ(element_span(typing_check_set_iteration(nat(), span(1)).value().first), SrcSpan());
  EXPECT_EQ(element_span(typing_check_set_iteration(tup({nat()}), span(1)).value().first), SrcSpan());
  EXPECT_EQ(element_span(typing_check_set_iteration(d, span(1)).value().first), SrcSpan());
}

TEST(SetIteration, Refused) {
  // A is a variable of array type, so ElementOf[A] has no set to take an element from. The refusal
  // names ElementOf[A] itself and there is a single frame.
  const LExpr A = var("A", tensor({inferred()}, L(nat())));
  // SS is a proper set, so the check goes through ElementOf[SS] to its element and fails there.
  // This gives the two frames float, then ElementOf[SS].
  const LExpr SS = set_var("SS", flt());
  const Type fn = arr(nat(), flt());
  struct Case {
    const char* name;
    Type input;
    const char* refused;  // the printed type_ of the InstanceNotFound
    // The first entry equals `refused` in each row, because the innermost frame is the one for the
    // type that has no instance. Tuple[Tuple[float]] gives three entries: float, Tuple[float],
    // Tuple[Tuple[float]].
    std::vector<std::string> frame_types;  // printed type_ of each CheckFoldable, innermost first
  } cases[] = {
      {"integer", int_(), "int", {"int"}},
      {"float", flt(), "float", {"float"}},
      {"array without axes", tensor({}, L(flt())), "Array[; float]", {"Array[; float]"}},
      {"jagged without axes", jagged({}, L(flt())), "JaggedArray[; float]", {"JaggedArray[; float]"}},
      {"tuple with a float", tup({nat(), flt()}), "float", {"float", "Tuple[natural, float]"}},
      {"nested tuple", tup({tup({flt()})}), "float", {"float", "Tuple[float]", "Tuple[Tuple[float]]"}},
      {"element of a non-set", elem(A), "ElementOf[A]", {"ElementOf[A]"}},
      {"element of a set of floats", elem(SS), "float", {"float", "ElementOf[SS]"}},
      {"bool", bool_(), "bool", {"bool"}},
      {"str", str(), "str", {"str"}},
      {"literal string", lit({"a"}), "Literal[\"a\"]", {"Literal[\"a\"]"}},
      {"category label", label("K"), "CategoryLabel(\"K\")", {"CategoryLabel(\"K\")"}},
      {"arrow", fn, "natural -> float", {"natural -> float"}},
      {"comparison", cmp(nat(), nat()), "Comparison[natural, natural]", {"Comparison[natural, natural]"}},
      {"slice", slice(), "Slice", {"Slice"}},
      {"bottom", bottom(), "Never", {"Never"}},
  };
  for (const auto& c : cases) {
    auto r = typing_check_set_iteration(c.input, span(9));
    ASSERT_FALSE(r.ok()) << c.name;
    const TypingError& e = r.error();
    const auto* nf = std::get_if<te::InstanceNotFound>(&e.error.v);
    ASSERT_NE(nf, nullptr) << c.name << ": " << ast::debug(e);
    EXPECT_EQ(nf->kind, "iteration as a set") << c.name;
    EXPECT_EQ(ast::display(nf->type_), c.refused) << c.name;
    // Nested components have no location of their own in the report: the error and all its frames
    // point at the span given to the outermost call.
    EXPECT_EQ(nf->loc, span(9)) << c.name;
    std::vector<std::string> got;
    for (const auto& f : e.call_stack.frames) {
      const auto* cf = std::get_if<frame::CheckFoldable>(&f);
      ASSERT_NE(cf, nullptr) << c.name << ": " << frame_name(f);
      EXPECT_EQ(cf->loc, span(9)) << c.name;
      got.push_back(ast::display(cf->type_));
    }
    // Comparing the whole list checks the number of frames and their order together.
    EXPECT_EQ(got, c.frame_types) << c.name;
  }
}

// One pair of set type and evidence is returned per component, in order, so index 1 below is the
// set of strings.
TEST(SetIteration, ProductDomainsStopAtTheFirstFailure) {
  auto ok = check_product_domains({L(nat()), L(set(str()))}, SrcSpan());
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok.value().size(), 2u);
  EXPECT_EQ(ast::display(ok.value()[1].first), "Set[str]");
  // The failure of the float component comes back as it is: one frame.
  auto bad = check_product_domains({L(nat()), L(flt()), L(int_())}, span(2));
  // The integer in third place would be refused too; the reported type float shows that the check
  // ended at the second component. No tuple frame is added at this level, unlike for a float
  // inside tup, which yields two frames.
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(frame_names(bad.error()), std::vector<std::string>{"CheckFoldable"});
  EXPECT_EQ(ast::display(std::get<te::InstanceNotFound>(bad.error().error.v).type_), "float");
}

// A tuple nested beyond the lattice's nesting limit stops with an internal
// error; one just below it iterates.
TEST(SetIteration, DeepNestingStopsCleanly) {
  // Wraps a natural in one-element tuples from the inside out: nested(2) is Tuple[Tuple[natural]],
  // and nested(0) would be the bare natural.
  auto nested = [](std::size_t levels) {
    Type t = nat();
    for (std::size_t i = 0; i < levels; ++i) t = tup({t});
    return t;
  };
  EXPECT_TRUE(typing_check_set_iteration(nested(1000), SrcSpan()).ok());
  // Exceeding the limit is an exception, not a failed result, so callers cannot handle it through
  // ok().
  EXPECT_THROW((void)typing_check_set_iteration(nested(100000), SrcSpan()), InternalError);
  // The guard is released after the throw.
  EXPECT_TRUE(typing_check_set_iteration(nested(10), SrcSpan()).ok());
}

}  // namespace set_iteration_test
}  // namespace corvane::typing
