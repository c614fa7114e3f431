// Instance checks of the array-like operations: map, indices, ndenumerate,
// rows, shape and len_at; result types, evidence, and the one frame every
// failure carries.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/array_checks.h"
#include "corvane_typing/axis_index_types.h"
#include "corvane_typing/debug_forms.h"
#include "fixtures.h"

namespace corvane::typing {
namespace array_checks_test {

using namespace testing;
namespace sd = set_dict;
using Frames = std::vector<std::string>;

// Runs the instance checks of the array-like operations directly on built types and compares what
// comes back with expected text, evidence and frames. Three tests are tables: a lambda runs one
// check, outcome flattens its result into an Outcome, and a loop compares the rows, which have all
// been computed before the loop starts. Printed types do not show spans or node identity, so the
// other two tests look into the built nodes, with expect_len_at walking the bound of an inferred
// axis.
Type tensor(std::vector<DimensionSpec> shape, LType element) {
  return Type::make(ty::Tensor{TensorSpec{std::move(shape), std::move(element)}});
}
Type jagged(std::vector<DimensionSpec> shape, LType element) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), std::move(element)}});
}
DimensionSpec inferred() { return DimensionSpec::inferred(); }
// The axis type is the range below the bound. The span goes on that type, not on the bound, so a
// test can tell an axis carried over from the operand from one that was built.
DimensionSpec dim(const LExpr& bound, SrcSpan s = {}) { return DimensionSpec::specified(L(rng(bound), s)); }
// Dereferences without a test, so the argument must be a Tensor or Jagged type; for any other type
// the optional is empty.
TensorLikeSpec spec_of(const Type& t) { return *TensorLikeSpec::of(t); }

// What a check returned, in comparable form.
struct Outcome {
  bool ok = false;
  std::string type;  // the printed result type, or the printed type_ of the error when it has one
  // Left at its default when the check failed; the type of an InstanceNotFound error is kept as
  // text in the field above.
  Type result;
  // Stays empty on failure, which is why failing rows give {} as their evidence.
  ast::Evidence evidence;
  std::string error;  // the error's variant name, then its kind or texts
  Frames frames;
};

// Works for the result of any of the checks, because make_evidence is overloaded on the record
// type. A success fills the type, result and evidence and returns early; a failure fills the error
// text and the frame names.
template <class Dict>
Outcome outcome(ArrayCheckResult<Dict> r) {
  Outcome o;
  if (r.ok()) {
    o.ok = true;
    o.result = r.value().first;
    o.type = ast::display(o.result);
    // Moves the record out of the result, so the type has to be read before this point.
    o.evidence = make_evidence(std::move(r).value().second);
    return o;
  }
  const TypingError& e = r.error();
  // The variant name always comes first and the details follow it. A variant without a branch
  // below, such as ShapeNotSupportedForJagged, is therefore compared by its name alone.
  o.error = std::string(e.error.variant_name());
  if (const auto* nf = std::get_if<te::InstanceNotFound>(&e.error.v)) {
    o.error += " " + nf->kind;
    // Among the errors, this is the one whose type is recorded. Rows that expect another error
    // give an empty type.
    o.type = ast::display(nf->type_);
  }
  if (const auto* tm = std::get_if<te::TypeMismatch>(&e.error.v)) o.error += " " + tm->expected + " / " + tm->actual;
  if (const auto* le = std::get_if<te::LenAtExceedsDimension>(&e.error.v)) {
    // For index 2 on a matrix with axes N and M the text becomes "LenAtExceedsDimension 2 [N, M]".
    o.error += " " + std::to_string(le->index) + " [" + join_display(le->shape.items) + "]";
  }
  if (const auto* nz = std::get_if<te::NonZeroLenAtJagged>(&e.error.v)) o.error += " " + std::to_string(nz->index);
  o.frames = frame_names(e);
  return o;
}

