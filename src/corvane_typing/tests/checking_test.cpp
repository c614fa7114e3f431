// Checking mode and the conversion of written types.
#include <gtest/gtest.h>

#include "corvane_typing/set_dict.h"
#include "corvane_typing/tests/spine_fixtures.h"

namespace corvane::typing::testing {
namespace checking_test {

// Tests checking an expression against an expected type, and converting a type as the user wrote
// it into a typed one. A successful check gives back a typed expression that records the expected
// type; a failed one gives an error with a call stack, innermost frame first. The tables pin the
// printed types and mismatch texts, and the later tests pin the frames, because their number and
// order show at which level a rule gave up. Names are resolved through the context each test sets
// up.
struct MismatchCase {
  const char* name;
  LExpr expr;
  Type expected;
  const char* expected_text;
  const char* actual_text;
};

// Every row fails at the outermost expression, before or without entering a component, which is
// why one Check frame is expected throughout. The texts are not always plain types: with a key
// range bounded by 3, a dictionary of two entries is refused by count, as 3 entries wanted against
// 2 given.
TEST(CheckMode, MismatchTexts) {
  const Type natural_set = set(nat());
  const MismatchCase cases[] = {
      {"tuple against a scalar", u_tuple({u_int(1)}), nat(), "natural", "a tuple"},
      {"tuple arity", u_tuple({u_int(1), u_int(2)}), tup({nat()}), "Tuple[natural]", "a tuple with 2 components"},
      {"list against a 0-dimensional tensor", u_list({u_int(1)}), sized_tensor({}, nat()), "0-dimensional tensor",
       "a tensor ltieral"},
      {"empty list against a 0-dimensional tensor", u_list({}), sized_tensor({}, nat()), "0-dimensional tensor",
       "a tensor ltieral"},
      {"list against a set", u_list({u_int(1)}), natural_set, "Set[natural]", "a list literal"},
      {"dict against a set", u_dict({{u_int(1), u_int(1)}}), natural_set, "Set[natural]", "a dictionary literal"},
      {"total dict keyed by natural", u_dict({{u_int(1), u_int(1)}}), tdict(nat(), flt()),
       "TotalDict with RangeNat or Literal key type", "TotalDict with natural key type"},
      {"total dict with too few entries", u_dict({{u_int(0), u_float(1)}, {u_int(1), u_float(2)}}),
       tdict(rng(int_lit(3)), flt()), "TotalDict with 3 entries for all keys", "dictionary literal with 2 entries"},
      {"empty dict against two literal keys", u_dict({}), tdict(lit({"a", "b"}), flt()),
       "TotalDict with 2 entries for all keys", "dictionary literal with 0 entries"},
      {"lambda against a scalar", u_lam(u_bvar(0, 0)), nat(), "natural", "a lambda function"},
      {"binary hint against domain natural", u_lam(u_bvar(0, 0), L(bin())), arr(nat(), nat()), "binary", "natural"},
      {"integer literal against str", u_int(1), str(), "str", "binary"},
  };
  // The expressions use no free names, so an empty context is enough for the whole table.
  TypingContext cx;
  for (const MismatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TypingError& e = failure(cx.check(c.expr, L(c.expected)));
    const auto& m = error_as<te::TypeMismatch>(e);
    EXPECT_EQ(m.expected, c.expected_text);
    EXPECT_EQ(m.actual, c.actual_text);
    EXPECT_EQ(frames(e), (Frames{"Check"}));
  }
}

// The recorded type is the one asked for, not the narrower one inference would find: 2 checked
// against float is a float. A list's length is not compared with its axis, so three elements
// against Array[5; natural] keep the 5, and an empty list takes an axis of 1.
TEST(CheckMode, SuccessesRecordTheExpectedType) {
  struct Case {
    LExpr expr;
    Type expected;
    const char* type;
  };
  const Case cases[] = {
      {u_list({u_int(1), u_int(2), u_int(3)}), sized_tensor({5}, nat()), "Array[5; natural]"},
      {u_list({u_list({u_int(1), u_int(2)}), u_list({u_int(3)})}), sized_tensor({2, 2}, nat()), "Array[2, 2; natural]"},
      {u_list({}), sized_tensor({1}, nat()), "Array[1; natural]"},
      {u_int(2), flt(), "float"},
      {u_dict({}), pdict(nat(), flt()), "PartialDict[natural; float]"},
      {u_dict({}), tdict(rng(int_lit(0)), flt()), "TotalDict[0; float]"},
      {u_tuple({u_int(1), u_float(2)}), tup({nat(), flt()}), "Tuple[natural, float]"},
      {u_sig(u_int(1), L(bin())), nat(), "natural"},
      {u_lam(u_bvar(0, 0)), arr(nat(), flt()), "natural -> float"},
      {u_lam(u_bvar(0, 0), L(int_())), arr(nat(), flt()), "natural -> float"},
      {u_var("d"), pdict(nat(), flt()), "PartialDict[natural; float]"},
      {u_dict_op(DictOpKind::Keys, u_var("d")), set(nat()), "Set[natural]"},
      {u_dict_op(DictOpKind::Items, u_var("d")), set(tup({int_(), flt()})), "Set[Tuple[int, float]]"},
  };
  // d is declared total, yet the table also accepts it as a partial dictionary with the same key
  // and value. Its items fit a set of tuples keyed by int although its keys are natural.
  TypingContext cx = context({{"d", tdict(nat(), flt())}});
  for (const Case& c : cases) {
    SCOPED_TRACE(display(c.expr));
    EXPECT_EQ(printed(success(cx.check(c.expr, L(c.expected)))), c.type);
  }
}

// The written hint int is wider than the domain natural, so the check passes and the typed lambda
// stores natural in place of int. A hint narrower than the domain is refused, as the binary row in
// MismatchTexts shows.
TEST(CheckMode, LambdaHintBecomesTheDomain) {
  TypingContext cx;
  LExpr typed = success(cx.check(u_lam(u_bvar(0, 0), L(int_())), L(arr(nat(), flt()))));
  const auto& lam = typed.inner.as<node::Lam>();
  ASSERT_TRUE(lam.type_hint);
  EXPECT_EQ(display(*lam.type_hint), "natural");
  LExpr unhinted = success(cx.check(u_lam(u_bvar(0, 0)), L(arr(nat(), flt()))));
  // A lambda written without a hint does not gain one, although its domain is known.
  EXPECT_FALSE(unhinted.inner.as<node::Lam>().type_hint);
}

TEST(CheckMode, NamesAndPromotion) {
  TypingContext cx = context({{"S", set(nat())}, {"f", arr(nat(), flt())}, {"x", flt()}});
  {
    // Check looks the name up itself, so the stack holds a single Check frame and no Infer frame.
    const TypingError& e = failure(cx.check(u_var("nowhere", span(1)), L(nat())));
    EXPECT_EQ(error_as<te::UnboundVariable>(e).loc, span(1));
    EXPECT_EQ(frames(e), (Frames{"Check"}));
  }
  // A function-typed name checks against an arrow it fits.
  EXPECT_EQ(printed(success(cx.check(u_var("f"), L(arr(bin(), flt()))))), "binary -> float");
  // ElementOf[S] behaves as its element type, with one extra Check frame.
  const LExpr s = var("S", set(nat()));
  // The typed literal records natural, the element type of S, and not the ElementOf type that was
  // asked for.
  EXPECT_EQ(printed(success(cx.check(u_int(2), L(elem(s))))), "natural");
  {
    // 2.5 is no natural. The inner frame is the check against the element type, the outer one the
    // check against ElementOf[S].
    const TypingError& e = failure(cx.check(u_float(2.5), L(elem(s))));
    EXPECT_EQ(frames(e), (Frames{"Check", "Check"}));
  }
  {
    // A name takes the same two steps as a literal: the float x is compared with natural, the
    // element type.
    const TypingError& e = failure(cx.check(u_var("x"), L(elem(s))));
    EXPECT_EQ(error_as<te::TypeMismatch>(e).actual, "float");
    EXPECT_EQ(frames(e), (Frames{"Check", "Check"}));
  }
  {
    // A fall-back failure: inference fails inside.
    const TypingError& e = failure(cx.check(u_app(u_var("f"), u_str("a")), L(elem(s))));
    // f wants a natural and gets a string, so frames from the argument come first and their number
    // is left open. The size is asserted because stepping back four places from the end needs at
    // least four entries.
    const Frames f = frames(e);
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(Frames(f.end() - 4, f.end()), (Frames{"Infer", "Infer", "Check", "Check"}));
  }
  {
    // The same application against plain float has no promotion step, so the stack ends in one
    // Check frame where the ElementOf case has two.
    const TypingError& e = failure(cx.check(u_app(u_var("f"), u_str("a")), L(flt())));
    const Frames f = frames(e);
    EXPECT_EQ(Frames(f.end() - 3, f.end()), (Frames{"Infer", "Infer", "Check"}));
  }
  // A promoted set that is no set breaks an invariant.
  EXPECT_THROW((void)cx.check(u_int(1), L(elem(var("y", nat())))), InternalError);
}

// The view sits at span 5 and its operand at span 4. The error must name the operand, and since
// inferring x succeeded, only the Check frame remains.
TEST(CheckMode, DictViewOfAScalarFailsAtTheOperand) {
  TypingContext cx = context({{"x", nat()}});
  const TypingError& e = failure(cx.check(u_dict_op(DictOpKind::Keys, u_var("x", span(4)), span(5)), L(set(nat()))));
  const auto& m = error_as<te::ExpectedDict>(e);
  EXPECT_EQ(m.loc, span(4));
  EXPECT_EQ(display(m.ty), "natural");
  EXPECT_EQ(frames(e), (Frames{"Check"}));
}

// n does fit the expected natural, so the second case is no type mismatch: it fails because
// natural has no instance of the logical operator.
TEST(CheckMode, LogicalNotTakesItsTypeFromTheExpectation) {
  TypingContext cx = context({{"b", bool_()}, {"n", nat()}});
  EXPECT_EQ(printed(success(cx.check(u_not(u_var("b")), L(bool_())))), "bool");
  const TypingError& e = failure(cx.check(u_not(u_var("n")), L(nat())));
  EXPECT_EQ(error_as<te::InstanceNotFound>(e).kind, "logical operator !");
}

// The first two components pass and leave nothing on the stack. 0.5 fails against natural in the
// component's own Check, inside the Check of the tuple.
TEST(CheckMode, ThirdTupleComponentFailureCarriesItsFrames) {
  TypingContext cx;
  const TypingError& e =
      failure(cx.check(u_tuple({u_int(1), u_int(2), u_float(0.5)}), L(tup({nat(), nat(), nat()}))));
  EXPECT_EQ(frames(e), (Frames{"Check", "Check"}));
}

// Each written type that is entered adds one ConvertType frame, outside any Check frame for the
// bound it contains.
TEST(ConvertAnnotation, FramesPerLevel) {
  TypingContext cx = context({{"n", nat()}});
  {
    // A range bound is checked against natural, so 1.5 fails in Check, inside the conversion of
    // the range.
    const TypingError& e = failure(cx.convert_annotation(L(u_rng(u_float(1.5)))));
    EXPECT_EQ(error_as<te::TypeMismatch>(e).expected, "natural");
    EXPECT_EQ(frames(e), (Frames{"Check", "ConvertType"}));
  }
  {
    // The codomain is never converted: it would fail on its own.
    const TypingError& e =
        failure(cx.convert_annotation(L(arrow(L(u_rng(u_float(1.5))), L(u_rng(u_var("undefined")))))));
    // The mismatch on float belongs to the domain's bound 1.5; had the codomain been converted
    // first, the error would be an unbound name. The arrow and its domain give one ConvertType
    // frame each.
    EXPECT_EQ(error_as<te::TypeMismatch>(e).actual, "float");
    EXPECT_EQ(frames(e), (Frames{"Check", "ConvertType", "ConvertType"}));
  }
  {
    // The operand of ElementOf is not checked against a known set type, so there is no Check
    // frame. It is found not to be a set afterwards, and the text uses Never for the element type
    // nobody gave.
    const TypingError& e = failure(cx.convert_annotation(L(u_elem(u_var("n", span(2))))));
    const auto& m = error_as<te::TypeMismatch>(e);
    EXPECT_EQ(m.expected, "Set[Never]");
    EXPECT_EQ(m.actual, "natural");
    EXPECT_EQ(m.loc, span(2));
    EXPECT_EQ(frames(e), (Frames{"ConvertType"}));
  }
  {
    // The Sig rule gives the same stack as convert_annotation.
    const TypingError& e = failure(cx.infer(u_sig(u_int(1), L(u_rng(u_float(1.5))))));
    EXPECT_EQ(frames(e), (Frames{"Check", "ConvertType", "Infer", "Infer"}));
  }
  // The converted type keeps the annotation's span, and its bound is a typed expression that
  // carries natural, the type it was checked against.
  LType converted = success(cx.convert_annotation(L(u_rng(u_int(3)), span(7))));
  EXPECT_EQ(converted.src_span, span(7));
  EXPECT_EQ(display(converted), "3");
  EXPECT_EQ(display(type_of(converted.inner.as<ty::RangeNat>().upper_bound)), "natural");
}

}  // namespace checking_test
}  // namespace corvane::typing::testing
