// Checking lambda patterns: slot types, typed patterns, the pattern
// evidence with its debug form, failures with their CheckPattern frames,
// the internal stops, and type erasure back to the user's pattern.
#include "corvane_typing/pattern_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "fixtures.h"

namespace corvane::typing {
namespace pattern_check_test {

using namespace testing;
namespace pd = pattern_dict;

// A user-phase metadata that differs from the default, to see it carried.
LaTeXMetadata styled() { return LaTeXMetadata(LaTeXMetadata::Data{std::nullopt, std::nullopt, {SubscriptStyle::Sup}}); }

// `offset` is the index of the binding slot that the variable writes. The span goes to both the
// pattern and its name hint, and a null `hint` leaves the hint empty, which later gives a slot
// without a name. The styled metadata is there so that losing it in checking or erasure would
// show.
LPattern v(std::uint64_t offset, const char* hint = nullptr, SrcSpan s = {}) {
  std::optional<Located<IrrelevantName>> h;
  if (hint) h = Located<IrrelevantName>(IrrelevantName{Symbol::intern(hint)}, s);
  return LPattern(Pattern::bvar(offset, h, styled()), s);
}
LPattern t(std::vector<LPattern> ps, SrcSpan s = {}) { return LPattern(Pattern::tuple(std::move(ps), styled()), s); }
// Checking rejects this leaf wherever it stands, so it serves as input for the dangling variable
// case.
LPattern free_var(const char* name, SrcSpan s) { return LPattern(Pattern::fvar(Symbol::intern(name)), s); }

// Axes: a constant length, or inferred from data.
DimensionSpec axis(std::int64_t n) { return DimensionSpec::specified(L(rng(int_lit(n)))); }
DimensionSpec inferred() { return DimensionSpec::inferred(); }
Type tensor(std::vector<DimensionSpec> shape, Type element) {
  return Type::make(ty::Tensor{tensor_spec(std::move(shape), L(std::move(element)))});
}
Type jagged(std::vector<DimensionSpec> shape, Type element) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), L(std::move(element))}});
}

using Frames = std::vector<std::string>;

// A different error variant stops the test with an exception that names what arrived. The returned
// reference points into `e`.
const te::InstanceNotFound& instance_not_found(const TypingError& e) {
  const auto* x = std::get_if<te::InstanceNotFound>(&e.error.v);
  if (!x) throw InternalError("expected InstanceNotFound, got " + std::string(e.error.variant_name()));
  return *x;
}

// The list follows slot offsets, not the order in which the pattern is walked.
std::vector<std::string> slot_types(const BindingTable& table) {
  std::vector<std::string> out;
  for (const auto& slot : table) out.push_back(display(slot.type));
  return out;
}

TEST(PatternCheck, VariableTakesAnyTypeUnchanged) {
  LExpr S = set_var("S", tup({nat(), flt()}));
  // A variable never looks inside its type. `ElementOf[S]` therefore stays as it is here, although
  // a tuple pattern against the same type would go through to the element type of `S`.
  for (Type ty : {nat(), elem(S), tensor({axis(2)}, flt())}) {
    auto r = check_lambda_pattern(v(0, "a", span(1)), L(ty, span(2)));
    ASSERT_TRUE(r.ok()) << display(ty);
    const auto& c = r.value();
    ASSERT_EQ(c.bindings.size(), 1u);
    EXPECT_EQ(c.bindings[0].name, Symbol::intern("a"));
    EXPECT_TRUE(structural_eq(c.bindings[0].type, ty)) << display(ty);
    // The evidence of a lone variable is a bare `WriteTo` with its offset and type, without a
    // tuple around it.
    EXPECT_EQ(c.dict, PatternDict(pd::WriteTo{0, ty}));
    // The typed leaf records the type as given and keeps the metadata.
    const auto& ext = ast::get<WithType>(c.pattern.inner.ext());
    EXPECT_TRUE(structural_eq(ext.type_, ty));
    // The typed extension wraps the user's metadata in `inner`, which is what `erase_types` relies
    // on to give it back.
    EXPECT_EQ(ext.inner, styled());
    EXPECT_EQ(c.pattern.src_span, span(1));
  }
  // Without a hint the slot's name is none.
  auto r = check_lambda_pattern(v(0), L(nat()));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().bindings[0].name.is_none());
}

