// Binary numeric operator resolution: the scalar rule in both stages,
// arrays and dictionaries, the ElementOf retry, failures with their frames,
// and the evidence record.
#include <gtest/gtest.h>

#include "corvane_ast/structural.h"
#include "corvane_typing/binary_numeric.h"
#include "corvane_typing/lattice.h"
#include "overload_fixtures.h"
#include "support/internal_error.h"

namespace corvane::typing {
namespace binary_numeric_test {

using namespace testing;
using Op = BinaryNumericOp;
namespace bn = binary_numeric_dict;

// Resolves pairs of operand types for a numeric operator and compares the result type and the
// evidence, both as printed text, with tables. Resolution goes inwards through arrays,
// dictionaries and set elements until it reaches the scalar rule, so evidence nests in the same
// way and a failure gathers one frame per level entered. Later tests cover what the tables do not
// show: spans, the types held by frames, internal errors, and equality and hashing of the record.
// spec_text needs a Tensor or Jagged type, because it dereferences the optional.
std::string spec_text(const Type& array_type) { return debug(*TensorLikeSpec::of(array_type)); }

// One row of the scalar table. It is resolved twice, so it holds the expectation for static
// operands and the loop derives the dynamic one.
struct ScalarCase {
  const char* name;
  Type lhs;
  Type rhs;
  Op op;
  // The result type as printed for static operands, without the mark "!" that a dynamic scalar
  // carries.
  const char* type;
};

// Every scalar case, once with static operands as written and once with
// the scalar operands made dynamic (a range stays static, so the result is
// dynamic as soon as one Scalar operand is).
TEST(ResolveBinaryNumeric, ScalarRule) {
  // A range with a variable bound. It does not act quite like natural: range - range gives int,
  // while natural - natural gives natural.
  Type range_n = rng(var("n", nat()));
  // Holds the values 0 and 1. It acts as binary, so range(2) - range(2) gives int in the same way
  // as binary - binary.
  Type range_2 = rng(int_lit(2));
  // The table pins results that are easy to change by accident. Two binaries add up to a natural,
  // since 1 + 1 is 2, and subtract to an int, since 0 - 1 is negative, but multiply to a binary.
  // Natural / natural is a float, while binary / binary stays binary.
  const ScalarCase cases[] = {
      {"binary + binary", bin(), bin(), Op::Add, "natural"},
      {"binary - binary", bin(), bin(), Op::Sub, "int"},
      {"binary * binary", bin(), bin(), Op::Mul, "binary"},
      {"binary / binary", bin(), bin(), Op::Div, "binary"},
      {"binary % binary", bin(), bin(), Op::Rem, "binary"},
      {"binary ** binary", bin(), bin(), Op::Pow, "binary"},
      {"min(binary, binary)", bin(), bin(), Op::Min, "binary"},
      {"max(binary, binary)", bin(), bin(), Op::Max, "binary"},
      {"natural + natural", nat(), nat(), Op::Add, "natural"},
      {"natural - natural", nat(), nat(), Op::Sub, "natural"},
      {"natural * natural", nat(), nat(), Op::Mul, "natural"},
      {"natural / natural", nat(), nat(), Op::Div, "float"},
      {"natural % natural", nat(), nat(), Op::Rem, "natural"},
      {"natural ** natural", nat(), nat(), Op::Pow, "natural"},
      {"int - binary", int_(), bin(), Op::Sub, "int"},
      {"int / binary", int_(), bin(), Op::Div, "float"},
      {"float ** int", flt(), int_(), Op::Pow, "float"},
      {"min(natural, int)", nat(), int_(), Op::Min, "int"},
      {"int * binary", int_(), bin(), Op::Mul, "int"},
      {"natural + float", nat(), flt(), Op::Add, "float"},
      {"range - range", range_n, range_n, Op::Sub, "int"},
      {"range + range", range_n, range_n, Op::Add, "natural"},
      {"range - natural", range_n, nat(), Op::Sub, "natural"},
      {"range + int", range_n, int_(), Op::Add, "int"},
      {"range / range", range_n, range_n, Op::Div, "float"},
      // A range below the constant 2 is a static binary scalar.
      {"range(2) + range(2)", range_2, range_2, Op::Add, "natural"},
      {"range(2) - range(2)", range_2, range_2, Op::Sub, "int"},
      {"range(2) * binary", range_2, bin(), Op::Mul, "binary"},
      {"range(2) - range", range_2, range_n, Op::Sub, "natural"},
  };
  // Makes a scalar dynamic and keeps its kind. Anything else, which in this table means a range,
  // comes back unchanged.
  auto dynamic = [](const Type& t) {
    const auto* s = t.dyn<ty::Scalar>();
    return s ? dyn(s->kind) : t;
  };
  for (const auto& c : cases) {
    auto r = resolve_binary_numeric(c.lhs, c.rhs, c.op, span(3));
    // Fatal, because the next lines read the value, which a failed resolution does not have.
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(display(r.value().first), c.type) << c.name;
    // The scalar evidence names neither the kinds nor the operator, so its text is the same for
    // all rows.
    EXPECT_EQ(debug(r.value().second), "Scalar") << c.name;

    // Tells whether the dynamic run changes anything. For range + range it is false and the result
    // stays natural; for range - natural one side is a scalar, so the expected text becomes
    // "natural!".
    const bool any_scalar = c.lhs.is<ty::Scalar>() || c.rhs.is<ty::Scalar>();
    auto d = resolve_binary_numeric(dynamic(c.lhs), dynamic(c.rhs), c.op, span(3));
    ASSERT_TRUE(d.ok()) << c.name;
    EXPECT_EQ(display(d.value().first), std::string(c.type) + (any_scalar ? "!" : "")) << c.name << " (dynamic)";
  }
  // One dynamic side is enough.
  auto r = resolve_binary_numeric(dyn(ScalarKind::Natural), flt(), Op::Add, span(3));
  // The kind and the mode are worked out separately: float comes from the right operand and the
  // dynamic mark from the left.
  EXPECT_EQ(display(r.value().first), "float!");
  r = resolve_binary_numeric(range_n, dyn(ScalarKind::Integer), Op::Mul, span(3));
  // The static range does not hide the dynamic mode of the other side.
  EXPECT_EQ(display(r.value().first), "int!");
}

// The evidence holds the result's container, not the operand's: float * Array[N, M; natural]
// records the spec with float elements. The evidence of the element operation comes last, so an
// array of arrays times a float gives one record inside another, ending in Scalar. For the retry
// on a set element nothing is added: element + natural records plain Scalar.
TEST(ResolveBinaryNumeric, ArraysAndDictionaries) {
  Type nm_nat = tensor({dim("N"), dim("M")}, nat());
  Type nm_flt = tensor({dim("N"), dim("M")}, flt());
  Type jag = jagged({dim("N"), any_dim()}, int_());
  Type nested = tensor({dim("N")}, tensor({dim("M")}, nat()));
  Type key = str();
  struct Case {
    const char* name;
    Type lhs;
    Type rhs;
    Op op;
    const char* type;
    // A string that owns its text, as most rows put it together from the debug forms of types and
    // specs when the table is built.
    std::string evidence;
  } cases[] = {
      {"float * tensor", flt(), nm_nat, Op::Mul, "Array[N, M; float]",
       "ScalarVsTensorLike(Scalar, " + spec_text(nm_flt) + ")"},
      {"tensor * float", nm_nat, flt(), Op::Mul, "Array[N, M; float]",
       "TensorLikeVsScalar(" + spec_text(nm_flt) + ", Scalar)"},
      {"jagged - natural", jag, nat(), Op::Sub, "JaggedArray[N, :; int]",
       "TensorLikeVsScalar(" + spec_text(jag) + ", Scalar)"},
      {"binary + jagged", bin(), jag, Op::Add, "JaggedArray[N, :; int]",
       "ScalarVsTensorLike(Scalar, " + spec_text(jag) + ")"},
      // Inferred axes yield to known ones; a known axis comes from the left.
      {"tensor + tensor", tensor({dim("N"), any_dim()}, nat()), tensor({any_dim(), dim("M")}, flt()), Op::Add,
       "Array[N, M; float]", "TensorLikeVsTensorLike(" + spec_text(nm_flt) + ", Scalar)"},
      {"tensor of tensors * float", nested, flt(), Op::Mul, "Array[N; Array[M; float]]",
       "TensorLikeVsScalar(" + spec_text(tensor({dim("N")}, tensor({dim("M")}, flt()))) + ", TensorLikeVsScalar(" +
           spec_text(tensor({dim("M")}, flt())) + ", Scalar))"},
      {"natural + total dict", nat(), tdict(key, bin()), Op::Add, "TotalDict[str; natural]",
       "ScalarVsTotalDict(" + debug(L(key)) + ", " + debug(L(nat())) + ", Scalar)"},
      {"total dict / natural", tdict(key, nat()), nat(), Op::Div, "TotalDict[str; float]",
       "TotalDictVsScalar(" + debug(L(key)) + ", " + debug(L(flt())) + ", Scalar)"},
      {"partial dict - int", pdict(key, nat()), int_(), Op::Sub, "PartialDict[str; int]",
       "PartialDictVsScalar(" + debug(L(key)) + ", " + debug(L(int_())) + ", Scalar)"},
      {"float * partial dict", flt(), pdict(key, nat()), Op::Mul, "PartialDict[str; float]",
       "ScalarVsPartialDict(" + debug(L(key)) + ", " + debug(L(flt())) + ", Scalar)"},
      {"total dict + total dict", tdict(key, nat()), tdict(key, flt()), Op::Add, "TotalDict[str; float]",
       "TotalDictVsTotalDict(" + debug(L(key)) + ", " + debug(L(flt())) + ", Scalar)"},
      {"dict of arrays * natural", tdict(key, tensor({dim("N")}, bin())), nat(), Op::Mul,
       "TotalDict[str; Array[N; natural]]",
       "TotalDictVsScalar(" + debug(L(key)) + ", " + debug(L(tensor({dim("N")}, nat()))) + ", TensorLikeVsScalar(" +
           spec_text(tensor({dim("N")}, nat())) + ", Scalar))"},
      // The ElementOf retry: an element of a set of naturals is a natural.
      {"element + natural", elem(set_var("S", nat())), nat(), Op::Add, "natural", "Scalar"},
      {"float * element of a set of arrays", flt(), elem(set_var("A", tensor({dim("N")}, nat()))), Op::Mul,
       "Array[N; float]", "ScalarVsTensorLike(Scalar, " + spec_text(tensor({dim("N")}, flt())) + ")"},
  };
  for (const auto& c : cases) {
    auto r = resolve_binary_numeric(c.lhs, c.rhs, c.op, span(4));
    // The message after the assertion is evaluated on failure alone, so error() is not read from a
    // successful result.
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().error.message();
    EXPECT_EQ(display(r.value().first), c.type) << c.name;
    EXPECT_EQ(debug(r.value().second), c.evidence) << c.name;
  }
  // The whole form once, spelled out.
  auto r = resolve_binary_numeric(flt(), tensor({any_dim()}, nat()), Op::Mul, span(4));
  // The other rows build their expected text with the same debug functions they test, so a change
  // of format would go unnoticed there. This literal pins it.
  EXPECT_EQ(debug(r.value().second),
            "ScalarVsTensorLike(Scalar, Tensor(TensorSpec { shape: [InferredFromData], element: Located { inner: "
            "Scalar { mode: Static, kind: Float }, src_span: NoSrcSpan } }))");
}

TEST(ResolveBinaryNumeric, ResultPartsAreUnlocatedButKeysKeepTheirSpan) {
  // The key and the value get different spans, so the checks can tell which one was carried over.
  Type d = total_dict(L(str(), span(20)), L(nat(), span(21)));
  auto r = resolve_binary_numeric(nat(), d, Op::Add, span(4));
  ASSERT_TRUE(r.ok());
  // This reference, like ev below, points into r. Neither may be used once r is assigned again
  // further down.
  const auto& t = r.value().first.as<ty::TotalDict>();
  EXPECT_EQ(t.key.src_span, span(20));
  EXPECT_TRUE(t.value.src_span.is_none());
  const auto* ev = r.value().second.dyn<bn::ScalarVsTotalDict>();
  ASSERT_NE(ev, nullptr);
  // The evidence holds its own located key, so the span is checked there as well as in the result
  // type.
  EXPECT_EQ(ev->key.src_span, span(20));

  Type a = Type::make(ty::Tensor{TensorSpec{{dim("N")}, L(nat(), span(22))}});
  r = resolve_binary_numeric(a, flt(), Op::Add, span(4));
  // The same rule for arrays: natural + float makes a new element type, and span 22 of the old one
  // is dropped.
  EXPECT_TRUE(r.value().first.as<ty::Tensor>().spec.element.src_span.is_none());
}

// The message names the innermost pair that failed, while the frame count tells how deep that was.
// Array[N; str] + natural fails on str and natural with 2 frames, one for the array and one for
// the element. With set elements inside the array there are 3, as the retry on the element type
// adds one. Pairs of containers that cannot combine fail at once with 1 frame.
TEST(ResolveBinaryNumeric, Failures) {
  Type n_flt = tensor({dim("N")}, flt());
  Type nm_flt = tensor({dim("N"), dim("M")}, flt());
  Type jag = jagged({dim("N")}, flt());
  struct Case {
    const char* name;
    Type lhs;
    Type rhs;
    Op op;
    const char* message;
    // The number of CheckBinaryNumericOp frames, counting the outermost call.
    std::size_t frames;
  } cases[] = {
      {"axes differ in number", n_flt, nm_flt, Op::Add,
       "`numeric operator +` is not supported between types `Array[N; float]` and `Array[N, M; float]`", 1},
      // The shapes fail before the elements are looked at.
      {"axes differ, strings", tensor({dim("N")}, str()), tensor({dim("N"), dim("M")}, str()), Op::Add,
       "`numeric operator +` is not supported between types `Array[N; str]` and `Array[N, M; str]`", 1},
      {"axes not equivalent", n_flt, tensor({dim("M")}, flt()), Op::Mul,
       "`numeric operator *` is not supported between types `Array[N; float]` and `Array[M; float]`", 1},
      {"array of strings + natural", tensor({dim("N")}, str()), nat(), Op::Add,
       "`numeric operator +` is not supported between types `str` and `natural`", 2},
      {"jagged + jagged", jag, jag, Op::Add,
       "`numeric operator +` is not supported between types `JaggedArray[N; float]` and `JaggedArray[N; float]`", 1},
      {"tensor + jagged", n_flt, jag, Op::Sub,
       "`numeric operator -` is not supported between types `Array[N; float]` and `JaggedArray[N; float]`", 1},
      {"jagged + tensor", jag, n_flt, Op::Sub,
       "`numeric operator -` is not supported between types `JaggedArray[N; float]` and `Array[N; float]`", 1},
      {"tensor + dict", n_flt, tdict(str(), flt()), Op::Add,
       "`numeric operator +` is not supported between types `Array[N; float]` and `TotalDict[str; float]`", 1},
      {"partial + total", pdict(str(), flt()), tdict(str(), flt()), Op::Max,
       "`numeric operator max` is not supported between types `PartialDict[str; float]` and `TotalDict[str; "
       "float]`",
       1},
      {"partial + partial", pdict(str(), flt()), pdict(str(), flt()), Op::Min,
       "`numeric operator min` is not supported between types `PartialDict[str; float]` and `PartialDict[str; "
       "float]`",
       1},
      {"set + scalar", set(nat()), nat(), Op::Pow,
       "`numeric operator **` is not supported between types `Set[natural]` and `natural`", 1},
      {"bool + natural", bool_(), nat(), Op::Rem,
       "`numeric operator %` is not supported between types `bool` and `natural`", 1},
      {"string * float", flt(), lit({"a"}), Op::Mul,
       "`numeric operator *` is not supported between types `float` and `Literal[\"a\"]`", 1},
      // Keys first: the values would combine.
      {"total dicts with other keys", tdict(str(), nat()), tdict(int_(), nat()), Op::Max,
       "`numeric operator max (incompatible key types)` is not supported between types `TotalDict[str; natural]` "
       "and `TotalDict[int; natural]`",
       1},
      {"total dicts whose values fail", tdict(str(), nat()), tdict(str(), bool_()), Op::Add,
       "`numeric operator +` is not supported between types `natural` and `bool`", 2},
      {"element of a set of strings", elem(set_var("S", str())), nat(), Op::Add,
       "`numeric operator +` is not supported between types `str` and `natural`", 2},
      {"elements of a set of strings in an array", tensor({dim("N")}, elem(set_var("S", str()))), nat(), Op::Add,
       "`numeric operator +` is not supported between types `str` and `natural`", 3},
  };
  for (const auto& c : cases) {
    auto r = resolve_binary_numeric(c.lhs, c.rhs, c.op, span(5));
    // Fatal, since error() is read next.
    ASSERT_FALSE(r.ok()) << c.name;
    const TypingError& e = r.error();
    EXPECT_EQ(e.error.message(), c.message) << c.name;
    // Checked apart from the names, so that a wrong depth shows up as a plain number.
    EXPECT_EQ(e.call_stack.frames.size(), c.frames) << c.name;
    // Builds a list of c.frames copies of one name, so a row with 2 frames expects that name twice
    // and no other kind of frame among them.
    EXPECT_EQ(frame_names(e), Names(c.frames, "CheckBinaryNumericOp")) << c.name;
    // The outermost frame holds the operands as passed and the operator's span.
    const auto& outer = std::get<frame::CheckBinaryNumericOp>(e.call_stack.frames.back());
    // Compares the structure with the operands given to the call, because the message may show
    // inner types: the row that reports str and natural still has Array[N; str] here.
    EXPECT_TRUE(structural_eq(outer.lhs_type, c.lhs)) << c.name;
    EXPECT_TRUE(structural_eq(outer.rhs_type, c.rhs)) << c.name;
    EXPECT_EQ(outer.op, c.op) << c.name;
    EXPECT_EQ(outer.loc, span(5)) << c.name;
    // The error carries the operator's span even when it arose on an inner pair, as the same span
    // is handed down.
    EXPECT_EQ(std::get<te::BinaryInstanceNotFound>(e.error.v).loc, span(5)) << c.name;
  }
}

TEST(ResolveBinaryNumeric, FramesHoldTheTypesAsPassedAndErrorsTheNormalisedOnes) {
  // range(2) normalises to binary: the error shows binary, the frame the range.
  Type range_2 = rng(int_lit(2));
  auto r = resolve_binary_numeric(range_2, bool_(), Op::Add, SrcSpan());
  // The operands are binary and bool once the range is normalised, and the pair has no numeric
  // instance.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "`numeric operator +` is not supported between types `binary` and `bool`");
  const auto& f = std::get<frame::CheckBinaryNumericOp>(r.error().call_stack.frames[0]);
  EXPECT_TRUE(structural_eq(f.lhs_type, range_2));
  // An empty span passed in arrives as an empty span in the frame.
  EXPECT_TRUE(f.loc.is_none());

  // The retry's frame first (the element type), then the caller's.
  Type e = elem(set_var("S", str()));
  r = resolve_binary_numeric(flt(), e, Op::Sub, span(6));
  ASSERT_FALSE(r.ok());
  const auto& frames = r.error().call_stack.frames;
  // Fatal, because both frames are indexed below.
  ASSERT_EQ(frames.size(), 2u);
  // Frames run from the innermost call outwards: index 0 is the retry with the set's element type,
  // and index 1 is the call that was given ElementOf[S].
  EXPECT_EQ(display(std::get<frame::CheckBinaryNumericOp>(frames[0]).rhs_type), "str");
  EXPECT_EQ(display(std::get<frame::CheckBinaryNumericOp>(frames[1]).rhs_type), "ElementOf[S]");
}

// Broken input ends in an exception, not in a typing error. Both operand positions are tried, as
// the left and right sides may be unwrapped by different code.
TEST(ResolveBinaryNumeric, InternalErrors) {
  // An ElementOf over an expression that is not a set (a generated
  // dictionary over a non-set key collection builds one today).
  Type bad = elem(var("n", nat()));
  EXPECT_THROW((void)resolve_binary_numeric(bad, nat(), Op::Add, SrcSpan()), InternalError);
  try {
    (void)resolve_binary_numeric(nat(), bad, Op::Add, SrcSpan());
    // Reached when nothing was thrown; without it the test would pass in silence.
    ADD_FAILURE() << "no internal error";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()),
              "internal error: entered unreachable code: ElementOf[n] must wrap a set type, but got: natural");
  }
  // A pathologically nested operand stops at the nesting guard.
  Type deep = nat();
  // 5000 levels of arrays around a natural, well past the depth that the guard lets through.
  for (int i = 0; i < 5000; ++i) deep = tensor({any_dim()}, deep);
  EXPECT_THROW((void)resolve_binary_numeric(deep, nat(), Op::Add, SrcSpan()), InternalError);
  EXPECT_THROW((void)resolve_binary_numeric(nat(), deep, Op::Add, SrcSpan()), InternalError);
  // Below the limit, fine.
  Type fine = nat();
  // 500 levels must still resolve, so lowering the limit below what this input needs breaks the
  // test.
  for (int i = 0; i < 500; ++i) fine = tensor({any_dim()}, fine);
  auto r = resolve_binary_numeric(fine, flt(), Op::Add, SrcSpan());
  ASSERT_TRUE(r.ok());
  // The evidence nests as deeply as the operand, so copying and comparing it exercises those
  // operations on a deep record.
  auto copy = r.value().second;
  EXPECT_TRUE(copy == r.value().second);
}

