// Fold resolution: the monoid of element types, folds over values iterated
// as sets, folds of arrays whole and along axes, with the failures and
// their frames; enumerate and the set-like check.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/overload_enumerate.h"
#include "corvane_typing/overload_fold.h"
#include "overload_fixtures.h"
#include "support/internal_error.h"

namespace corvane::typing {
namespace fold_resolution_test {

using namespace testing;
using Fold = OverloadedFoldOp;

// `type` is an owning string, unlike the other text fields, because one row computes its expected
// text with display at run time. `evidence` is compared with the debug form of the resolved
// evidence.
struct MonoidCase {
  const char* name;
  Type element;
  Fold op;
  std::string type;
  const char* evidence;
};

// Sums of binary widen to natural, since 1 + 1 = 2 is no longer binary, while products and maxima
// of 0 and 1 stay within 0 and 1 and keep the type. The stage is carried over either way, so
// binary! sums to natural!.
TEST(ResolveMonoid, ElementTypes) {
  const MonoidCase cases[] = {
      {"sum of binary", bin(), Fold::Sum, "natural", "Scalar"},
      {"sum of binary!", dyn(ScalarKind::Binary), Fold::Sum, "natural!", "Scalar"},
      {"prod of binary", bin(), Fold::Prod, "binary", "Scalar"},
      {"max of binary!", dyn(ScalarKind::Binary), Fold::Max, "binary!", "Scalar"},
      {"sum of float", flt(), Fold::Sum, "float", "Scalar"},
      {"min of int!", dyn(ScalarKind::Integer), Fold::Min, "int!", "Scalar"},
      {"sum of a range keeps the range", rng(var("n", nat())), Fold::Sum, display(rng(var("n", nat()))),
       "Scalar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_monoid(c.element, c.op, span(2));
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a successful result.
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
    EXPECT_EQ(debug(r.value().second), c.evidence);
  }
}

// Arrays of arrays: the result is the innermost element's; the evidence has
// one TensorLike level per array, its spec's element the level's result.
TEST(ResolveMonoid, NestedArrays) {
  const Type inner = tensor({dim("M")}, bin());
  const Type outer = jagged({any_dim()}, inner);
  auto sum = resolve_monoid(outer, Fold::Sum, {});
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(display(sum.value().first), "natural");
  // std::get throws if the evidence is a plain Scalar, so the test fails here when the level is
  // missing.
  const auto& level = std::get<monoid_dict::TensorLike>(sum.value().second.v);
  EXPECT_FALSE(level.spec.is_tensor());
  EXPECT_EQ(display(level.spec.element()), "natural");
  EXPECT_EQ(display(std::get<monoid_dict::TensorLike>(level.inner->v).spec.element()), "natural");

  // min of a tensor of floats is fine; of an array of arrays it is not.
  EXPECT_TRUE(resolve_monoid(tensor({dim("N")}, flt()), Fold::Min, {}).ok());
  // Max is refused at the outer array, before any descent: the message shows the whole operand and
  // there is a single CheckMonoid frame.
  auto max = resolve_monoid(outer, Fold::Max, span(4));
  ASSERT_FALSE(max.ok());
  EXPECT_EQ(max.error().error.message(),
            "`max of non-scalar elements` is not supported for type `JaggedArray[:; Array[M; binary]]`");
  EXPECT_EQ(frame_names(max.error()), (Names{"CheckMonoid"}));

  // One CheckMonoid per level, innermost first.
  auto str_tensor = resolve_monoid(tensor({dim("N")}, tensor({dim("M")}, str())), Fold::Sum, {});
  ASSERT_FALSE(str_tensor.ok());
  EXPECT_EQ(str_tensor.error().error.message(), "`additive or multiplicative unit` is not supported for type `str`");
  EXPECT_EQ(frame_names(str_tensor.error()), (Names{"CheckMonoid", "CheckMonoid", "CheckMonoid"}));
}

// A numeric fold first iterates the operand as a set and then resolves the monoid of the element
// type. A natural n is therefore a valid operand, its elements being naturals, and the widening of
// binary sums carries over from the monoid.
TEST(ResolveNumericFold, OverSets) {
  struct Case {
    const char* name;
    Type operand;
    Fold op;
    const char* type;
  };
  const Case cases[] = {
      {"sum of Set[binary!]", set(dyn(ScalarKind::Binary)), Fold::Sum, "natural!"},
      {"max of Set[binary!]", set(dyn(ScalarKind::Binary)), Fold::Max, "binary!"},
      {"sum of Set[float!]", set(dyn(ScalarKind::Float)), Fold::Sum, "float!"},
      {"sum over a natural n", nat(), Fold::Sum, "natural"},
      {"prod of Set[int]", set(int_()), Fold::Prod, "int"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_numeric_fold(c.operand, c.op, span(2));
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
    // The elements in these rows are all scalars, so the monoid evidence is Scalar even where the
    // result type was widened.
    EXPECT_EQ(r.value().second.monoid_dict, MonoidDict(monoid_dict::Scalar{}));
  }
  auto r = resolve_numeric_fold(set(flt()), Fold::Sum, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(debug(r.value().second),
            "NumericFoldDict { set_dict: Set(Scalar { mode: Static, kind: Float }), monoid_dict: Scalar }");
}

// Each step of the fold has its own failure. A set of strings iterates but has no unit, giving
// CheckMonoid; a bare string does not iterate, giving CheckFoldable. In both cases
// CheckNumericFold is added as the outer frame.
TEST(ResolveNumericFold, Failures) {
  auto no_unit = resolve_numeric_fold(set(str()), Fold::Sum, span(2));
  ASSERT_FALSE(no_unit.ok());
  EXPECT_EQ(no_unit.error().error.message(), "`additive or multiplicative unit` is not supported for type `str`");
  EXPECT_EQ(frame_names(no_unit.error()), (Names{"CheckMonoid", "CheckNumericFold"}));
  // Frames run from innermost to outermost, so index 1 is the fold's own frame, which carries the
  // span passed in.
  EXPECT_EQ(frame_span(no_unit.error().call_stack.frames[1]), span(2));

  auto not_set_like = resolve_numeric_fold(str(), Fold::Sum, span(2));
  ASSERT_FALSE(not_set_like.ok());
  EXPECT_EQ(not_set_like.error().error.message(), "`iteration as a set` is not supported for type `str`");
  EXPECT_EQ(frame_names(not_set_like.error()), (Names{"CheckFoldable", "CheckNumericFold"}));
}

// A tensor of shape (N, M, K), folded along various axis lists.
TEST(ResolveTensorFold, AlongAxes) {
  const Type t = tensor({dim("N"), dim("M"), dim("K")}, flt());
  auto axes = [](std::vector<std::uint64_t> xs) {
    FoldAxes out;
    for (std::size_t i = 0; i < xs.size(); ++i) out.emplace_back(xs[i], span(static_cast<int>(10 + i)));
    return std::optional<FoldAxes>(std::move(out));
  };
  // `folded` is compared only for partial folds; rows with `full` set leave it empty because the
  // full evidence has no axis list to check.
  struct Case {
    const char* name;
    std::optional<FoldAxes> axes;
    const char* type;
    bool full;
    std::vector<std::uint64_t> folded;
  };
  // The result keeps the dimensions that are not folded, in their original order: folding [2, 0]
  // of (N, M, K) leaves M, and the evidence stores the axes in ascending order as {0, 2}. Naming
  // all three axes gives the same scalar type and full evidence as naming none.
  const Case cases[] = {
      {"[1]", axes({1}), "Array[N, K; float]", false, {1}},
      {"[2, 0] sorted", axes({2, 0}), "Array[M; float]", false, {0, 2}},
      {"[1, 0] sorted", axes({1, 0}), "Array[K; float]", false, {0, 1}},
      {"[0, 1, 2] is a full fold", axes({0, 1, 2}), "float", true, {}},
      {"[] folds nothing", axes({}), "Array[N, M, K; float]", false, {}},
      {"absent: every element", std::nullopt, "float", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_tensor_fold(t, c.axes, Fold::Sum, span(2));
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
    const TensorFoldDict& d = r.value().second;
    EXPECT_EQ(d.is_full(), c.full);
    if (c.full) {
      // Full evidence keeps the spec of the original operand, dimensions included, although the
      // result is a scalar.
      EXPECT_EQ(std::get<FullTensorFoldDict>(d.v).tensor_spec, *TensorLikeSpec::of(t));
    } else {
      EXPECT_EQ(std::get<PartialTensorFoldDict>(d.v).folded_axes, c.folded);
    }
  }
  // The debug form of a Full fold lists monoid_dict before tensor_spec.
  auto full = resolve_tensor_fold(tensor({}, bin()), std::nullopt, Fold::Sum, {});
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(display(full.value().first), "natural");
  // Calling rfind with start position 0 can match only at the beginning, so comparing with 0 is a
  // prefix test; the text of the spec after the prefix is left open.
  EXPECT_EQ(debug(full.value().second).rfind("Full(FullTensorFoldDict { monoid_dict: Scalar, tensor_spec: Tensor(", 0),
            0u);
  // A zero-dimensional tensor with an empty axis list: Full.
  auto zero = resolve_tensor_fold(tensor({}, flt()), axes({}), Fold::Sum, {});
  ASSERT_TRUE(zero.ok());
  EXPECT_TRUE(zero.value().second.is_full());
  // A jagged array without axes.
  auto j = resolve_tensor_fold(jagged({any_dim()}, nat()), std::nullopt, Fold::Max, {});
  ASSERT_TRUE(j.ok());
  // std::get throws if the evidence is partial, so this line checks both that the fold is full and
  // that its spec stayed jagged.
  EXPECT_FALSE(std::get<FullTensorFoldDict>(j.value().second.v).tensor_spec.is_tensor());
}

// The axis checks report the span of the offending axis, while the frame holds the span of the
// fold as a whole. The different line numbers given to each axis are what tell these apart.
TEST(ResolveTensorFold, Failures) {
  const Type t2 = tensor({dim("N"), dim("M")}, flt());
  FoldAxes dup{{0, span(10)}, {0, span(11)}};
  auto d = resolve_tensor_fold(t2, dup, Fold::Sum, span(2));
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().error.message(), "Axis 0 is specified more than once");
  EXPECT_EQ(std::get<te::DuplicateAxis>(d.error().error.v).loc, span(11));
  EXPECT_EQ(frame_names(d.error()), (Names{"CheckTensorFold"}));
  const auto& f = std::get<frame::CheckTensorFold>(d.error().call_stack.frames[0]);
  EXPECT_EQ(f.loc, span(2));
  ASSERT_TRUE(f.axis.has_value());
  // The frame keeps the axis list as it was written, the duplicate included.
  EXPECT_EQ(f.axis->size(), 2u);

  // The duplicate is reported before an axis out of range.
  FoldAxes dup_then_bad{{0, span(10)}, {0, span(11)}, {5, span(12)}};
  auto d2 = resolve_tensor_fold(t2, dup_then_bad, Fold::Sum, {});
  ASSERT_FALSE(d2.ok());
  EXPECT_EQ(d2.error().error.variant_name(), "DuplicateAxis");

  // For two dimensions the valid axes are 0 and 1, so 3 is out of range; the message gives the
  // dimension count and the error points at the axis itself.
  FoldAxes three{{3, span(10)}};
  auto bad = resolve_tensor_fold(t2, three, Fold::Sum, {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().error.message(), "Invalid axis 3: the array has only 2 dimension(s)");
  EXPECT_EQ(std::get<te::InvalidAxis>(bad.error().error.v).loc, span(10));

  const Type j = jagged({any_dim()}, flt());
  // Axis 0 exists in this one-dimensional array, so the refusal comes from the array being jagged
  // and not from the axis number.
  FoldAxes zero{{0, span(10)}};
  auto along = resolve_tensor_fold(j, zero, Fold::Sum, span(2));
  ASSERT_FALSE(along.ok());
  EXPECT_EQ(along.error().error.message(),
            "`sum along an axis` is not supported for type `JaggedArray[:; float]`");

  // A set can be folded by resolve_numeric_fold but not here, where the operand has to be an
  // array. As no axes were passed, the frame records their absence, not an empty list.
  auto not_array = resolve_tensor_fold(set(flt()), std::nullopt, Fold::Max, span(2));
  ASSERT_FALSE(not_array.ok());
  EXPECT_EQ(not_array.error().error.message(), "`max` is not supported for type `Set[float]`");
  EXPECT_FALSE(std::get<frame::CheckTensorFold>(not_array.error().call_stack.frames[0]).axis.has_value());

  // min over a tensor of tensors: the monoid's frame, then the fold's, at
  // the node's span.
  const Type nested = tensor({dim("N")}, tensor({dim("M")}, tensor({dim("K")}, flt())));
  // The fold asks for the monoid of the element type, so the outer N array is already gone and the
  // message names Array[M; Array[K; float]]. With one array level fewer that element would be a
  // scalar array, which min accepts.
  auto min = resolve_tensor_fold(nested, std::nullopt, Fold::Min, span(2));
  ASSERT_FALSE(min.ok());
  EXPECT_EQ(min.error().error.message(),
            "`min of non-scalar elements` is not supported for type `Array[M; Array[K; float]]`");
  EXPECT_EQ(frame_names(min.error()), (Names{"CheckMonoid", "CheckTensorFold"}));
  EXPECT_EQ(frame_span(min.error().call_stack.frames[1]), span(2));
  // The same operand can be summed, because the monoid for sum descends through nested arrays.
  EXPECT_TRUE(resolve_tensor_fold(nested, std::nullopt, Fold::Sum, {}).ok());
}

// Enumerate pairs a natural position with each element and passes on the evidence of the iteration
// unchanged, which is why a set of floats still shows plain Set evidence.
TEST(ResolveEnumerate, SetsAndRefusals) {
  auto r = resolve_enumerate(set(flt()), span(2));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(display(r.value().first), "Set[Tuple[natural, float]]");
  EXPECT_EQ(debug(r.value().second), "Set(Scalar { mode: Static, kind: Float })");

  auto n = resolve_enumerate(nat(), {});
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(display(n.value().first), "Set[Tuple[natural, natural]]");

  auto s = resolve_enumerate(str(), span(2));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().error.message(), "`enumerate` is not supported for type `str`");
  // The iteration's CheckFoldable frame does not appear: enumerate puts its own error in place of
  // the inner one, in contrast to resolve_set_like below, which lets that frame through.
  EXPECT_EQ(frame_names(s.error()), (Names{"CheckEnumerate"}));

  // The set-like check passes the iteration's answer and error on as is.
  auto like = resolve_set_like(set(nat()), {});
  ASSERT_TRUE(like.ok());
  EXPECT_EQ(display(like.value().first), "Set[natural]");
  auto bad = resolve_set_like(str(), span(2));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().error.message(), "`iteration as a set` is not supported for type `str`");
  EXPECT_EQ(frame_names(bad.error()), (Names{"CheckFoldable"}));
}

// Nesting beyond a depth limit must end in a thrown InternalError and not in an ordinary typing
// error inside the result, so callers that test only ok() do not see it.
TEST(ResolveMonoid, DeeplyNestedElementIsAnInternalError) {
  Type t = flt();
  // Each pass wraps the previous type once more, giving 5000 array levels around a float. The
  // tensor fold takes off the outermost one, so its element type still has 4999.
  for (int i = 0; i < 5000; ++i) t = tensor({dim("N")}, t);
  // The cast to void discards the result explicitly, as only the exception matters here.
  EXPECT_THROW((void)resolve_monoid(t, Fold::Sum, {}), InternalError);
  EXPECT_THROW((void)resolve_tensor_fold(t, std::nullopt, Fold::Sum, {}), InternalError);
}

}  // namespace fold_resolution_test
}  // namespace corvane::typing
