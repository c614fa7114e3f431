// Monoid instances of fold element types: result types and evidence of
// scalars, ranges and arrays, and the failures with their CheckMonoid
// frames and the offending type at each level.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/overload_fold.h"
#include "overload_fixtures.h"

namespace corvane::typing {
namespace monoid_instances_test {

using namespace testing;
using Fold = OverloadedFoldOp;

const frame::CheckMonoid& monoid_frame(const TypingError& e, std::size_t i) {
  return std::get<frame::CheckMonoid>(e.call_stack.frames.at(i));
}

const te::InstanceNotFound& not_found(const TypingError& e) { return std::get<te::InstanceNotFound>(e.error.v); }

TEST(MonoidInstances, RangesKeepTheirBoundUnderEveryOperator) {
  const Type range = rng(var("n", nat()));
  for (Fold op : {Fold::Sum, Fold::Prod, Fold::Min, Fold::Max}) {
    auto r = resolve_monoid(range, op, span(1));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().first, range);
    EXPECT_TRUE(r.value().second.is_scalar());
  }
  // The stage of a binary scalar never changes; min keeps binary.
  auto min = resolve_monoid(dyn(ScalarKind::Binary), Fold::Min, {});
  ASSERT_TRUE(min.ok());
  EXPECT_EQ(display(min.value().first), "binary!");
}

TEST(MonoidInstances, ArrayEvidenceCarriesTheLevelResult) {
  // min of a tensor of floats: TensorLike(Tensor) over Scalar, result float.
  auto min = resolve_monoid(tensor({dim("N")}, flt()), Fold::Min, {});
  ASSERT_TRUE(min.ok());
  EXPECT_EQ(display(min.value().first), "float");
  const auto& min_level = std::get<monoid_dict::TensorLike>(min.value().second.v);
  EXPECT_TRUE(min_level.spec.is_tensor());
  EXPECT_EQ(display(min_level.spec.element().inner), "float");
  EXPECT_TRUE(min_level.inner->is_scalar());

  // sum of a tensor of binaries: the tensor type keeps its shape and the element's
  // span, and its element becomes natural.
  const std::vector<DimensionSpec> shape{dim("N"), dim("M")};
  const Type bits = Type::make(ty::Tensor{TensorSpec{shape, L(bin(), span(7))}});
  auto sum = resolve_monoid(bits, Fold::Sum, span(3));
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(display(sum.value().first), "natural");
  const auto& sum_level = std::get<monoid_dict::TensorLike>(sum.value().second.v);
  EXPECT_EQ(display(sum_level.spec.array_type()), "Array[N, M; natural]");
  EXPECT_EQ(display(sum_level.spec.element().inner), "natural");
  EXPECT_EQ(sum_level.spec.element().src_span, span(7));

  // sum of a jagged array of tensors of floats: Jagged over Tensor over Scalar.
  auto nested = resolve_monoid(jagged({any_dim()}, tensor({dim("M")}, flt())), Fold::Sum, {});
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(display(nested.value().first), "float");
  const auto& outer = std::get<monoid_dict::TensorLike>(nested.value().second.v);
  EXPECT_FALSE(outer.spec.is_tensor());
  const auto& inner = std::get<monoid_dict::TensorLike>(outer.inner->v);
  EXPECT_TRUE(inner.spec.is_tensor());
  EXPECT_TRUE(inner.inner->is_scalar());
}

TEST(MonoidInstances, FailuresNameTheTypeOfTheirLevelAndStackFramesInnermostFirst) {
  // max of a jagged array of tensors: the inner tensor is fine, the jagged
  // level refuses non-scalar elements.
  const Type jag = jagged({any_dim()}, tensor({dim("M")}, flt()));
  auto max = resolve_monoid(jag, Fold::Max, span(4));
  ASSERT_FALSE(max.ok());
  EXPECT_EQ(not_found(max.error()).kind, "max of non-scalar elements");
  EXPECT_EQ(not_found(max.error()).type_, jag);
  EXPECT_EQ(not_found(max.error()).loc, span(4));
  ASSERT_EQ(max.error().call_stack.frames.size(), 1u);
  EXPECT_EQ(monoid_frame(max.error(), 0).type_, jag);
  EXPECT_EQ(monoid_frame(max.error(), 0).op, Fold::Max);
  EXPECT_EQ(monoid_frame(max.error(), 0).loc, span(4));

  // min of a tensor of strings: the string level fails, both levels frame.
  const Type strings = tensor({dim("N")}, str());
  auto min = resolve_monoid(strings, Fold::Min, span(5));
  ASSERT_FALSE(min.ok());
  EXPECT_EQ(min.error().error.message(), "`additive or multiplicative unit` is not supported for type `str`");
  EXPECT_EQ(not_found(min.error()).type_, str());
  ASSERT_EQ(min.error().call_stack.frames.size(), 2u);
  EXPECT_EQ(monoid_frame(min.error(), 0).type_, str());
  EXPECT_EQ(monoid_frame(min.error(), 1).type_, strings);
  EXPECT_EQ(monoid_frame(min.error(), 1).op, Fold::Min);

  // Types without a unit fail at once with exactly one frame.
  const Type no_unit[] = {str(), bool_(), tup({nat(), flt()}), set(nat()), tdict(nat(), flt()), pdict(str(), nat()),
                          slice(), cmp(nat(), nat())};
  for (const Type& t : no_unit) {
    SCOPED_TRACE(display(t));
    auto r = resolve_monoid(t, Fold::Sum, span(6));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(not_found(r.error()).kind, "additive or multiplicative unit");
    EXPECT_EQ(not_found(r.error()).type_, t);
    EXPECT_EQ(frame_names(r.error()), (Names{"CheckMonoid"}));
    EXPECT_EQ(monoid_frame(r.error(), 0).loc, span(6));
  }
}

}  // namespace monoid_instances_test
}  // namespace corvane::typing