// Operand types and expressions shared by the tests. Members are initialised in the order of
// declaration, so N and M must stay above the types that use them, and the types above the
// variables declared with them.
struct Fixture {
  LExpr N = var("N", nat());
  LExpr M = var("M", nat());
  Type vec_n = tensor({dim(N)}, L(nat()));
  Type vec_f = tensor({dim(N)}, L(flt()));
  Type mat_f = tensor({dim(N), dim(M)}, L(flt()));
  Type cube = tensor({dim(N), dim(M), dim(N)}, L(flt()));
  // An array without axes, for the edge case in which the index tuple is empty and rows has no
  // first axis to take.
  Type scalar_array = tensor({}, L(flt()));
  Type inferred_vec = tensor({inferred()}, L(flt()));
  Type jag1 = jagged({inferred()}, L(flt()));
  Type jag2 = jagged({inferred(), inferred()}, L(flt()));
  LExpr a_vec = var("a", inferred_vec, span(5));
  // The variable's name shows up in results: the rows of jag2 print their length as j.len_at(0).
  LExpr a_jag = var("j", jag2, span(6));
  // A float variable passed along with operands of many types. The checks get the operand type as
  // a separate argument, and the expected results follow that type, not the float.
  LExpr a_any = var("x", flt(), span(7));
};