TEST(PatternCheck, TuplePatternsDestructure) {
  LExpr S = set_var("S", tup({nat(), flt()}));
  // `slots` is in offset order and `dict` in the nesting of the pattern. An array gives up its
  // first axis: a pair against `Array[2, 3; float]` uses the 2 and leaves `Array[3; float]` for
  // each component, while against `Array[2; float]` no axis remains and each gets plain float. An
  // empty pattern needs zero components, so it matches `Tuple[]` or a first axis of length 0.
  struct Case {
    const char* name;
    LPattern pattern;
    Type type;
    std::vector<std::string> slots;
    PatternDict dict;
  } cases[] = {
      {"(a, b) on Tuple[int, float]", t({v(0, "a"), v(1, "b")}), tup({int_(), flt()}), {"int", "float"},
       pd::Tuple{{pd::WriteTo{0, int_()}, pd::WriteTo{1, flt()}}}},
      {"(a, b) on Array[2; float]", t({v(0), v(1)}), tensor({axis(2)}, flt()), {"float", "float"},
       pd::Tensor{{pd::WriteTo{0, flt()}, pd::WriteTo{1, flt()}}}},
      // The component keeps the remaining axes.
      {"(a, b) on Array[2, 3; float]", t({v(0), v(1)}), tensor({axis(2), axis(3)}, flt()),
       {"Array[3; float]", "Array[3; float]"},
       pd::Tensor{{pd::WriteTo{0, tensor({axis(3)}, flt())}, pd::WriteTo{1, tensor({axis(3)}, flt())}}}},
      {"(a, b) on a jagged array of 2 rows", t({v(0), v(1)}), jagged({axis(2), inferred()}, nat()),
       {display(jagged({inferred()}, nat())), display(jagged({inferred()}, nat()))},
       pd::Jagged{{pd::WriteTo{0, jagged({inferred()}, nat())}, pd::WriteTo{1, jagged({inferred()}, nat())}}}},
      // Through ElementOf to the set's element type.
      {"(i, x) on ElementOf[S]", t({v(0), v(1)}), elem(S), {"natural", "float"},
       pd::Tuple{{pd::WriteTo{0, nat()}, pd::WriteTo{1, flt()}}}},
      {"() on Tuple[]", t({}), tup({}), {}, pd::Tuple{{}}},
      {"() on an array of length 0", t({}), tensor({axis(0)}, flt()), {}, pd::Tensor{{}}},
      // Offsets need not follow the walk order.
      {"(b, (a, c)) with offsets 1, 0, 2", t({v(1), t({v(0), v(2)})}), tup({flt(), tup({int_(), bin()})}),
       {"int", "float", "binary"},
       pd::Tuple{{pd::WriteTo{1, flt()}, pd::Tuple{{pd::WriteTo{0, int_()}, pd::WriteTo{2, bin()}}}}}},
  };
  for (const auto& c : cases) {
    auto r = check_lambda_pattern(c.pattern, L(c.type, span(4)));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().error.message();
    // With offsets 1, 0, 2 against `Tuple[float, Tuple[int, binary]]`, the walk writes float to
    // slot 1, int to slot 0 and binary to slot 2. The table then reads int, float, binary.
    EXPECT_EQ(slot_types(r.value().bindings), c.slots) << c.name;
    // The evidence keeps the walk order, so in that same case `WriteTo{1, float}` still comes
    // first.
    EXPECT_EQ(r.value().dict, c.dict) << c.name << ": " << debug(r.value().dict);
    // The tuple records the type as given (ElementOf stays ElementOf).
    EXPECT_TRUE(structural_eq(extension_type(r.value().pattern.inner.ext()), c.type)) << c.name;
  }
}

