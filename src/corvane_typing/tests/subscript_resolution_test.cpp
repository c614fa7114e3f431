// Subscript resolution: tuples, tensors and jagged arrays axis by axis,
// dictionaries by key, and the bodies that cannot be subscripted; every
// failure carries exactly one CheckSubscript frame.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/overload_subscript.h"
#include "overload_fixtures.h"
#include "support/internal_error.h"

namespace corvane::typing {
namespace subscript_resolution_test {

using namespace testing;

// Calls resolve_index_overload with a body type and typed subscripts, then compares the printed
// result type and the debug form of the evidence, or the exact message and frame. Success and
// failure each have a table and a loop. Later tests look at where errors are located, call
// subscript_result_shape directly on a list of axes and index forms, and break an inference
// invariant on purpose. The slice helpers attach the Slice type by hand, since resolution reads
// the types of the subscripts.
LExpr typed_slice(std::optional<LExpr> start, std::optional<LExpr> stop) {
  return LExpr(Expr::make(node::Slice{Located<SliceSpec>(SliceSpec{std::move(start), std::move(stop), std::nullopt}),
                                      WithType{slice(), {}}}));
}
// A slice without bounds resolves to TakeAll, like an axis without a subscript, whereas `1:3`
// becomes TakeImage(Slice(NaturalIndex)).
LExpr colon() { return typed_slice(std::nullopt, std::nullopt); }

// Both expectations are printed forms. The type alone would not do: `[:, j]` and `[1:3]` each give
// an array, and the evidence shows how each axis was treated.
struct OkCase {
  const char* name;
  Type body;
  std::vector<LExpr> subscripts;
  const char* type;
  const char* evidence;
};

TEST(ResolveIndexOverload, Successes) {
  const Type pair = tup({int_(), flt()});
  const Type t = tensor({dim("N"), dim("M")}, flt());
  const LExpr i = var("i", nat());
  const LExpr j = var("j", nat());
  const LExpr S = set_var("S", nat());
  // When each axis gets a single index the evidence is IntoElement and the result is the element
  // type; otherwise it is TakingImage and an array remains. Missing subscripts are filled with
  // TakeAll: `[i]` on shape [N, M] leaves [M]. With no axes at all, the empty list already reaches
  // the element. Dicts join several subscripts into one tuple key, so `[i, j]` matches
  // Tuple[natural, natural].
  const OkCase cases[] = {
      {"tuple [1]", pair, {int_lit(1)}, "float", "Tuple"},
      {"tuple []", pair, {}, "Tuple[int, float]", "Tuple"},
      {"tensor [i]", t, {i}, "Array[M; float]", "Tensor(TakingImage([SingleIndex(NaturalIndex), TakeAll]))"},
      {"tensor [i, j]", t, {i, j}, "float",
       "Tensor(IntoElement([SingleIndex(NaturalIndex), SingleIndex(NaturalIndex)]))"},
      {"tensor [:, j]", t, {colon(), j}, "Array[N; float]", "Tensor(TakingImage([TakeAll, SingleIndex(NaturalIndex)]))"},
      {"tensor [S, j]", t, {S, j}, "Array[natural; float]",
       "Tensor(TakingImage([TakeImage(AlongSetOfElement(NaturalIndex)), SingleIndex(NaturalIndex)]))"},
      {"tensor [1:3]", t, {typed_slice(int_lit(1), int_lit(3))}, "Array[N, M; float]",
       "Tensor(TakingImage([TakeImage(Slice(NaturalIndex)), TakeAll]))"},
      {"tensor []", t, {}, "Array[N, M; float]", "Tensor(TakingImage([TakeAll, TakeAll]))"},
      {"zero-dimensional tensor []", tensor({}, flt()), {}, "float", "Tensor(IntoElement([]))"},
      {"element of a set of naturals is a position", t, {var("e", elem(S)), j}, "float",
       "Tensor(IntoElement([SingleIndex(NaturalIndex), SingleIndex(NaturalIndex)]))"},
      {"jagged [i]", jagged({any_dim(), any_dim()}, nat()), {i}, "JaggedArray[:; natural]",
       "Jagged(TakingImage([SingleIndex(NaturalIndex), TakeAll]))"},
      {"dict keyed by a range", tdict(rng(var("n", nat())), flt()), {i}, "float", "Dict"},
      {"dict keyed by pairs", tdict(tup({nat(), nat()}), flt()), {i, j}, "float", "Dict"},
      {"partial dict gives the value itself", pdict(nat(), str()), {i}, "str", "Dict"},
      {"dict keyed by set elements", tdict(elem(set_var("W", str())), flt()), {var("w", str())}, "float", "Dict"},
  };
  for (const auto& c : cases) {
    // The loop shares its assertion lines between all rows, so the trace is what names the failing
    // case.
    SCOPED_TRACE(c.name);
    auto r = resolve_index_overload(c.body, c.subscripts, span(5));
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type);
    EXPECT_EQ(debug(r.value().second), c.evidence);
  }
}

struct FailCase {
  const char* name;
  Type body;
  std::vector<LExpr> subscripts;
  const char* message;
};

TEST(ResolveIndexOverload, Failures) {
  const Type pair = tup({int_(), flt()});
  const Type t = tensor({dim("N"), dim("M")}, flt());
  const LExpr i = var("i", nat());
  // The axis has type natural!, which cannot serve as a dimension. The error is about the axis and
  // appears although the index i is a valid static natural.
  const Type dynamic_axis = tensor({DimensionSpec::specified(L(dyn(ScalarKind::Natural), span(8)))}, flt());
  // A tuple position must be a literal below the number of components, here 2; a natural variable
  // is refused because the component type would depend on its value. The literal 2 is reported as
  // natural and -1 as int. A dict given no subscript is checked against the empty tuple, hence the
  // actual type `Tuple[]`.
  const FailCase cases[] = {
      {"tuple [2]", pair, {int_lit(2)},
       "Could not match actual type `natural` with expected `literal natural number < 2`"},
      {"tuple [i] (not a literal)", pair, {i},
       "Could not match actual type `natural` with expected `literal natural number < 2`"},
      {"tuple [-1]", pair, {int_lit(-1)}, "Could not match actual type `int` with expected `literal natural number < 2`"},
      {"tuple [0, 1]", pair, {int_lit(0), int_lit(1)}, "`2-ary subscript` is not supported for type `Tuple[int, float]`"},
      {"tensor [i, j, k]", t, {i, i, i},
       "Too many subscripts: the array has 2 dimension(s) (shape `[N, M]`), but 3 subscript(s) were given (types: "
       "`natural, natural, natural`).\n\nPossible fix: give the array at most one subscript per dimension."},
      {"dynamic natural index", t, {var("x", dyn(ScalarKind::Natural))},
       "Could not match actual type `natural!` with expected `natural`"},
      {"float index", t, {float_lit(1.5)}, "Could not match actual type `float` with expected `natural`"},
      {"string index", t, {var("s", str())}, "Could not match actual type `str` with expected `indexable type`"},
      {"dynamic axis", dynamic_axis, {i},
       "Invalid dimension: expected natural number not involving decision variables, but got `natural!`"},
      {"one index on a zero-dimensional tensor", tensor({}, flt()), {i},
       "Too many subscripts: the array has 0 dimension(s) (shape `[]`), but 1 subscript(s) were given (types: "
       "`natural`).\n\nPossible fix: give the array at most one subscript per dimension."},
      {"dict keyed by pairs with one index", tdict(tup({nat(), nat()}), flt()), {i},
       "Could not match actual type `natural` with expected `Tuple[natural, natural]`"},
      {"dict keyed by naturals with no index", tdict(nat(), flt()), {},
       "Could not match actual type `Tuple[]` with expected `natural`"},
      {"float body", flt(), {i},
       "An expression of type `float` cannot be subscripted.\n\nOnly tensors, jagged arrays, tuples, and dicts support "
       "subscripts."},
      {"set body", set(nat()), {i},
       "An expression of type `Set[natural]` cannot be subscripted.\n\nOnly tensors, jagged arrays, tuples, and dicts "
       "support subscripts."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_index_overload(c.body, c.subscripts, span(5));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.message(), c.message);
    // Asserting exactly one frame also makes the access to frames[0] below valid.
    ASSERT_EQ(frame_names(r.error()), (Names{"CheckSubscript"}));
    const auto& f = std::get<frame::CheckSubscript>(r.error().call_stack.frames[0]);
    // The frame records the types of all subscripts passed in, including surplus ones and an empty
    // list.
    EXPECT_EQ(f.index_types.items.size(), c.subscripts.size());
    EXPECT_EQ(f.loc, span(5));
  }
}

// Per-axis errors are located at the axis entry (none for an inferred
// axis); the others at the whole subscript.
TEST(ResolveIndexOverload, ErrorLocations) {
  // The axis carries span 8 and the call span 5, so the two possible sources of the location
  // cannot be confused.
  const Type located = tensor({DimensionSpec::specified(L(rng(var("N", nat())), span(8)))}, flt());
  auto at_axis = resolve_index_overload(located, {float_lit(1.5)}, span(5));
  ASSERT_FALSE(at_axis.ok());
  EXPECT_EQ(std::get<te::TypeMismatch>(at_axis.error().error.v).loc, span(8));

  // An inferred axis has no written place. The location stays empty and does not fall back to the
  // span of the subscript.
  auto inferred = resolve_index_overload(tensor({any_dim()}, flt()), {float_lit(1.5)}, span(5));
  ASSERT_FALSE(inferred.ok());
  EXPECT_EQ(std::get<te::TypeMismatch>(inferred.error().error.v).loc, SrcSpan());

  // A float has no axes to blame, so the whole subscript is reported.
  auto whole = resolve_index_overload(flt(), {}, span(5));
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(std::get<te::NotSubscriptable>(whole.error().error.v).loc, span(5));
}

// The result shape: single indices drop their axis, a set of positions
// gives a static natural axis without span, slices and whole axes keep the
// body's entry (an inferred one stays inferred).
TEST(SubscriptResultShape, Outcomes) {
  const std::vector<DimensionSpec> axes = {dim("N"), any_dim(), dim("K"), dim("L")};
  // Entry n describes what happens to axis n, so both lists need the same length. Here N is
  // dropped, the inferred axis is kept by the slice, K is replaced by natural and L is kept, which
  // leaves three axes.
  const std::vector<AxisIndexDict> forms = {AxisIndexDict::SingleIndex, AxisIndexDict::TakeImageSlice,
                                            AxisIndexDict::TakeImageAlongSet, AxisIndexDict::TakeAll};
  const auto shape = subscript_result_shape(axes, forms);
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_TRUE(shape[0].is_inferred());
  EXPECT_EQ(display(shape[1]), "natural");
  // The new axis was not written by anyone and so must not inherit a location from K.
  EXPECT_EQ(shape[1].type.src_span, SrcSpan());
  EXPECT_EQ(display(shape[2]), "L");
}

// An ElementOf whose set expression is not of a Set type breaks an
// invariant of inference: an internal error, never a crash.
TEST(ResolveIndexOverload, ElementOfOverNonSetIsAnInternalError) {
  // K is a natural, so ElementOf[K] names an element of something that is not a set.
  const Type key = elem(var("K", nat()));
  // A try block is used instead of EXPECT_THROW because the text of the exception is checked as
  // well.
  try {
    (void)resolve_index_overload(tdict(key, flt()), {var("i", nat())}, span(5));
    // Reached when no exception was thrown; without it the test would pass silently in that case.
    FAIL() << "expected an internal error";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "internal error: entered unreachable code: ElementOf[K] must wrap a set type, but got: natural");
  }
  const Type t = tensor({dim("N")}, flt());
  // The same broken type used as a tensor index must also throw, and not come back as an ordinary
  // type mismatch.
  EXPECT_THROW((void)resolve_index_overload(t, {var("e", key)}, span(5)), InternalError);
}

}  // namespace subscript_resolution_test
}  // namespace corvane::typing
