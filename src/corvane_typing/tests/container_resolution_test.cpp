// The container resolutions seen from overload resolution: map, indices and
// ndenumerate over arrays, sets and refusals, with their frames.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/array_checks.h"
#include "corvane_typing/axis_index_types.h"
#include "corvane_typing/debug_forms.h"
#include "overload_fixtures.h"

namespace corvane::typing {
namespace container_resolution_test {

using namespace testing;

// The check takes the container type with the function's domain and codomain, keeps the
// container's shape and puts the codomain in place of the element: Array[N, M; natural] under a
// function from float to str becomes Array[N, M; str]. One table holds both outcomes, and an empty
// `type` marks a row that must fail.
TEST(ResolveFunctor, Cases) {
  struct Case {
    const char* name;
    Type operand;
    Type domain;
    Type codomain;
    const char* type;      // empty on failure
    const char* message;   // empty on success
  };
  const Type naturals = tensor({dim("N"), dim("M")}, nat());
  const Type floats = tensor({dim("N")}, flt());
  // For arrays the element must fit the function's argument: naturals pass where a float is
  // expected, floats do not pass where a natural is. The set rows show no such check, since a set
  // of strings under a function on naturals still gives Set[float].
  const Case cases[] = {
      {"tensor of naturals, float argument", naturals, flt(), str(), "Array[N, M; str]", ""},
      {"jagged array", jagged({any_dim()}, bin()), nat(), flt(), "JaggedArray[:; float]", ""},
      {"set, whatever the argument", set(str()), nat(), flt(), "Set[float]", ""},
      {"a natural n read as a set", nat(), str(), bool_(), "Set[bool]", ""},
      {"tensor of floats, natural argument", floats, nat(), flt(), "",
       "Could not match actual type `float` with expected `natural`"},
      {"string", str(), nat(), flt(), "", "`Tensor or set-like type` is not supported for type `str`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = typing_check_functor({c.operand, c.domain, c.codomain}, span(4));
    // Tests the first character, so an empty expected type sends the row to the failure checks
    // below.
    if (*c.type) {
      ASSERT_TRUE(r.ok()) << r.error().error.message();
      EXPECT_EQ(display(r.value().first), c.type);
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), c.message);
    // One CheckFunctor; the set iteration's own failure never shows.
    EXPECT_EQ(frame_names(r.error()), (Names{"CheckFunctor"}));
  }
  // The new element has no span.
  auto r = typing_check_functor({naturals, flt(), str()}, span(4));
  ASSERT_TRUE(r.ok());
  // The call's own location, span(4), must not leak into the element type that the check creates.
  EXPECT_EQ(r.value().first.as<ty::Tensor>().spec.element.src_span, SrcSpan());
}

// The result depends on the number of axes. Exactly one axis gives a set of that axis's type, not
// of a 1-tuple; zero or several give a set of tuples, so [N] becomes Set[N], [N, M] becomes
// Set[Tuple[N, M]] and [] becomes Set[Tuple[]]. The float element type plays no part.
TEST(ResolveIndices, Cases) {
  struct Case {
    const char* name;
    Type operand;
    const char* type;
  };
  const Case cases[] = {
      {"one specified axis", tensor({dim("N")}, flt()), "Set[N]"},
      {"two axes", tensor({dim("N"), dim("M")}, flt()), "Set[Tuple[N, M]]"},
      {"no axis", tensor({}, flt()), "Set[Tuple[]]"},
      {"jagged, one inferred axis", jagged({any_dim()}, flt()), "Set[natural]"},
      {"jagged, two inferred axes", jagged({any_dim(), any_dim()}, flt()), "Set[Tuple[natural, natural]]"},
  };
  // The array expression is passed apart from its type, so one variable serves all rows even
  // though its own type is natural.
  const LExpr x = var("x", nat());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = typing_check_indices(c.operand, x, span(4));
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
  }
  const LExpr s = set_var("S", nat());
  auto bad = typing_check_indices(set(nat()), s, span(4));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().error.message(), "`indices` is not supported for type `Set[natural]`");
  // Asserted rather than expected because the next line indexes frame 0.
  ASSERT_EQ(frame_names(bad.error()), (Names{"CheckIndices"}));
  // The message names the operand's type, while the frame keeps the expression, here the set
  // variable `S`.
  EXPECT_EQ(display(std::get<frame::CheckIndices>(bad.error().call_stack.frames[0]).array), "S");
}