TEST(PatternCheck, DebugFormAndEvidence) {
  auto r = check_lambda_pattern(t({v(0, "a"), v(1, "b")}), L(tup({flt(), tensor({axis(2)}, nat())})));
  ASSERT_TRUE(r.ok());
  // The array's own debug text is computed, so only the form of the tuple and of `WriteTo` is
  // fixed by this string.
  EXPECT_EQ(debug(r.value().dict), "Tuple([WriteTo(0, Scalar { mode: Static, kind: Float }), WriteTo(1, " +
                                       debug(tensor({axis(2)}, nat())) + ")])");
  EXPECT_EQ(debug(PatternDict(pd::Discard{})), "Discard");
  EXPECT_EQ(debug(PatternDict(pd::Jagged{{pd::Discard{}}})), "Jagged([Discard])");

  // As evidence: equal records are equal nodes with equal hashes; the
  // variant and the offset both count.
  PatternDict a = pd::Tensor{{pd::WriteTo{0, flt()}, pd::WriteTo{1, flt()}}};
  // `b` is built separately with the same contents, so the equality checks below cannot pass
  // merely because both sides are one object.
  PatternDict b = pd::Tensor{{pd::WriteTo{0, flt()}, pd::WriteTo{1, flt()}}};
  PatternDict c = pd::Jagged{{pd::WriteTo{0, flt()}, pd::WriteTo{1, flt()}}};
  PatternDict d = pd::Tensor{{pd::WriteTo{0, flt()}, pd::WriteTo{2, flt()}}};
  EXPECT_EQ(make_evidence(a), make_evidence(b));
  // Only the variant differs here, as offsets and types agree. For `d` the variant agrees and one
  // offset is 2 instead of 1.
  EXPECT_FALSE(make_evidence(a) == make_evidence(c));
  EXPECT_FALSE(a == d);
  auto hash = [](const PatternDict& x) {
    Hasher h;
    hash_into(h, x);
    return h.finish();
  };
  EXPECT_EQ(hash(a), hash(b));
  // Unequal values may in general share a hash. This holds for these particular records, so a
  // change to the hash function could in principle break it without breaking equality.
  EXPECT_NE(hash(a), hash(c));
  EXPECT_NE(hash(a), hash(d));
  Evidence ev = make_evidence(a);
  // The lookup yields a pointer, with null meaning that the evidence does not hold a
  // `PatternDict`.
  ASSERT_NE(evidence_record<PatternDict>(ev), nullptr);
  // The recorded name is `LambdaPatternDict`, not the name of the C++ type, so renaming the type
  // must leave this string alone.
  EXPECT_EQ(ev->record_name(), "LambdaPatternDict");
  EXPECT_EQ(debug(ev), debug(a));
}

