// Inference of the collection kinds through the checker: map, roll,
// filter, flat_map, the array, set and dictionary views, subscripts,
// ranges and the generators: printed result types, exact messages with
// their spans and frames, the evidence stored, and the pending-argument
// guard.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/checked_set.h"
#include "corvane_typing/checked_tensor.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/tests/collection_fixtures.h"

namespace corvane::typing::testing {
namespace collection_inference_test {

// Runs collection expressions through inference and pins what comes out: the printed type, or the
// exact message, span and frames of a refusal. Beside its type a typed node keeps evidence of how
// its operand is walked, which the helpers here read back as debug text. Later tests cover the
// index types given to generator functions, subscripts, and the refusal of arguments applied to
// something that is no function. The last two check wrappers built on inference, one admitting
// static tensors and one turning its input into a set.
const WithTypeAndDictionary& typed_ext_of(const LExpr& e) {
  return ast::get<WithTypeAndDictionary>(ast::node_extension(e.inner));
}
// Returns an owned string, so callers may pass the temporary that success() hands them. A
// reference to the extension itself must not outlive the expression.
std::string dictionary_of(const LExpr& e) { return debug(typed_ext_of(e).dictionary); }

// Closes the text of each refused application. Messages are compared whole, so the leading blank
// line counts too.
constexpr const char* kPossibleFix = "\n\nPossible fix: pass a function (e.g. a lambda), or remove the extra argument(s).";

// Several rows show where shape or type changes. Filtering A drops its axis and gives Set[float],
// while mapping keeps Array[N; float]. A start of -3 makes a range int, but a step of -1 leaves
// range(0, 10, -1) natural. A key range bounded by the literal 2 prints as binary.
TEST(CollectionInference, ResultTypes) {
  TypingContext cx = collections_context();
  struct Case {
    const char* name;
    LExpr expr;
    const char* type;
  } cases[] = {
      {"A.map(lambda v: v + 1)", u_map(u_lam(u_arith(BinaryNumericOp::Add, u_v(), u_int(1))), u_var("A")),
       "Array[N; float]"},
      {"N.map(lambda i: i)", u_map(u_lam(u_v()), u_var("N")), "Set[natural]"},
      {"S.map(lambda v: v * 2)", u_map(u_lam(u_arith(BinaryNumericOp::Mul, u_v(), u_int(2))), u_var("S")),
       "Set[float]"},
      {"A.filter(lambda v: v >= 0.0)", u_filter(u_lam(u_compare(ComparisonOp::Geq, u_v(), u_float(0.0))), u_var("A")),
       "Set[float]"},
      {"range(N).flat_map(lambda i: range(i))", u_flat_map(u_lam(u_range(u_v())), u_range(u_var("N"))),
       "Set[natural]"},
      {"S.flat_map(lambda v: A)", u_flat_map(u_lam(u_var("A")), u_var("S")), "Set[float]"},
      {"A2.roll(1, axis=1)", u_roll(u_var("A2"), u_int(1), 1), "Array[N, M; float]"},
      {"A.roll(-1)", u_roll(u_var("A"), u_int(-1), std::nullopt), "Array[N; float]"},
      {"A2.rows()", u_rows(u_var("A2")), "Array[N; Array[M; float]]"},
      {"A2.indices()", u_indices(u_var("A2")), "Set[Tuple[N, M]]"},
      {"S.enumerate()", u_enumerate(u_var("S")), "Set[Tuple[natural, float]]"},
      {"set(N)", u_to_set(u_var("N")), "Set[natural]"},
      {"N.unique()", u_unique(u_var("N")), "Set[natural]"},
      {"D.items()", u_dict_op(DictOpKind::Items, u_var("D")), "Set[Tuple[N, float]]"},
      {"D.keys()", u_dict_op(DictOpKind::Keys, u_var("D")), "Set[N]"},
      {"P.values()", u_dict_op(DictOpKind::Values, u_var("P")), "Set[float]"},
      {"P.items()", u_dict_op(DictOpKind::Items, u_var("P")), "Set[Tuple[natural, float]]"},
      {"A2[0, 1]", u_subscript(u_var("A2"), {u_int(0), u_int(1)}), "float"},
      {"A2[0]", u_subscript(u_var("A2"), {u_int(0)}), "Array[M; float]"},
      {"A2[:, 1]", u_subscript(u_var("A2"), {u_slice(std::nullopt, std::nullopt, std::nullopt), u_int(1)}),
       "Array[N; float]"},
      {"J[0]", u_subscript(u_var("J"), {u_int(0)}), "int"},
      {"D[0]", u_subscript(u_var("D"), {u_int(0)}), "float"},
      {"range(10)", u_range(u_int(10)), "Set[natural]"},
      {"range(-3, 3)", u_range2(u_int(-3), u_int(3)), "Set[int]"},
      {"range(0, 10, -1)", u_range3(u_int(0), u_int(10), u_int(-1)), "Set[natural]"},
      {"genarray(f, (N, M))", u_genarray(u_lam(u_float(1.0)), {u_var("N"), u_var("M")}), "Array[N, M; float]"},
      {"genarray(f, (N,))", u_genarray(u_lam(u_v()), {u_var("N")}), "Array[N; N]"},
      {"gendict(N, lambda i: 1.0)", u_gendict(u_var("N"), u_lam(u_float(1.0))), "TotalDict[N; float]"},
      {"gendict(2, lambda i: 1.0)", u_gendict(u_int(2), u_lam(u_float(1.0))), "TotalDict[binary; float]"},
      {"gendict(L, lambda i: 1.0)", u_gendict(u_labels("L"), u_lam(u_float(1.0))),
       "TotalDict[CategoryLabel(\"L\"); float]"},
  };
  // All cases share one context. The assertion has to come before value(), which needs a
  // successful result, so the first expression that fails to type ends the test.
  for (const auto& c : cases) {
    auto r = cx.infer(c.expr);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().error.message();
    EXPECT_EQ(printed(r.value()), c.type) << c.name;
  }
}

// The span tells which part is blamed: in most rows span 1 is the whole expression, 2 and 3 its
// parts. F.filter(p) is blamed on the predicate at span 2, although the type that cannot be
// iterated is that of F at span 3.
TEST(CollectionInference, Failures) {
  // h is added for the row that maps a natural function over the float elements of A.
  TypingContext cx = collections_context({{"h", arr(nat(), nat())}});
  struct Case {
    const char* name;
    LExpr expr;
    std::string message;
    SrcSpan loc;
    // The order is innermost first, so a plain refusal inside inference reads Infer, Infer, and a
    // nested step such as CheckEnumerate comes before those two.
    Frames frames;  // empty: not compared
  } cases[] = {
      // The element type is refused before the function is looked at (the
      // unbound g would be refused with another message).
      {"I.map(g)", u_map(u_var("g_unbound", span(2)), u_var("I", span(3)), span(1)),
       "`element-wise mapping` is not supported for type `int`", span(1), {"Infer", "Infer"}},
      {"A.map(F)", u_map(u_var("F", span(2)), u_var("A"), span(1)),
       std::string("Expected a function, but got an expression of type `float` applied to argument(s) of type `float`.") +
           kPossibleFix,
       span(2), {"InferSupertype", "Infer", "InferArrow", "Infer", "Infer"}},
      {"D.map(lambda v: v)", u_map(u_lam(u_v()), u_var("D"), span(1)),
       "`element-wise mapping` is not supported for type `TotalDict[N; float]`", span(1), {"Infer", "Infer"}},
      // A named function is narrowed to the element type in function
      // position, so the refusal comes from there, at the function.
      {"A.map(h), h: natural -> natural", u_map(u_var("h", span(2)), u_var("A"), span(1)),
       "Could not match actual type `float` with expected `natural`", span(2),
       {"InferSupertype", "Infer", "InferArrow", "Infer", "Infer"}},
      {"F.filter(p)", u_filter(u_lam(u_v(), std::nullopt, span(2)), u_var("F", span(3)), span(1)),
       "`iteration as a set` is not supported for type `float`", span(2), {}},
      {"range(N).flat_map(lambda i: 1.5)", u_flat_map(u_lam(u_float(1.5), std::nullopt, span(2)), u_range(u_var("N")), span(1)),
       "`iteration as a set` is not supported for type `float`", span(2), {}},
      {"A2.roll(1, axis=2)", u_roll(u_var("A2"), u_int(1), 2, span(1)),
       "Invalid axis 2: the array has only 2 dimension(s)", span(1), {"Infer", "Infer"}},
      {"A.roll(1.5)", u_roll(u_var("A"), u_float(1.5, span(2)), std::nullopt, span(1)),
       "Could not match actual type `float` with expected `int`", span(2), {"Check", "Infer", "Infer"}},
      {"J.roll(1)", u_roll(u_var("J", span(2)), u_int(1), std::nullopt, span(1)),
       "Could not match actual type `JaggedArray[:; int]` with expected `tensor`", span(2), {"Infer", "Infer"}},
      {"F.enumerate()", u_enumerate(u_var("F", span(2)), span(1)), "`enumerate` is not supported for type `float`",
       span(1), {"CheckEnumerate", "Infer", "Infer"}},
      {"A.keys()", u_dict_op(DictOpKind::Keys, u_var("A", span(2)), span(1)),
       "Expected a dict type for `A`, but got `Array[N; float]`", span(2), {"Infer", "Infer"}},
      {"range(0, 1.5)", u_range2(u_int(0, span(2)), u_float(1.5, span(3)), span(1)),
       "Could not match actual type `set containing (binary, float)` with expected `set of naturals or integers`",
       span(2), {"Infer", "Infer"}},
      {"range(x)", u_range(u_var("x", span(2)), span(1)),
       "Could not match actual type `set containing int!` with expected `set of naturals or integers`", span(2), {}},
      {"range(0, 10, 0.5)", u_range3(u_int(0, span(2)), u_int(10), u_float(0.5), span(1)),
       "Could not match actual type `set containing (binary, natural, float)` with expected `set of naturals or "
       "integers`",
       span(2), {}},
      {"genarray(f, (N, 1.5))", u_genarray(u_lam(u_v()), {u_var("N"), u_float(1.5, span(2))}, span(1)),
       "Could not match actual type `float` with expected `natural`", span(2), {}},
      {"gendict(S, f)", u_gendict(u_var("S", span(2)), u_lam(u_v()), span(1)),
       "Could not match actual type `float` with expected `category label, natural number or tuple of integers`",
       span(2), {"Infer", "Infer"}},
      {"gendict(F, f)", u_gendict(u_var("F", span(2)), u_lam(u_v()), span(1)),
       "`iteration as a set` is not supported for type `float`", span(1), {}},
  };
  for (const auto& c : cases) {
    auto r = cx.infer(c.expr);
    ASSERT_FALSE(r.ok()) << c.name << " typed as " << printed(r.value());
    EXPECT_EQ(r.error().error.message(), c.message) << c.name;
    // error_loc gives an empty span for an error variant that has no location, so such an error
    // would fail here against the numbered spans of the table.
    EXPECT_EQ(error_loc(r.error()), c.loc) << c.name;
    // The frames are compared only where a row lists them; an empty list does not mean that the
    // stack is empty.
    if (!c.frames.empty()) {
      EXPECT_EQ(frames(r.error()), c.frames) << c.name;
    }
  }
}

// The elements of A are floats, so the predicate is expected to have the type float -> bool. The
// identity lambda returns its float argument and fails the check.
TEST(CollectionInference, FilterPredicateIsCheckedAgainstAnArrowToBool) {
  TypingContext cx = collections_context();
  // lambda v: v returns a float where a bool is wanted.
  TypingError e = failure(cx.infer(u_filter(u_lam(u_v()), u_var("A"))));
  // The arrow may stand at any depth of the stack, so the loop looks through every Check frame for
  // its printed type and leaves the other frames unpinned.
  bool found = false;
  for (const auto& f : e.call_stack.frames) {
    if (const auto* check = std::get_if<frame::Check>(&f)) {
      if (display(check->type_.inner) == "float -> bool") found = true;
    }
  }
  // On failure the log shows the error that came instead of the expected check.
  EXPECT_TRUE(found) << e.error.message();
}

// Evidence says how the elements are obtained, which the result type alone does not tell. Mapping
// over the natural N records the walk FromNatural, wrapped in Set.
TEST(CollectionInference, Evidence) {
  TypingContext cx = collections_context();
  LExpr mapped = success(cx.infer(u_map(u_lam(u_v()), u_var("N"))));
  EXPECT_EQ(dictionary_of(mapped), "Set(FromNatural)");
  LExpr as_set = success(cx.infer(u_to_set(u_var("N"))));
  LExpr unique = success(cx.infer(u_unique(u_var("N"))));
  // Both are Set[natural], so the type cannot tell set(N) from N.unique(). Only the evidence
  // differs, where unique wraps the walk it removes duplicates from.
  EXPECT_EQ(type_of(as_set), type_of(unique));
  EXPECT_EQ(dictionary_of(as_set), "FromNatural");
  EXPECT_EQ(dictionary_of(unique), "UniqueDict { inner: FromNatural }");
  // S is already a set, so its walk is recorded as Set of its static float element, and enumerate
  // wraps that.
  EXPECT_EQ(dictionary_of(success(cx.infer(u_enumerate(u_var("S"))))),
            "EnumerateDict { inner: Set(Scalar { mode: Static, kind: Float }) }");
  EXPECT_EQ(dictionary_of(success(cx.infer(u_filter(u_lam(u_compare(ComparisonOp::Geq, u_v(), u_float(0.0))),
                                                    u_var("N"))))),
            "FilterDict { domain_to_set: FromNatural }");
  // Two walks are kept: that of N, and that of the value the function returns. range(i) is typed
  // as a set of naturals, hence Set for the second.
  EXPECT_EQ(dictionary_of(success(cx.infer(u_flat_map(u_lam(u_range(u_v())), u_var("N"))))),
            "FlatMapDict { domain_to_set: FromNatural, codomain_to_set: Set(Scalar { mode: Static, kind: Natural }) }");
  // A flat map whose function gives an array walks the array.
  const std::string over_array = dictionary_of(success(cx.infer(u_flat_map(u_lam(u_var("A")), u_var("N")))));
  // rfind with position 0 can match only at the very start, so this is a prefix test. The details
  // of the array that follow are left open.
  EXPECT_EQ(over_array.rfind("FlatMapDict { domain_to_set: FromNatural, codomain_to_set: TensorLike {", 0), 0u)
      << over_array;
  // A has a single axis, which the evidence records as the shape OneDim.
  EXPECT_EQ(dictionary_of(success(cx.infer(u_rows(u_var("A"))))).rfind("RowsDict { shape: OneDim", 0), 0u);
  EXPECT_EQ(dictionary_of(success(cx.infer(u_indices(u_var("A2"))))).rfind("IndicesDict { original_array: Tensor(", 0),
            0u);
  // Generated dictionaries keep the key set's walk.
  EXPECT_EQ(dictionary_of(success(cx.infer(u_gendict(u_var("N"), u_lam(u_float(1.0)))))), "FromNatural");
}

// The generator's parameter type follows from the number of axes. The identity lambda makes it
// visible, because the element type of the result is then the index type itself.
TEST(CollectionInference, GeneratorFunctionsGetTheirIndexType) {
  TypingContext cx = collections_context();
  // lambda ij: ij gives the tuple it was typed against back as its element.
  LExpr two = success(cx.infer(u_genarray(u_lam(u_v()), {u_var("N"), u_var("M")})));
  // Two axes give one index that is a pair: the element is Tuple[N, M], not two separate
  // parameters.
  EXPECT_EQ(printed(two), "Array[N, M; Tuple[N, M]]");
  const auto& f = two.inner.as<node::GenArray>().func;
  EXPECT_EQ(display(type_of(f)), "Tuple[N, M] -> Tuple[N, M]");
  LExpr one = success(cx.infer(u_genarray(u_lam(u_v()), {u_var("N")})));
  // With one axis the index is the bare range below N, not a tuple of one component.
  const Type& domain = type_of(one.inner.as<node::GenArray>().func).as<ty::Arrow>().domain.inner;
  EXPECT_TRUE(domain.is<ty::RangeNat>()) << display(domain);
  // An empty shape still calls for a function of one parameter, here the empty tuple.
  LExpr none = success(cx.infer(u_genarray(u_lam(u_float(1.0)), {})));
  EXPECT_EQ(display(type_of(none.inner.as<node::GenArray>().func)), "Tuple[] -> float");
  // The typed shape and bounds stay in the node, in order.
  LExpr r = success(cx.infer(u_range3(u_int(1), u_var("N"), u_int(2))));
  // The start 1 would print as binary, so natural shows that stop holds N and was not swapped with
  // start.
  const auto& spec = std::get<range::FromToStep>(r.inner.as<node::Range>().spec);
  EXPECT_EQ(printed(spec.stop), "natural");
}

// Single indices remove their axis, slices and sets of positions keep one. So A2[0, 1] is a float,
// A2[:, 1] keeps the axis N, and A2[0] keeps the axis M that was not indexed.
TEST(CollectionInference, Subscripts) {
  TypingContext cx = collections_context({{"JJ", jagged({any_dim(), any_dim()}, int_())},
                                          {"T", tup({nat(), flt()})},
                                          {"SN", set(nat())}});
  // A slice with neither start, stop nor step selects the whole axis, which keeps its bound N.
  const LExpr colon = u_slice(std::nullopt, std::nullopt, std::nullopt);
  struct Case {
    const char* name;
    LExpr expr;
    const char* type;
  } cases[] = {
      // Two single indices leave no axis: the element.
      {"A2[0, 1]", u_subscript(u_var("A2"), {u_int(0), u_int(1)}), "float"},
      // One index on the first of two jagged axes keeps a jagged array.
      {"JJ[0]", u_subscript(u_var("JJ"), {u_int(0)}), "JaggedArray[:; int]"},
      {"A2[0]", u_subscript(u_var("A2"), {u_int(0)}), "Array[M; float]"},
      {"A2[:, 1]", u_subscript(u_var("A2"), {colon, u_int(1)}), "Array[N; float]"},
      // A set of positions gives an axis typed natural, whatever it was.
      {"A2[SN, 0]", u_subscript(u_var("A2"), {u_var("SN"), u_int(0)}), "Array[natural; float]"},
      {"J[SN]", u_subscript(u_var("J"), {u_var("SN")}), "JaggedArray[natural; int]"},
      // A bounded slice of an inferred axis stays inferred.
      {"J[1:]", u_subscript(u_var("J"), {u_slice(u_int(1), std::nullopt, std::nullopt)}), "JaggedArray[:; int]"},
      {"T[1]", u_subscript(u_var("T"), {u_int(1)}), "float"},
  };
  for (const auto& c : cases) {
    auto r = cx.infer(c.expr);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().error.message();
    EXPECT_EQ(printed(r.value()), c.type) << c.name;
  }
  // The typed node keeps the subscripts in order and the list's span.
  LExpr typed = success(cx.infer(u_subscript(u_var("A2"), {u_int(0), u_int(1)}, span(1), span(2))));
  // Refers into typed, which has to stay alive for the checks below.
  const auto& n = typed.inner.as<node::Subscript>();
  // The list of subscripts has a span of its own, separate from that of the whole expression on
  // the next line.
  EXPECT_EQ(n.subscripts.src_span, span(2));
  EXPECT_EQ(typed.src_span, span(1));
  // Asserted, not just expected, because the next line reads the second element.
  ASSERT_EQ(n.subscripts.inner.size(), 2u);
  EXPECT_EQ(printed(n.subscripts.inner[1]), "binary");

  // Subscripting a scalar: the frame lists the subscripts.
  TypingError scalar_error = failure(cx.infer(u_subscript(u_var("F"), {u_int(0)}, span(1))));
  EXPECT_EQ(scalar_error.error.message().rfind("An expression of type `float` cannot be subscripted.", 0), 0u)
      << scalar_error.error.message();
  // The first frame is read next, so an empty stack must end the test here.
  ASSERT_FALSE(scalar_error.call_stack.frames.empty());
  EXPECT_EQ(frame_name(scalar_error.call_stack.frames[0]), "CheckSubscript");
  // The frame prints the subscripts as written and then their types, so both the source and the
  // inferred form are visible: 0 is binary.
  EXPECT_EQ(frame_text(scalar_error.call_stack.frames[0]),
            "checking if type `float` can be subscripted with (0): (binary)");
  // Of two failing subscripts only the first is reported; a failing body
  // hides both.
  TypingError first = failure(cx.infer(u_subscript(u_var("A2"), {u_var("nope1"), u_var("nope2")})));
  // Both subscripts are unbound, so the reported name shows that they are inferred from left to
  // right and that the first failure stops the work.
  EXPECT_EQ(std::get<te::UnboundVariable>(first.error.v).name, Symbol::intern("nope1"));
  TypingError body = failure(cx.infer(u_subscript(u_var("nope0"), {u_var("nope1")})));
  // nope0 is the body: it is inferred before its subscripts, so nope1 is never reached.
  EXPECT_EQ(std::get<te::UnboundVariable>(body.error.v).name, Symbol::intern("nope0"));
  // More subscripts than axes.
  TypingError extra = failure(cx.infer(u_subscript(u_var("A"), {u_int(0), u_int(0)})));
  // A has one axis and gets two indices.
  EXPECT_EQ(extra.error.variant_name(), "DimensionMismatch");
  // Pending arguments reach the common tail after the resolution.
  TypingError pending = failure(cx.infer(u_app(u_subscript(u_var("A"), {u_int(0)}), u_int(1))));
  // A[0] resolves to a float first and only then is found not to be a function. The kinds in the
  // next test are refused earlier, before their operands are inferred.
  EXPECT_EQ(pending.error.variant_name(), "ExpectedFunction");
  // The innermost frame is that of the supertype step, as in the A.map(F) row of Failures.
  EXPECT_EQ(frames(pending).front(), "InferSupertype");
}

// Every kind that can never be a function refuses pending arguments with
// its own text before its operand is inferred (the operands are unbound
// names here, which would fail differently).
TEST(CollectionInference, PendingArgumentGuard) {
  // Only the argument N is ever typed, which is where the natural in each message comes from.
  TypingContext cx = collections_context();
  // Builds a fresh unbound operand on each call. If one were inferred, the error would be an
  // unbound variable and the message would not match.
  auto nope = [] { return u_var("nope"); };
  struct Case {
    LExpr expr;
    const char* got;
  } cases[] = {
      {u_map(nope(), nope()), "a set or tensor expression"},
      {u_roll(nope(), nope(), std::nullopt), "a tensor expression"},
      {u_filter(nope(), nope()), "a filtered-set expression"},
      {u_flat_map(nope(), nope()), "a set expression"},
      {u_rows(nope()), "a tensor expression"},
      {u_indices(nope()), "an index-set expression"},
      {u_enumerate(nope()), "a set expression"},
      {u_ndenumerate(nope()), "an index-enumeration expression"},
      {u_to_set(nope()), "a set expression"},
      {u_unique(nope()), "a unique-elements expression"},
      {u_dict_op(DictOpKind::Keys, nope()), "a dict-keys view"},
      {u_dict_op(DictOpKind::Values, nope()), "a dict-values view"},
      {u_dict_op(DictOpKind::Items, nope()), "a dict-items view"},
      {u_range(nope()), "a range expression"},
      {u_genarray(nope(), {nope()}), "a tensor expression"},
      {u_gendict(nope(), nope()), "a dict expression"},
  };
  // Each expression is applied to N, which makes N a pending argument while the collection is
  // inferred.
  for (const auto& c : cases) {
    TypingError e = failure(cx.infer(u_app(c.expr, u_var("N"))));
    EXPECT_EQ(e.error.message(), std::string("Expected a function, but got ") + c.got +
                                     " applied to argument(s) of type `natural`." + kPossibleFix)
        << c.got;
  }
}

// X is refused for its decision variables alone, since its shape is that of A. The jagged J, the
// set S and the literal 1 are refused for their kind.
TEST(StaticTensorExpressionInference, OnlyStaticTensorsPass) {
  TypingContext cx = collections_context();
  auto ok = StaticTensorExpression::infer(cx, u_var("A", span(1)));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(printed(ok.value().expr()), "Array[N; float]");
  struct Case {
    LExpr expr;
    const char* actual;
  } cases[] = {
      {u_var("X", span(1)), "Array[N; float!]"},
      {u_int(1, span(1)), "binary"},
      {u_var("J", span(1)), "JaggedArray[:; int]"},
      {u_var("S", span(1)), "Set[float]"},
  };
  for (const auto& c : cases) {
    TypingError e = failure(StaticTensorExpression::infer(cx, c.expr));
    // The mismatch is read from e, a named copy that lives until the end of the pass.
    const auto& m = error_as<te::TypeMismatch>(e);
    EXPECT_EQ(m.expected, "Tensor without decision variable") << c.actual;
    EXPECT_EQ(m.actual, c.actual);
    EXPECT_EQ(m.loc, span(1)) << c.actual;
    // The refusal comes after a successful inference, so the stack is empty.
    EXPECT_TRUE(e.call_stack.frames.empty()) << c.actual;
  }
  // Without a span the mismatch has none either.
  EXPECT_EQ(error_as<te::TypeMismatch>(failure(StaticTensorExpression::infer(cx, u_var("S")))).loc, SrcSpan());
  // An inference failure comes back as it is.
  TypingError unbound = failure(StaticTensorExpression::infer(cx, u_var("nope")));
  EXPECT_EQ(unbound.error.variant_name(), "UnboundVariable");
  // These are the two frames inference records for an unbound name; the wrapper adds none of its
  // own.
  EXPECT_EQ(frames(unbound), (Frames{"Infer", "Infer"}));
}

// The outermost node kind tells whether a conversion was kept: ToSet for a converted value, the
// original kind for one already typed as a set.
TEST(SetExpressionInference, ConversionKeptUnlessTheValueIsASet) {
  // SS, T and R add the harder cases: T is an element of a set of sets, and R is a value whose
  // type is the range below N.
  TypingContext cx = collections_context(
      {{"SS", set(set(nat()))}, {"T", elem(var("SS", set(set(nat()))))}, {"R", rng(var("N", nat()))}});
  // A set-typed name, and range(N), which is typed as a set, come back
  // without a conversion.
  auto named = SetExpression::infer(cx, u_var("S", span(1)));
  ASSERT_TRUE(named.ok());
  // Still the plain name, with no ToSet node around it.
  EXPECT_EQ(named.value().expr().inner.kind(), ExprKind::FVar);
  auto range_set = SetExpression::infer(cx, u_range(u_var("N"), span(1)));
  ASSERT_TRUE(range_set.ok());
  EXPECT_EQ(range_set.value().expr().inner.kind(), ExprKind::Range);
  struct Case {
    const char* name;
    LExpr expr;
    const char* type;
  } cases[] = {
      {"N", u_var("N", span(1)), "Set[natural]"},
      // A value of a range type (an index below N).
      {"R", u_var("R", span(1)), "Set[N]"},
      {"A", u_var("A", span(1)), "Set[float]"},
      {"(range(N), range(M))", u_tuple({u_range(u_var("N")), u_range(u_var("M"))}, span(1)),
       "Set[Tuple[natural, natural]]"},
      {"D", u_var("D", span(1)), "Set[float]"},
      // An element of a set of sets is not itself typed as a set.
      {"T", u_var("T", span(1)), "Set[natural]"},
  };
  // A converted value takes the span of the expression it wraps. The types show what is walked: D
  // yields its float values and not its keys, and a pair of ranges yields tuples.
  for (const auto& c : cases) {
    auto r = SetExpression::infer(cx, c.expr);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().error.message();
    // T matters most here: it prints as Set[natural] after conversion, yet its declared type is
    // ElementOf, so the ToSet node has to stay.
    EXPECT_EQ(r.value().expr().inner.kind(), ExprKind::ToSet) << c.name;
    EXPECT_EQ(r.value().expr().src_span, span(1)) << c.name;
    EXPECT_EQ(printed(r.value().expr()), c.type) << c.name;
  }
}

}  // namespace collection_inference_test
}  // namespace corvane::typing::testing