// The result keeps the container and swaps its element for the codomain: Array[N; natural] mapped
// from float to str gives Array[N; str]. The element of an array has to fit the domain, so floats
// against a natural domain fail, while the set of floats in the table passes with the same domain.
// A natural counts as a set here and yields Set[str].
TEST(ArrayChecks, Functor) {
  Fixture f;
  auto map = [](const Type& operand, const Type& domain, const Type& codomain) {
    // Operand, domain and codomain go in in that order; a swap of the last two would still
    // compile, as all three are of the same type.
    return outcome(typing_check_functor(FunctorTypes{operand, domain, codomain}, span(1)));
  };
  struct Case {
    const char* name;
    Outcome got;
    const char* type;
    ast::Evidence evidence;
    const char* error;
    Frames frames;
  } cases[] = {
      {"array of naturals, domain float", map(f.vec_n, flt(), str()), "Array[N; str]",
       make_evidence(FunctorDict{spec_of(tensor({dim(f.N)}, L(str())))}), "", {}},
      {"jagged array", map(f.jag1, flt(), bin()), "JaggedArray[:; binary]",
       make_evidence(FunctorDict{spec_of(jagged({inferred()}, L(bin())))}), "", {}},
      {"array of floats, domain natural", map(f.vec_f, nat(), str()), "", {}, "TypeMismatch natural / float",
       {"CheckFunctor"}},
      {"natural scalar iterates as a set", map(nat(), flt(), str()), "Set[str]",
       make_evidence(FunctorDict{SetDict(sd::FromNatural{})}), "", {}},
      {"set element is not compared with the domain", map(set(flt()), nat(), str()), "Set[str]",
       make_evidence(FunctorDict{SetDict(sd::Set{flt()})}), "", {}},
      {"float", map(flt(), flt(), str()), "float", {}, "InstanceNotFound Tensor or set-like type", {"CheckFunctor"}},
      {"string", map(str(), str(), str()), "str", {}, "InstanceNotFound Tensor or set-like type", {"CheckFunctor"}},
      {"tuple with a float: no CheckFoldable", map(tup({nat(), flt()}), flt(), str()), "Tuple[natural, float]", {},
       "InstanceNotFound Tensor or set-like type", {"CheckFunctor"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty error text marks a row that must succeed, so the table needs no separate flag.
    EXPECT_EQ(c.got.ok, c.error[0] == '\0');
    EXPECT_EQ(c.got.type, c.type);
    EXPECT_EQ(c.got.error, c.error);
    EXPECT_EQ(c.got.frames, c.frames);
    // Rows that expect a failure hold null evidence and skip the comparison. The debug form is
    // printed on a mismatch, since the two nodes have no readable form of their own.
    if (c.evidence) {
      EXPECT_TRUE(c.got.evidence == c.evidence) << ast::debug(c.got.evidence);
    }
  }
  // The mapped element is new and has no span.
  const Type spanned = tensor({dim(f.N)}, L(nat(), span(3)));
  auto r = typing_check_functor(FunctorTypes{spanned, flt(), str()}, span(1));
  // The operand's element was given span 3, so an element copied from the operand or carrying its
  // span would show here.
  EXPECT_EQ(r.value().first.as<ty::Tensor>().spec.element.src_span, SrcSpan());
}

// The three checks treat the number of axes differently. For one axis indices gives Set[N] without
// a tuple, while ndenumerate still pairs the element with Tuple[N]; for no axis both use the empty
// tuple. rows takes off the first axis: Array[N, M; float] becomes Array[N; Array[M; float]], one
// axis leaves plain elements, and no axis gives an array of length 1. Sets, scalars and
// dictionaries are refused by the checks they are given to, with the operand type in the error.
TEST(ArrayChecks, IndicesNDEnumerateRows) {
  Fixture f;
  // The three lambdas take the same arguments, so a row differs in the check it names, the operand
  // type and the array expression.
  auto indices = [](const Type& t, const LExpr& a) { return outcome(typing_check_indices(t, a, span(1))); };
  auto nde = [](const Type& t, const LExpr& a) { return outcome(typing_check_ndenumerate(t, a, span(1))); };
  auto rows = [](const Type& t, const LExpr& a) { return outcome(typing_check_rows(t, a, span(1))); };
  struct Case {
    const char* name;
    Outcome got;
    const char* type;
    ast::Evidence evidence;
    const char* error;
    Frames frames;
  } cases[] = {
      {"indices of one axis", indices(f.vec_f, f.a_any), "Set[N]", make_evidence(IndicesDict{spec_of(f.vec_f)}), "",
       {}},
      {"indices of two axes", indices(f.mat_f, f.a_any), "Set[Tuple[N, M]]",
       make_evidence(IndicesDict{spec_of(f.mat_f)}), "", {}},
      {"indices of no axis", indices(f.scalar_array, f.a_any), "Set[Tuple[]]",
       make_evidence(IndicesDict{spec_of(f.scalar_array)}), "", {}},
      {"indices of an inferred jagged array", indices(f.jag2, f.a_jag), "Set[Tuple[natural, natural]]",
       make_evidence(IndicesDict{spec_of(f.jag2)}), "", {}},
      {"indices of a one-level jagged array", indices(f.jag1, f.a_jag), "Set[natural]",
       make_evidence(IndicesDict{spec_of(f.jag1)}), "", {}},
      {"indices of a set", indices(set(nat()), f.a_any), "Set[natural]", {}, "InstanceNotFound indices",
       {"CheckIndices"}},
      {"indices of a scalar", indices(nat(), f.a_any), "natural", {}, "InstanceNotFound indices", {"CheckIndices"}},
      {"ndenumerate of two axes", nde(f.mat_f, f.a_any), "Array[N, M; Tuple[Tuple[N, M], float]]",
       make_evidence(NDEnumerateDict{spec_of(f.mat_f)}), "", {}},
      {"ndenumerate of one axis pairs a 1-tuple", nde(f.vec_f, f.a_any), "Array[N; Tuple[Tuple[N], float]]",
       make_evidence(NDEnumerateDict{spec_of(f.vec_f)}), "", {}},
      {"ndenumerate of no axis", nde(f.scalar_array, f.a_any), "Array[; Tuple[Tuple[], float]]",
       make_evidence(NDEnumerateDict{spec_of(f.scalar_array)}), "", {}},
      {"ndenumerate of a jagged array", nde(f.jag2, f.a_jag), "JaggedArray[:, :; Tuple[Tuple[natural, natural], float]]",
       make_evidence(NDEnumerateDict{spec_of(f.jag2)}), "", {}},
      {"ndenumerate of a scalar", nde(flt(), f.a_any), "float", {}, "InstanceNotFound ndenumerate",
       {"CheckNDEnumerate"}},
      {"ndenumerate of a dict", nde(tdict(str(), flt()), f.a_any), "TotalDict[str; float]", {},
       "InstanceNotFound ndenumerate", {"CheckNDEnumerate"}},
      {"rows of two axes", rows(f.mat_f, f.a_any), "Array[N; Array[M; float]]",
       make_evidence(RowsDict{RowsShape::AtLeastTwoDim, spec_of(f.mat_f)}), "", {}},
      {"rows of one axis", rows(f.vec_f, f.a_any), "Array[N; float]",
       make_evidence(RowsDict{RowsShape::OneDim, spec_of(f.vec_f)}), "", {}},
      {"rows of no axis", rows(f.scalar_array, f.a_any), "Array[1; float]",
       make_evidence(RowsDict{RowsShape::ZeroDim, spec_of(f.scalar_array)}), "", {}},
      {"rows of a two-level jagged array", rows(f.jag2, f.a_jag), "Array[j.len_at(0); JaggedArray[:; float]]",
       make_evidence(RowsDict{RowsShape::AtLeastTwoDim, spec_of(f.jag2)}), "", {}},
      {"rows of a set", rows(set(nat()), f.a_any), "Set[natural]", {}, "InstanceNotFound rows", {"CheckRows"}},
      {"rows of a scalar", rows(nat(), f.a_any), "natural", {}, "InstanceNotFound rows", {"CheckRows"}},
      {"rows of a dict", rows(pdict(str(), flt()), f.a_any), "PartialDict[str; float]", {}, "InstanceNotFound rows",
       {"CheckRows"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As in the functor table, an empty error text stands for success.
    EXPECT_EQ(c.got.ok, c.error[0] == '\0');
    EXPECT_EQ(c.got.type, c.type);
    EXPECT_EQ(c.got.error, c.error);
    EXPECT_EQ(c.got.frames, c.frames);
    if (c.evidence) {
      EXPECT_TRUE(c.got.evidence == c.evidence) << ast::debug(c.got.evidence);
    }
  }
  // The failure frames carry the operand expression.
  auto bad = typing_check_indices(nat(), f.a_any, span(1));
  // Compares node identity, not structure: a rebuilt copy of the expression would print the same
  // and still fail here.
  EXPECT_TRUE(std::get<frame::CheckIndices>(bad.error().call_stack.frames[0]).array.inner.same_node(f.a_any.inner));
}

// The typed len_at node that bounds an inferred axis: no span, LenAt on the
// axis's position, a copy of the array, typed the static natural, with the
// array's TensorLikeDict.
void expect_len_at(const LType& index, const LExpr& array, std::uint64_t axis, const TensorLikeSpec& spec) {
  // The built index type carries no span; the checks that follow go inwards from the range to its
  // bound, then to the operator, its argument and its evidence.
  EXPECT_EQ(index.src_span, SrcSpan());
  const auto* r = index.inner.dyn<ty::RangeNat>();
  // A fatal assertion in a helper returns from the helper, not from the test that called it. It
  // protects the reads of r below; the calling test goes on with its next line.
  ASSERT_NE(r, nullptr) << ast::display(index.inner);
  const LExpr& bound = r->upper_bound;
  EXPECT_EQ(bound.src_span, SrcSpan());
  const auto* op = bound.inner.dyn<node::OverloadedShapeOp>();
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->op.inner == ShapeOp::len_at(Located<std::uint64_t>(axis)));
  EXPECT_EQ(op->op.src_span, SrcSpan());
  // The axis number is located separately from the operator, so its span needs its own check.
  EXPECT_EQ(op->op.inner.axis.src_span, SrcSpan());
  // The argument must share the array's node and keep the array's span on the next line, in
  // contrast to the spanless parts built around it.
  EXPECT_TRUE(op->arg.inner.same_node(array.inner));
  EXPECT_EQ(op->arg.src_span, array.src_span);
  const auto& ext = ast::get<WithTypeAndDictionary>(op->ext);
  EXPECT_EQ(ast::display(ext.type_), "natural");
  // The evidence must be what a len_at on this array would record, so the full spec is compared
  // and not merely the number of axes.
  EXPECT_TRUE(ext.dictionary == make_evidence(TensorLikeDict{spec}));
  EXPECT_TRUE(ext.inner == LaTeXMetadata{});
}

TEST(ArrayChecks, InferredAxesAreBoundedByLenAtOnTheirAxis) {
  Fixture f;
  // One known axis followed by two inferred ones. The known axis checks that positions are counted
  // over all axes: the inferred ones must become len_at(1) and len_at(2), not 0 and 1.
  const Type t = tensor({dim(f.N, span(2)), inferred(), inferred()}, L(flt()));
  const LExpr x = var("x", t, span(4));
  const TensorLikeSpec spec = spec_of(t);
  const auto axes = axis_index_types(spec, x);
  // Fatal, because the lines below index up to element 2.
  ASSERT_EQ(axes.size(), 3u);
  // A known axis is passed through as the same node with its own span 2, not rebuilt.
  EXPECT_TRUE(axes[0].inner.same_node(t.as<ty::Tensor>().spec.shape[0].type.inner));
  EXPECT_EQ(axes[0].src_span, span(2));
  expect_len_at(axes[1], x, 1, spec);
  expect_len_at(axes[2], x, 2, spec);
  EXPECT_EQ(ast::display(tuple_of(axes)), "Tuple[N, x.len_at(1), x.len_at(2)]");

  // indices of a tensor whose axes are inferred: len_at(0) and len_at(1).
  const TensorLikeSpec vec2 = spec_of(tensor({inferred(), inferred()}, L(flt())));
  const LExpr y = var("y", vec2.array_type());
  // The result stays in a named variable because pair refers to components inside its type.
  auto idx = typing_check_indices(vec2.array_type(), y, span(1));
  const auto& pair = idx.value().first.as<ty::Set>().element.inner.as<ty::Tuple>().components;
  expect_len_at(pair[0], y, 0, vec2);
  expect_len_at(pair[1], y, 1, vec2);

  // rows of an inferred jagged array bounds the first axis by len_at(0) with
  // the jagged spec, while indices gives it the static natural.
  auto r = typing_check_rows(f.jag2, f.a_jag, span(1));
  expect_len_at(r.value().first.as<ty::Tensor>().spec.shape[0].type, f.a_jag, 0, spec_of(f.jag2));
  auto nde = typing_check_ndenumerate(f.jag2, f.a_jag, span(1));
  // Both axes of jag2 are inferred, yet the index tuple shows natural twice: the len_at bound that
  // rows uses for the first axis does not appear here.
  EXPECT_EQ(ast::display(nde.value().first), "JaggedArray[:, :; Tuple[Tuple[natural, natural], float]]");

  // rows of an inferred one-axis tensor.
  auto r1 = typing_check_rows(f.inferred_vec, f.a_vec, span(1));
  expect_len_at(r1.value().first.as<ty::Tensor>().spec.shape[0].type, f.a_vec, 0, spec_of(f.inferred_vec));
  EXPECT_EQ(ast::display(r1.value().first), "Array[a.len_at(0); float]");
}

// Parts built by a check have no span, and parts taken from the operand keep theirs. ndenumerate
// shows both in one tuple: the index tuple is new and has none, while the element keeps span 3.
TEST(ArrayChecks, SpansOfBuiltParts) {
  Fixture f;
  const Type t = tensor({dim(f.N)}, L(flt(), span(3)));
  auto nde = typing_check_ndenumerate(t, f.a_any, span(1));
  const LType& pair = nde.value().first.as<ty::Tensor>().spec.element;
  EXPECT_EQ(pair.src_span, SrcSpan());
  EXPECT_EQ(pair.inner.as<ty::Tuple>().components[0].src_span, SrcSpan());
  EXPECT_EQ(pair.inner.as<ty::Tuple>().components[1].src_span, span(3));
  auto rows = typing_check_rows(tensor({}, L(flt())), f.a_any, span(1));
  // With no axis to take, rows makes up a first axis bounded by the constant 1, which prints as
  // Array[1; float].
  const LType& first = rows.value().first.as<ty::Tensor>().spec.shape[0].type;
  EXPECT_EQ(first.src_span, SrcSpan());
  const LExpr& one = first.inner.as<ty::RangeNat>().upper_bound;
  // The made-up constant must be typed like any other bound, so its type is read as well as its
  // span.
  EXPECT_EQ(ast::display(type_of(one)), "natural");
  EXPECT_EQ(one.src_span, SrcSpan());
}

// An axis number has to be below the number of axes: on two axes len_at(1) passes, while 2 and 3
// fail with the whole shape in the error. A jagged array accepts axis 0 alone. Axis 1 of a
// two-level one is within bounds and gives NonZeroLenAtJagged, but axis 5 gives
// LenAtExceedsDimension, which pins the order of the two tests. shape is refused for jagged arrays
// whatever their depth in the table.
TEST(ArrayChecks, TensorLikeOps) {
  Fixture f;
  auto op = [](const Type& t, ShapeOp o) { return outcome(typing_check_tensor_like_op(t, o, span(1))); };
  // Wraps the axis without a span, since these rows compare the axis number and not its place in
  // the source.
  auto len_at = [](std::uint64_t axis) { return ShapeOp::len_at(Located<std::uint64_t>(axis)); };
  struct Case {
    const char* name;
    Outcome got;
    const char* type;
    ast::Evidence evidence;
    const char* error;
  } cases[] = {
      {"shape of three axes", op(f.cube, ShapeOp::shape()), "Tuple[natural, natural, natural]",
       make_evidence(TensorLikeDict{spec_of(f.cube)}), ""},
      {"shape of no axis", op(f.scalar_array, ShapeOp::shape()), "Tuple[]",
       make_evidence(TensorLikeDict{spec_of(f.scalar_array)}), ""},
      {"len_at(1) of two axes", op(f.mat_f, len_at(1)), "natural", make_evidence(TensorLikeDict{spec_of(f.mat_f)}),
       ""},
      {"len_at(2) of two axes", op(f.mat_f, len_at(2)), "", {}, "LenAtExceedsDimension 2 [N, M]"},
      {"len_at(3) of two axes", op(f.mat_f, len_at(3)), "", {}, "LenAtExceedsDimension 3 [N, M]"},
      {"shape of a jagged array", op(f.jag2, ShapeOp::shape()), "", {}, "ShapeNotSupportedForJagged"},
      {"len_at(0) of a jagged array", op(f.jag2, len_at(0)), "natural",
       make_evidence(TensorLikeDict{spec_of(f.jag2)}), ""},
      {"len_at(1) of a two-level jagged array", op(f.jag2, len_at(1)), "", {}, "NonZeroLenAtJagged 1"},
      {"len_at(1) of a one-level jagged array", op(f.jag1, len_at(1)), "", {}, "LenAtExceedsDimension 1 [:]"},
      {"bound test before zero test", op(f.jag2, len_at(5)), "", {}, "LenAtExceedsDimension 5 [:, :]"},
      {"len_at(0) of a scalar", op(nat(), len_at(0)), "natural", {}, "InstanceNotFound tensor dimension"},
      {"shape of a set", op(set(nat()), ShapeOp::shape()), "Set[natural]", {}, "InstanceNotFound tensor dimension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.ok, c.error[0] == '\0');
    EXPECT_EQ(c.got.type, c.type);
    EXPECT_EQ(c.got.error, c.error);
    // The table has no frame column: a success has no frames, and every failure must have exactly
    // this one.
    EXPECT_EQ(c.got.frames, c.got.ok ? Frames{} : Frames{"CheckTensorLikeOp"});
    if (c.evidence) {
      EXPECT_TRUE(c.got.evidence == c.evidence) << ast::debug(c.got.evidence);
    }
  }
}

}  // namespace array_checks_test
}  // namespace corvane::typing