// The patterns use spans 1 to 3 and the type uses span 9, so an error that took its location from
// the type would be noticed. `loc` is the span of the sub-pattern that failed, which for a nested
// failure is not the span of the whole pattern.
TEST(PatternCheck, FailuresCarryOneFrameAPerLevel) {
  LExpr S = set_var("S", tup({nat(), flt(), flt()}));
  LExpr N = set_var("N", nat());
  struct Case {
    const char* name;
    LPattern pattern;
    Type type;
    std::string message;
    Frames frames;
    SrcSpan loc;
  } cases[] = {
      {"(a, b) on Array[3; float]", t({v(0), v(1)}, span(1)), tensor({axis(3)}, flt()),
       "`2-ary pattern-match` is not supported for type `Array[3; float]`", {"CheckPattern"}, span(1)},
      {"(a, b) on a 0-dimensional tensor", t({v(0), v(1)}, span(1)), tensor({}, flt()),
       "`2-ary pattern-match` is not supported for type `" + display(tensor({}, flt())) + "`", {"CheckPattern"},
       span(1)},
      {"(a, b) on Tuple[int, float, float]", t({v(0), v(1)}, span(1)), tup({int_(), flt(), flt()}),
       "`2-ary pattern-match` is not supported for type `Tuple[int, float, float]`", {"CheckPattern"}, span(1)},
      {"(a, b) on natural", t({v(0), v(1)}, span(1)), nat(),
       "`2-ary pattern-match` is not supported for type `natural`", {"CheckPattern"}, span(1)},
      // The count mismatch names the ElementOf type as given ...
      {"(a, b) on ElementOf[S] of triples", t({v(0), v(1)}, span(1)), elem(S),
       "`2-ary pattern-match` is not supported for type `" + display(elem(S)) + "`", {"CheckPattern"}, span(1)},
      // ... but a type that cannot be destructured at all is named resolved.
      {"(a, b) on ElementOf[N] of naturals", t({v(0), v(1)}, span(1)), elem(N),
       "`2-ary pattern-match` is not supported for type `natural`", {"CheckPattern"}, span(1)},
      {"(a, (b, c)) on Tuple[int, Tuple[int]]", t({v(0), t({v(1), v(2)}, span(2))}, span(1)),
       tup({int_(), tup({int_()})}), "`2-ary pattern-match` is not supported for type `Tuple[int]`",
       {"CheckPattern", "CheckPattern"}, span(2)},
      {"(a, b) on an inferred first axis", t({v(0), v(1)}, span(1)), tensor({inferred()}, flt()),
       "Could not convert value from inferred dimension to usize", {"CheckPattern"}, {}},
      {"(a, b) on a first axis of unknown length", t({v(0), v(1)}, span(1)),
       tensor({DimensionSpec::specified(L(rng(var("M", nat()))))}, flt()),
       "Could not convert value from a range whose upper bound is not a constant non-negative integer to an array "
       "dimension (a non-negative integer)",
       {"CheckPattern"}, {}},
      // A free variable: its own frame, then one per enclosing tuple.
      {"(a, (b, i)) with i free", t({v(0), t({v(1), free_var("i", span(3))}, span(2))}, span(1)),
       tup({int_(), tup({int_(), int_()})}),
       "Internal error: dangling free variable `i` found in pattern `i`.",
       {"CheckPattern", "CheckPattern", "CheckPattern"}, span(3)},
  };
  for (const auto& c : cases) {
    auto r = check_lambda_pattern(c.pattern, L(c.type, span(9)));
    ASSERT_FALSE(r.ok()) << c.name;
    const TypingError& e = r.error();
    EXPECT_EQ(e.error.message(), c.message) << c.name;
    // Frames count the levels from the failing sub-pattern outwards. In `(a, (b, i))` the free
    // variable gives one, the inner pair one and the outer pair one, so three in all.
    EXPECT_EQ(frame_names(e), c.frames) << c.name;
    // Locations are compared only for the two variants handled here. The rows about an axis length
    // that cannot be converted leave `loc` empty, and it is not looked at.
    if (const auto* x = std::get_if<te::InstanceNotFound>(&e.error.v)) {
      // One constant is enough, because in each of these rows the tuple that fails, outer or
      // inner, is a pair.
      EXPECT_EQ(x->kind, "2-ary pattern-match") << c.name;
      EXPECT_EQ(x->loc, c.loc) << c.name;
    }
    if (const auto* x = std::get_if<te::DanglingFVarInPattern>(&e.error.v)) {
      EXPECT_EQ(x->name, Symbol::intern("i"));
      EXPECT_EQ(x->loc, c.loc);
    }
    // The outermost frame is the whole pattern against the type as given.
    const auto& outer = std::get<frame::CheckPattern>(e.call_stack.frames.back());
    EXPECT_EQ(outer.pat.src_span, span(1)) << c.name;
    EXPECT_EQ(outer.ty.src_span, span(9)) << c.name;
    EXPECT_TRUE(structural_eq(outer.ty.inner, c.type)) << c.name;
  }
}

TEST(PatternCheck, FramesAreInnermostFirstAndEarlierSlotsStayWritten) {
  // (a, (b, c)) against Tuple[int, Tuple[float]]: the inner tuple fails
  // after a was written.
  LPattern inner = t({v(1), v(2)}, span(2));
  // `a` comes before the failing pair, so its slot is already written when the error arises.
  LPattern outer = t({v(0), inner}, span(1));
  BindingTable table(3, BindingSlot{Symbol(), make_bool()});
  auto r = check_pattern_against(outer, L(tup({int_(), tup({flt()})}), span(9)), table);
  ASSERT_FALSE(r.ok());
  const auto& frames = r.error().call_stack.frames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(std::get<frame::CheckPattern>(frames[0]).pat.src_span, span(2));
  // The inner frame holds the component type that was matched at that level, not the type of the
  // whole argument.
  EXPECT_EQ(display(std::get<frame::CheckPattern>(frames[0]).ty.inner), "Tuple[float]");
  EXPECT_EQ(std::get<frame::CheckPattern>(frames[1]).pat.src_span, span(1));
  EXPECT_EQ(instance_not_found(r.error()).type_, tup({flt()}));
  // Slot 0 received int, while slots 1 and 2 keep the bool they were filled with, a type that
  // occurs nowhere in the argument. Nothing is rolled back on failure, so a table passed to
  // `check_pattern_against` holds a complete result only when the call succeeds.
  EXPECT_EQ(slot_types(table), (std::vector<std::string>{"int", "bool", "bool"}));
}