// r1 is the reference. r2 changes the operator and the span, r3 gives natural elements where r1
// has float, and r4 swaps the sides. Equality must ignore the first change and notice the other
// two.
TEST(BinaryNumericDict, EqualityHashingAndTheLatticeBounds) {
  Type a = tensor({dim("N")}, nat());
  auto r1 = resolve_binary_numeric(a, flt(), Op::Add, span(1));
  auto r2 = resolve_binary_numeric(a, flt(), Op::Sub, span(2));
  auto r3 = resolve_binary_numeric(a, nat(), Op::Add, span(1));
  auto r4 = resolve_binary_numeric(flt(), a, Op::Add, span(1));
  // The operator and span are not part of the record.
  EXPECT_TRUE(r1.value().second == r2.value().second);
  EXPECT_FALSE(r1.value().second == r3.value().second);  // the arrays' element types differ
  EXPECT_FALSE(r1.value().second == r4.value().second);  // orientation
  // Hashes a record with a fresh Hasher, so that no state carries over between calls.
  auto h = [](const BinaryNumericDict& d) {
    Hasher x;
    hash_into(x, d);
    return x.finish();
  };
  // Equal records must have equal hashes. The line after it checks that the element type reaches
  // the hash, which holds for these two fixed inputs but is no general promise of a hash.
  EXPECT_EQ(h(r1.value().second), h(r2.value().second));
  EXPECT_NE(h(r1.value().second), h(r3.value().second));

  Evidence e1 = make_evidence(r1.value().second);
  EXPECT_EQ(e1->record_name(), "BinaryNumericDict");
  // Goes through the evidence node, so equality must hold between separately made nodes and not
  // merely between the bare records.
  EXPECT_TRUE(e1->equals(*make_evidence(r2.value().second)));

  // The bound that join builds for two ranges is the node an inferred max
  // of the two bounds would be.
  LExpr n = var("n", nat());
  LExpr m = var("m", nat());
  auto j = join(rng(n), rng(m));
  // Fatal, because the joined type is read through the optional below.
  ASSERT_TRUE(j.has_value());
  auto max = resolve_binary_numeric(nat(), nat(), Op::Max, SrcSpan());
  // Builds by hand the node that typing max(n, m) would give, with the type and evidence taken
  // from the resolver. If the join recorded other evidence, the same bound would exist in two
  // unequal forms.
  Expr inferred = overloaded_binary_numeric(Op::Max, n, m, max.value().first, make_evidence(max.value().second));
  EXPECT_TRUE(structural_eq(j->as<ty::RangeNat>().upper_bound.inner, inferred));
}

}  // namespace binary_numeric_test
}  // namespace corvane::typing