// The index type of each axis: a declared axis as declared (span kept); an
// inferred tensor axis, the naturals below the array's own length along
// that axis; an inferred jagged axis, the naturals; the index domain of a
// mixed tensor is the set of the tuple of those types.
TEST(AxisIndexTypes, DeclaredAndInferredAxes) {
  const LExpr x = var("x", nat());
  // One axis of each sort: the first is declared with span(6) to trace through the call, the
  // second is inferred from data.
  const Type t = Type::make(
      ty::Tensor{TensorSpec{{DimensionSpec::specified(L(rng(var("N", nat())), span(6))), any_dim()}, L(flt())}});
  const auto types = axis_index_types(*TensorLikeSpec::of(t), x);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].src_span, span(6));
  EXPECT_EQ(types[1].src_span, SrcSpan());
  // The inferred axis has no declared length, so its upper bound is an expression built on the
  // array passed in: the length at axis 1, which is the second axis counted from zero.
  const auto& bound = types[1].inner.as<ty::RangeNat>().upper_bound;
  const auto& len_at = bound.inner.as<node::OverloadedShapeOp>();
  EXPECT_EQ(len_at.op.inner.kind, ShapeOp::Kind::LenAt);
  EXPECT_EQ(len_at.op.inner.axis.inner, 1u);
  EXPECT_EQ(display(type_of(bound)), "natural");

  // An inferred jagged axis gets plain `natural` with no upper bound, unlike the inferred tensor
  // axis above.
  const auto jagged_types = axis_index_types(*TensorLikeSpec::of(jagged({any_dim(), any_dim()}, flt())), x);
  ASSERT_EQ(jagged_types.size(), 2u);
  EXPECT_EQ(display(jagged_types[1]), "natural");
  EXPECT_EQ(jagged_types[1].src_span, SrcSpan());

  auto domain = typing_check_indices(t, x, {});
  ASSERT_TRUE(domain.ok());
  const auto& element = domain.value().first.as<ty::Set>().element;
  ASSERT_TRUE(element.inner.is<ty::Tuple>());
  EXPECT_EQ(element.inner.as<ty::Tuple>().components.size(), 2u);
}

// The array's shape is kept and each element becomes a pair of its index and the old element. The
// index is a tuple whatever the number of axes.
TEST(ResolveNDEnumerate, Cases) {
  const LExpr x = var("x", nat());
  const Type t = Type::make(ty::Tensor{TensorSpec{{dim("N"), dim("M")}, L(flt(), span(7))}});
  auto r = typing_check_ndenumerate(t, x, span(4));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(display(r.value().first), "Array[N, M; Tuple[Tuple[N, M], float]]");
  const LType& pair = r.value().first.as<ty::Tensor>().spec.element;
  // The pair and its index part are newly made and carry no span; only the original element type
  // brings one along.
  EXPECT_EQ(pair.src_span, SrcSpan());
  const auto& parts = pair.inner.as<ty::Tuple>().components;
  EXPECT_EQ(parts[0].src_span, SrcSpan());
  EXPECT_EQ(parts[1].src_span, span(7));  // the element keeps its span
  // The second half of the result records which sort of array was enumerated: a tensor here, a
  // jagged array in the next case.
  EXPECT_TRUE(r.value().second.original_array.is_tensor());

  auto j = typing_check_ndenumerate(jagged({any_dim()}, nat()), x, {});
  ASSERT_TRUE(j.ok());
  // A single axis still gives Tuple[natural] as the index, where `indices` on the same shape would
  // give a bare natural.
  EXPECT_EQ(display(j.value().first), "JaggedArray[:; Tuple[Tuple[natural], natural]]");
  EXPECT_FALSE(j.value().second.original_array.is_tensor());

  auto empty = typing_check_ndenumerate(tensor({}, flt()), x, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(display(empty.value().first), "Array[; Tuple[Tuple[], float]]");

  // A natural is refused here, although the functor check reads one as a set.
  auto bad = typing_check_ndenumerate(nat(), x, span(4));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().error.message(), "`ndenumerate` is not supported for type `natural`");
  EXPECT_EQ(frame_names(bad.error()), (Names{"CheckNDEnumerate"}));
}

}  // namespace container_resolution_test
}  // namespace corvane::typing