TEST(PatternCheck, InternalStopsAreExceptions) {
  // ElementOf over an expression that is not a set.
  LExpr n = var("n", nat());
  // The exception is caught by hand because its text is compared too, which EXPECT_THROW does not
  // do.
  try {
    (void)check_lambda_pattern(t({v(0), v(1)}), L(elem(n)));
    FAIL() << "expected InternalError";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "internal error: entered unreachable code: ElementOf[" + display(n) +
                                         "] must wrap a set type, but got: natural");
  }
  // A variable whose offset lies beyond the caller's table.
  BindingTable small(1, BindingSlot{Symbol(), make_bool()});
  // The pattern and the type agree, so the table is the only cause: offset 0 fits its single slot
  // and offset 1 does not. The caller must size the table to cover the largest offset.
  EXPECT_THROW((void)check_pattern_against(t({v(0), v(1)}), L(tup({nat(), nat()})), small), InternalError);
}

// Spans and name hints take no part in structural equality; compare them
// on their own.
void expect_same_positions(const LPattern& a, const LPattern& b) {
  EXPECT_EQ(a.src_span, b.src_span);
  if (const auto* x = std::get_if<pat::BVar>(&a.inner.v)) {
    // `std::get` throws if `b` holds another kind of pattern, so this helper expects two patterns
    // of the same shape.
    const auto& y = std::get<pat::BVar>(b.inner.v);
    // Stopping here keeps the code below from reading an empty hint. In a helper, ASSERT leaves
    // only this call, and the calling test goes on.
    ASSERT_EQ(x->name_hint.has_value(), y.name_hint.has_value());
    if (x->name_hint) {
      EXPECT_EQ(x->name_hint->inner.name, y.name_hint->inner.name);
      EXPECT_EQ(x->name_hint->src_span, y.name_hint->src_span);
    }
  }
  if (const auto* x = std::get_if<pat::Tuple>(&a.inner.v)) {
    const auto& y = std::get<pat::Tuple>(b.inner.v);
    // Equal lengths are required before the loop indexes both lists with one counter.
    ASSERT_EQ(x->patterns.size(), y.patterns.size());
    for (std::size_t i = 0; i < x->patterns.size(); ++i) expect_same_positions(x->patterns[i], y.patterns[i]);
  }
}

TEST(PatternCheck, EraseTypesGivesBackTheInputPattern) {
  // Each node has its own span, so a span moved to the wrong node would be found. The last
  // variable has no hint, to see that erasing does not invent one.
  LPattern input = t({v(0, "i", span(2)), t({v(1, "j", span(4)), v(2, nullptr, span(5))}, span(3))}, span(1));
  auto r = check_lambda_pattern(input, L(tup({nat(), tensor({axis(2)}, flt())})));
  ASSERT_TRUE(r.ok());
  // This guards the test itself: if the typed pattern already equalled the input, the comparisons
  // after erasure would prove nothing.
  EXPECT_FALSE(structural_eq(r.value().pattern.inner, input.inner)) << "typed extensions differ";
  LPattern erased = erase_types(r.value().pattern);
  EXPECT_TRUE(structural_eq(erased.inner, input.inner));
  expect_same_positions(erased, input);
  EXPECT_EQ(display(erased.inner), display(input.inner));
  // A free-variable leaf erases too (typed patterns from elsewhere).
  LPattern typed_free(Pattern::fvar(Symbol::intern("k"), WithType{nat(), styled()}), span(7));
  // The typed leaf is built by hand, since `check_lambda_pattern` fails on free variables and
  // cannot produce one. Erasure must drop the type, bring back the styled metadata from inside
  // `WithType` and keep the span.
  LPattern erased_free = erase_types(typed_free);
  EXPECT_TRUE(structural_eq(erased_free.inner, Pattern::fvar(Symbol::intern("k"), styled())));
  EXPECT_EQ(erased_free.src_span, span(7));
}

}  // namespace pattern_check_test
}  // namespace corvane::typing
