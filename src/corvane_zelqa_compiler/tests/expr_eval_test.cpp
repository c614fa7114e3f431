// The evaluator's core: lambdas applied by substitution and their display
// names, applications, signatures, dangling bound variables, the literal
// forms (tuples, list literals, slices, ranges, dictionary literals), and
// the dispatch of every operator and collection kind to its evaluator with
// the evidence inference recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/tests/expr_eval_test_util.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {
namespace expr_eval_test {

using namespace expr_eval_testing;
using ast::BinaryNumericOp;
using ast::ComparisonOp;

// A typed node around `payload`, with no span unless given.
template <class P>
LExpr node_of(P payload, ast::SrcSpan s = {}) {
  return LExpr(ast::Expr::make(std::move(payload)), s);
}

// Both operands are moved into the new node. The result carries no recorded types yet, so it goes
// through ev.eval or ev.typed, not straight to eval_typed.
LExpr add(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Add, std::move(a), std::move(b)); }
LExpr mul(LExpr a, LExpr b) { return u_arith(BinaryNumericOp::Mul, std::move(a), std::move(b)); }
LExpr u_unary(ast::UnaryNumericOp op, LExpr a) {
  return node_of(ast::node::OverloadedUnaryNumeric{ast::Located<ast::UnaryNumericOp>(op), std::move(a), {}});
}
LExpr u_logical(ast::BinaryLogicalOp op, LExpr a, LExpr b) {
  return node_of(
      ast::node::OverloadedBinaryLogical{ast::Located<ast::BinaryLogicalOp>(op), std::move(a), std::move(b), {}});
}
LExpr u_shape(ast::ShapeOp op, LExpr a) {
  return node_of(ast::node::OverloadedShapeOp{ast::Located<ast::ShapeOp>(op), std::move(a), {}});
}
// The nullopt leaves the optional field empty. With it, the Max row of the dispatch table folds
// the whole of w, giving 4.0 and not one maximum per row or column.
LExpr u_fold_tensor(ast::OverloadedFoldOp op, LExpr a) {
  return node_of(ast::node::FoldTensorLike{ast::Located<ast::OverloadedFoldOp>(op), std::move(a), std::nullopt, {}});
}
LExpr at(const char* name, std::int64_t i) { return u_subscript(u_var(name), {u_int(i)}); }
// The offset alone ties the pattern to its variable; the hint is a display name. A null hint takes
// its own branch, so sym is never called with a null pointer.
LPattern hinted(std::uint64_t offset, const char* hint) {
  if (hint == nullptr) return LPattern(Pattern::bvar(offset));
  return LPattern(Pattern::bvar(offset, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{sym(hint)})));
}

// v = [1.5, 0.0, -2.0]; iv = [4, 5, 6]; scalar decision variable y.
Evaluator fixture() {
  // Three elements per array put subscripts 5 and 7 out of range, which is how the tests below
  // provoke a failure whose message and frame are known. The mixed signs in v matter too: the
  // filter, map and fold rows depend on them.
  Evaluator ev;
  ev.placeholder("v", sized_tensor(std::vector<std::int64_t>{3}, flt()), number_array({1.5, 0.0, -2.0}));
  // An integer array is needed beside v because range stops and slice bounds take integers: iv[5]
  // can stand there and still fail on evaluation.
  ev.placeholder("iv", sized_tensor(std::vector<std::int64_t>{3}, int_()),
                 number_array({std::int64_t{4}, std::int64_t{5}, std::int64_t{6}}));
  // As the first decision variable declared, y gets id 0, and expected texts spell it as
  // DecVar(DecisionVarId(0)).
  ev.decision_variable("y", {});
  return ev;
}

// Records a type by hand on nodes given straight to eval_typed. A test can thus state a type that
// inference would not have chosen, such as a tuple type on a list literal.
ast::Extension with_type(ast::Type t) { return ast::WithType{std::move(t), {}}; }
// Puts a finished value back into an expression. This is how a stuck value such as Q(0) becomes
// the head of an application, which no source literal could express.
LExpr stored(EvalValue v, ast::Type t) { return node_of(ast::node::Ext{make_ext_value(std::move(v), std::move(t))}); }

TEST(ExprEvalLambda, ApplicationSubstitutesTheArgumentAsAStoredValue) {
  Evaluator ev = fixture();
  // (lambda x: x + 1)(2) is 2 + 1.
  const auto applied = ev.eval(u_app(u_lam(add(u_v(), u_int(1))), u_int(2)));
  // The same sum written without a lambda serves as the reference. Comparing the two texts shows
  // that substitution adds nothing to the result, and the fixed text further down keeps both from
  // being wrong in the same way.
  const auto direct = ev.eval(add(u_int(2), u_int(1)));
  ASSERT_TRUE(applied.ok()) << failure_text(applied);
  EXPECT_EQ(text(applied.value()), text(direct.value()));
  EXPECT_EQ(text(applied.value()), "Function(Constant(Integer(3)))");

  // A tuple pattern binds both components; each enters the body by offset.
  const LExpr pair_lam = u_lam_pattern(LPattern(Pattern::tuple({hinted(0, "a"), hinted(1, "b")})),
                                       u_arith(BinaryNumericOp::Sub, u_bvar(0, 0), u_bvar(0, 1)));
  // Subtraction makes the order visible: offset 0 is 10 and offset 1 is 4, so the result is 6.
  // Swapped offsets would give -6.
  EXPECT_EQ(shown(ev.eval(u_app(pair_lam, u_tuple({u_int(10), u_int(4)})))), "Function(Constant(Integer(6)))");

  // Nested lambdas: the inner body still refers to the outer variable
  // after the outer application replaced it.
  const LExpr curried = u_lam(u_lam(u_arith(BinaryNumericOp::Sub, u_bvar(1, 0), u_bvar(0, 0))));
  // In u_bvar the first index counts enclosing lambdas outwards and the second is the offset
  // within one pattern. Here (1, 0) is the outer 10 and (0, 0) the inner 3, so the result is 7; an
  // index left unadjusted or swapped would give something else.
  EXPECT_EQ(shown(ev.eval(u_app(u_app(curried, u_int(10)), u_int(3)))), "Function(Constant(Integer(7)))");
}

TEST(ExprEvalLambda, AFailingBodySurfacesOnlyWhenApplied) {
  Evaluator ev = fixture();
  // This lambda is evaluated on its own, so its argument type is annotated; the applied one below
  // can do without. The failing subscript is the left operand, so it is reached before the
  // argument is used.
  const LExpr lam = u_lam(add(at("v", 5), u_v()), L(flt()));
  const auto value = ev.eval(lam);
  ASSERT_TRUE(value.ok()) << failure_text(value);
  // Evaluating a lambda yields a value that holds its body unevaluated. The body here fails for
  // whatever argument it gets, and still this step succeeds.
  EXPECT_EQ(value.value().kind(), ValueKind::Lam);

  const auto r = ev.eval(u_app(u_lam(add(at("v", 5), u_v())), u_float(1.0)));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "Index 5 is out of bounds for axis 0, which has size 3");
  // The subscript's frame, then the instantiated body's (the argument
  // printed as its value), then the head of the application.
  EXPECT_EQ(frame_texts(r.error()), (std::vector<std::string>{"EvalExpr `v[5]`", "EvalExpr `v[5] + Constant(Float(1.0))`"}));

  // Applied through apply_function_value, the same failure comes back.
  const auto applied = apply_function_value(value.value().as<ValueKind::Lam>(), F(2.0));
  ASSERT_FALSE(applied.ok());
  // The lambda value from the top of the test is reused. The second frame prints 2.0, not the 1.0
  // of the earlier application, because the body is instantiated anew with the argument of this
  // call.
  EXPECT_EQ(frame_texts(applied.error()), (std::vector<std::string>{"EvalExpr `v[5]`", "EvalExpr `v[5] + Constant(Float(2.0))`"}));
}

TEST(ExprEvalLambda, DisplayNamesFollowTheHintsInOffsetOrder) {
  Evaluator ev = fixture();
  struct Row {
    const char* what;
    // A null entry means a variable without a hint. The position in the vector becomes the offset
    // in the pattern.
    std::vector<const char*> hints;  // one per offset
    const char* name;                // "" for none
  } rows[] = {
      {"one hinted variable", {"i"}, "i"},
      {"one variable without hint", {nullptr}, ""},
      {"hints i and j", {"i", "j"}, "i_j"},
      {"a gap takes x and its position", {"i", nullptr, "k"}, "i_x1_k"},
      {"no hint at all", {nullptr, nullptr}, ""},
  };
  for (const Row& row : rows) {
    std::vector<LPattern> parts;
    std::vector<ast::Type> domain;
    for (std::size_t k = 0; k < row.hints.size(); ++k) {
      parts.push_back(hinted(k, row.hints[k]));
      domain.push_back(nat());
    }
    // A single variable is a bare pattern, not a tuple of one, and the annotated argument type has
    // to follow the same split: nat() for one hint, a tuple of naturals for more.
    LPattern pattern = parts.size() == 1 ? parts.front() : LPattern(Pattern::tuple(parts));
    const ast::Type arg = parts.size() == 1 ? nat() : tup(domain);
    // The body is a constant that mentions no variable, so the display name can come from the
    // pattern alone.
    const LExpr lam = node_of(ast::node::Lam{pattern, L(arg), u_int(0), ast::LaTeXMetadata{}});
    const auto r = ev.eval(lam);
    ASSERT_TRUE(r.ok()) << row.what << ": " << failure_text(r);
    // Names are joined by underscores in offset order, so {i, none, k} gives i_x1_k, where 1 is
    // the offset of the gap. The x form needs at least one real hint beside it: two variables
    // without hints give an empty name, not x0_x1.
    EXPECT_EQ(std::string(r.value().as<ValueKind::Lam>().name_hint.str()), row.name) << row.what;
  }
}

TEST(ExprEvalLambda, LambdaValuesCompareByTheirBodies) {
  Evaluator ev = fixture();
  // The pattern and the body vary while the argument type stays a natural number, so differences
  // between the resulting values come from the name or the body.
  const auto lam = [&](LPattern pattern, LExpr body) {
    return value_of(ev.eval(node_of(ast::node::Lam{std::move(pattern), L(nat()), std::move(body), ast::LaTeXMetadata{}})));
  };
  const EvalValue plus_one = lam(hinted(0, "i"), add(u_v(), u_int(1)));
  // Names do not matter; the body applied to a stuck argument does.
  EXPECT_TRUE(value_eq(plus_one, lam(hinted(0, "j"), add(u_v(), u_int(1)))));
  EXPECT_FALSE(value_eq(plus_one, lam(hinted(0, "i"), add(u_v(), u_int(2)))));
  EXPECT_TRUE(value_eq(lam(hinted(0, "i"), u_subscript(u_var("v"), {u_v()})),
                       lam(hinted(0, "k"), u_subscript(u_var("v"), {u_v()}))));
  // Values that compare equal must hash equal, or a hash container would store both. The hash
  // therefore has to leave the hint out, just as equality does.
  EXPECT_EQ(value_hash(plus_one), value_hash(lam(hinted(0, "j"), add(u_v(), u_int(1)))));
  // The printed form does show the hint, so two equal lambdas can print differently; text is no
  // substitute for value_eq here. The body is Neutral because it is shown with a stuck variable,
  // printed as i, in place of a real argument.
  EXPECT_EQ(text(plus_one), "Lam(λi. Neutral(i + Function(Constant(Integer(1)))))");
}

TEST(ExprEvalLambda, ApplyingAnythingButAFunctionFailsWithoutEvaluatingTheArgument) {
  Evaluator ev = fixture();
  const ast::SrcSpan where = span(7);
  // The argument would fail if it were evaluated.
  const LExpr bad_argument = ev.typed(at("v", 5));
  // The node is assembled from parts typed separately and given to eval_typed, so inference never
  // sees the number 2 applied as a function. The refusal tested here is the evaluator's own.
  const LExpr app = node_of(ast::node::App{ev.typed(u_int(2)), bad_argument, with_type(nat())}, where);
  const auto r = ev.eval_typed(app);
  ASSERT_FALSE(r.ok());
  const auto* e = std::get_if<compiler_error::InvalidApplication>(&r.error().error.v);
  ASSERT_NE(e, nullptr) << r.error().error.message();
  EXPECT_EQ(text(e->head), "Constant(Integer(2))");
  EXPECT_EQ(e->loc, where);
  // The empty stack is the evidence that the argument was left alone: a failure of v[5] would have
  // brought its own frame. The refused application is the outermost expression, which adds none.
  EXPECT_TRUE(r.error().call_stack.frames.empty());

  // A stuck head records the application.
  const LExpr stuck = node_of(
      ast::node::App{stored(Q(0), arr(nat(), nat())), ev.typed(u_int(4)), with_type(nat())});
  const auto s = ev.eval_typed(stuck);
  ASSERT_TRUE(s.ok()) << failure_text(s);
  EXPECT_EQ(s.value().kind(), ValueKind::Neutral);
  // Comparing kind names checks that the neutral value is an application. The head and the
  // argument it recorded take no part in this comparison.
  EXPECT_EQ(function_value_kind_name(s.value().as<ValueKind::Neutral>()),
            function_value_kind_name(fv::app(Q(0), I(4))));
}

TEST(ExprEvalLambda, DanglingBoundVariablesAndSignatures) {
  Evaluator ev = fixture();
  const ast::SrcSpan where = span(3);
  // The node stands under no lambda, so index 1 has no binder to refer to. It is evaluated
  // directly, and the error must return both parts of the index and the span unchanged.
  const auto r = ev.eval_typed(node_of(ast::node::BVar{ast::BoundVar{1, 2}, with_type(nat())}, where));
  ASSERT_FALSE(r.ok());
  const auto* e = std::get_if<compiler_error::DanglingBoundVariable>(&r.error().error.v);
  ASSERT_NE(e, nullptr) << r.error().error.message();
  EXPECT_EQ(e->index, (ast::BoundVar{1, 2}));
  EXPECT_EQ(e->loc, where);

  // A signature evaluates as its body; the frame of a failure names the
  // body, not the annotated node.
  EXPECT_EQ(shown(ev.eval(u_sig(add(u_int(1), u_int(2)), L(nat())))), "Function(Constant(Integer(3)))");
  const auto failed = ev.eval(u_sig(at("v", 5), L(flt())));
  ASSERT_FALSE(failed.ok());
  // One frame, not two: the signature is transparent, so the failing subscript is named once and
  // the annotation leaves no trace.
  EXPECT_EQ(frame_texts(failed.error()), (std::vector<std::string>{"EvalExpr `v[5]`"}));
}

TEST(ExprEvalLambda, StuckOperandsOfViewsAndNotAreRecorded) {
  Evaluator ev = fixture();
  struct Row {
    const char* what;
    LExpr lam;
    // What the body must record when its operand is Q(0). The operand is stuck, so the operation
    // cannot be carried out and has to be kept for later.
    FunctionValue expected;
  } rows[] = {
      {"rows", u_lam(u_rows(u_v()), L(sized_tensor(std::vector<std::int64_t>{2, 2}, nat()))),
       fv::unary_collection(FunctionValueKind::Rows, Q(0))},
      {"indices", u_lam(u_indices(u_v()), L(sized_tensor(std::vector<std::int64_t>{2}, nat()))),
       fv::unary_collection(FunctionValueKind::Indices, Q(0))},
      {"to set", u_lam(u_to_set(u_v()), L(sized_tensor(std::vector<std::int64_t>{2}, nat()))),
       fv::unary_collection(FunctionValueKind::ToSet, Q(0))},
      {"unique", u_lam(u_unique(u_v()), L(sized_tensor(std::vector<std::int64_t>{2}, nat()))),
       fv::unary_collection(FunctionValueKind::Unique, Q(0))},
      {"enumerate", u_lam(u_enumerate(u_v()), L(sized_tensor(std::vector<std::int64_t>{2}, nat()))),
       fv::unary_collection(FunctionValueKind::Enumerate, Q(0))},
      {"ndenumerate", u_lam(u_ndenumerate(u_v()), L(sized_tensor(std::vector<std::int64_t>{2}, nat()))),
       fv::unary_collection(FunctionValueKind::NDEnumerate, Q(0))},
      {"not", u_lam(u_not(u_v()), L(bool_())), fv::unary_logical(Q(0))},
  };
  for (const Row& row : rows) {
    const auto lam = ev.eval(row.lam);
    ASSERT_TRUE(lam.ok()) << row.what << ": " << failure_text(lam);
    // The lambda is evaluated first and then applied to Q(0), which places a stuck operand in the
    // body. Unlike apply_function_value, apply returns the value itself and not a result to test
    // with ok().
    const EvalValue out = lam.value().as<ValueKind::Lam>().apply(Q(0));
    ASSERT_EQ(out.kind(), ValueKind::Neutral) << row.what << ": " << text(out);
    // The expected function value is wrapped as a neutral value so that both sides print in the
    // same form; the comparison is between texts.
    EXPECT_EQ(text(out), text(EvalValue::neutral(row.expected))) << row.what;
  }
}

TEST(ExprEvalLiterals, ScalarsTuplesSlicesAndRanges) {
  Evaluator ev = fixture();
  struct Row {
    const char* what;
    LExpr expr;
    const char* shown;
  } rows[] = {
      {"integer", u_int(-4), "-4"},
      {"float", u_float(2.5), "Constant(Float(2.5))"},
      {"string", u_str("ab"), "ab"},
      {"tuple in order", u_tuple({u_int(1), u_str("a"), u_tuple({})}), "(1, a, ())"},
      {"range with a stop", u_range(u_int(3)), "{0, 1, 2}"},
      {"range with start and stop", u_range2(u_int(2), u_int(5)), "{2, 3, 4}"},
      {"range with a step", u_range3(u_int(10), u_int(0), u_int(-4)), "{10, 6, 2}"},
      {"slice with a stop only", u_slice(std::nullopt, u_int(2), std::nullopt),
       "Slice(Slice { start: None, stop: Some(Constant(Integer(2))), step: None })"},
      {"slice in full", u_slice(u_int(0), u_int(3), u_int(2)),
       "Slice(Slice { start: Some(Constant(Integer(0))), stop: Some(Constant(Integer(3))), step: "
       "Some(Constant(Integer(2))) })"},
  };
  // Ranges leave out their stop: 2 to 5 gives {2, 3, 4}. With step -4 from 10 the members are 10,
  // 6 and 2, and the next, -2, is past the stop 0. A plain integer prints bare, as -4, while the
  // same kind of value inside a slice prints in its full form.
  for (const Row& row : rows) EXPECT_EQ(shown(ev.eval(row.expr)), row.shown) << row.what;

  // Operands are evaluated in order; the first failure is returned with
  // its frame, and nothing after it is evaluated.
  struct Failing {
    const char* what;
    LExpr expr;
    const char* subscript;  // the innermost frame's expression
  } failing[] = {
      {"tuple component", u_tuple({u_int(1), at("v", 5), at("v", 7)}), "v[5]"},
      {"range stop", u_range(u_arith(BinaryNumericOp::Add, at("iv", 5), u_int(0))), "iv[5]"},
      {"slice stop", u_slice(std::nullopt, at("iv", 5), at("iv", 7)), "iv[5]"},
  };
  for (const Failing& f : failing) {
    const auto r = ev.eval(f.expr);
    ASSERT_FALSE(r.ok()) << f.what;
    // The message names index 5. Had a later operand such as v[7] been evaluated and reported
    // instead, it would name index 7, so this also checks that the first failure ends the
    // evaluation.
    EXPECT_EQ(r.error().error.message(), "Index 5 is out of bounds for axis 0, which has size 3") << f.what;
    // Just the first frame is compared, since it is the innermost. Cases differ in what follows:
    // the range stop wraps iv[5] in an addition, which adds a frame of its own.
    EXPECT_EQ(frame_texts(r.error()).front(), std::string("EvalExpr `") + f.subscript + "`") << f.what;
  }

  // A zero step is the range evaluator's refusal.
  EXPECT_EQ(failure_text(ev.eval(u_range3(u_int(0), u_int(3), u_int(0)))),
            ev.eval(u_range3(u_int(0), u_int(3), u_int(0))).error().error.message());
}

TEST(ExprEvalLiterals, DictionaryLiteralsAreRefused) {
  Evaluator ev = fixture();
  // The refusal concerns the literal form. A dictionary built by u_gendict does evaluate, as the
  // dictionary keys row of the dispatch table shows.
  const auto r = ev.eval(u_dict({{u_str("a"), u_int(1)}}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::Impossible);
  EXPECT_EQ(r.error().error.code().text(), "E-CE0007");
  EXPECT_EQ(r.error().error.message(), "Internal error: not yet implemented: Dict evaluation not implemented.");
}

// A list literal node with the given recorded type, its elements typed.
LExpr list_as(const Evaluator& ev, std::vector<LExpr> elements, ast::Type type, ast::SrcSpan s = {}) {
  // Elements are typed one at a time and the list node itself is not, so the type given by the
  // caller is never reconciled with them. Tests rely on this to record lengths and forms that the
  // elements contradict.
  std::vector<LExpr> typed;
  for (const LExpr& e : elements) typed.push_back(ev.typed(e));
  return node_of(ast::node::List{std::move(typed), with_type(std::move(type))}, s);
}

TEST(ExprEvalLiterals, ListLiteralsFollowTheirRecordedType) {
  Evaluator ev = fixture();
  // An inferred dimension states no length, so the number of elements decides it and no length
  // mismatch can arise on that axis.
  const auto any = ast::DimensionSpec::inferred();
  const auto vec = [&](std::vector<std::int64_t> dims) { return sized_tensor(dims, nat()); };
  struct Row {
    const char* what;
    LExpr list;
    const char* shown;
  } rows[] = {
      {"empty, unsized", list_as(ev, {}, tensor(std::vector<ast::DimensionSpec>{any}, nat())), "[0]"},
      {"three of three", list_as(ev, {u_int(1), u_int(2), u_int(3)}, vec({3})), "[3] 1 2 3"},
      {"rows stacked", ev.typed(u_list({u_list({u_int(1), u_int(2)}), u_list({u_int(3), u_int(4)})})),
       "[2,2] 1 2 3 4"},
      {"rows of a sized type", ev.typed(u_sig(u_list({u_list({u_int(5)}), u_list({u_int(6)})}), L(vec({2, 1})))),
       "[2,1] 5 6"},
      {"no rows, two axes", list_as(ev, {}, tensor(std::vector<ast::DimensionSpec>{any, any}, nat())), "[0]"},
  };
  // Nested rows are stacked with the last axis varying fastest, so [[1, 2], [3, 4]] prints as
  // shape [2,2] followed by 1 2 3 4. An empty literal gives shape [0] even when its type has two
  // axes, so the number of axes in the value can be smaller than in the type.
  for (const Row& row : rows) EXPECT_EQ(shown(ev.eval_typed(row.list)), row.shown) << row.what;

  // Jagged literals: one level over the values, or the rows nested.
  const auto flat = ev.eval_typed(list_as(ev, {u_int(1), u_int(2)}, jagged(std::vector<ast::DimensionSpec>{any}, nat())));
  ASSERT_TRUE(flat.ok()) << failure_text(flat);
  EXPECT_EQ(text(flat.value()),
            "JaggedArray(JaggedArray { data: [Constant(Integer(1)), Constant(Integer(2))], dim: 1 })");
  // The signature supplies the jagged type, under which rows of one and two elements may stand
  // side by side. The dim checked below counts levels of nesting, not rows; this literal happens
  // to have two of each.
  const auto nested = ev.eval(u_sig(u_list({u_list({u_int(1)}), u_list({u_int(2), u_int(3)})}),
                                    L(jagged(std::vector<ast::DimensionSpec>{any, any}, nat()))));
  ASSERT_TRUE(nested.ok()) << failure_text(nested);
  EXPECT_EQ(nested.value().as<ValueKind::JaggedArray>().dim(), 2u);
}

TEST(ExprEvalLiterals, ListLiteralShapeFailures) {
  Evaluator ev = fixture();
  const ast::SrcSpan where = span(4);
  // Two declared, none given.
  const auto empty = ev.eval_typed(list_as(ev, {}, sized_tensor(std::vector<std::int64_t>{2}, nat()), where));
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().error.message(),
            "The tensor literal must have 2 element(s) along its first dimension, but has 0");
  // The evaluator reports a length mismatch as a type error carried inside the compiler error.
  // std::get throws if another alternative is held, which fails the test instead of reading the
  // wrong member.
  const auto& mismatch = std::get<typing::TypeError>(empty.error().error.v);
  EXPECT_EQ(std::get<typing::te::FirstDimensionMismatch>(mismatch.v).loc, where);
  // The mismatch belongs to the outermost literal and no element was evaluated, so there is no
  // frame; the place is given by the span in the error.
  EXPECT_TRUE(empty.error().call_stack.frames.empty());

  // Four declared, three given: refused before any element is evaluated
  // (the second would fail).
  const auto short_list =
      ev.eval_typed(list_as(ev, {u_float(1), at("v", 5), u_float(3)}, sized_tensor(std::vector<std::int64_t>{4}, flt())));
  EXPECT_EQ(failure_text(short_list),
            "The tensor literal must have 4 element(s) along its first dimension, but has 3");

  // An element that fails stops the literal with the element's frame.
  const auto failing =
      ev.eval_typed(list_as(ev, {u_float(1), at("v", 5), at("v", 7)}, sized_tensor(std::vector<std::int64_t>{3}, flt())));
  ASSERT_FALSE(failing.ok());
  // A single v[5] frame shows two things: the literal, being outermost, adds none, and v[7] after
  // it was not reached.
  EXPECT_EQ(frame_texts(failing.error()), (std::vector<std::string>{"EvalExpr `v[5]`"}));

  // Recorded types a list literal cannot have.
  const auto as_tuple = ev.eval_typed(list_as(ev, {u_int(1), u_int(2)}, tup({nat(), nat()})));
  // Two elements against a tuple of two naturals agree in number and type, and the literal is
  // still refused: the form of the recorded type is decisive. The message prints the elements and
  // that type.
  EXPECT_EQ(failure_text(as_tuple),
            "Internal error: Inconsistent types! List literal found, but got literal 1, 2 of type "
            "Tuple[natural, natural].");
  const auto no_axis = ev.eval_typed(list_as(ev, {u_int(1)}, sized_tensor(std::vector<std::int64_t>{}, nat())));
  // A type with no axes has no first dimension to hold the one element against, so it is refused
  // as an internal error, not as a length mismatch. The jagged case below is its counterpart with
  // no levels.
  EXPECT_EQ(failure_text(no_axis), "Internal error: Empty tensor shape on tensor literal.");
  const auto no_level =
      ev.eval_typed(list_as(ev, {u_int(1)}, jagged(std::vector<ast::DimensionSpec>{}, nat())));
  EXPECT_EQ(failure_text(no_level), "Internal error: Empty jagged array shape on tensor literal.");
}

TEST(ExprEvalDispatch, EveryKindReachesItsEvaluator) {
  Evaluator ev = fixture();
  // As a collection, N stands for the naturals below it, {0, 1, 2}; the flat_map, to set and
  // dictionary keys rows iterate over it that way.
  ev.placeholder("N", nat(), number(ast::Number(std::int64_t{3})));
  // The four values fill the shape row by row, so w is [[1.0, 2.0], [3.0, 4.0]] and its row 1 is
  // 3.0 and 4.0. The count has to match the shape, or from_shape_vec yields no array for value()
  // to return.
  ev.placeholder("w", sized_tensor(std::vector<std::int64_t>{2, 2}, flt()), [] {
    std::vector<model::ElementValue> xs;
    for (double d : {1.0, 2.0, 3.0, 4.0}) xs.emplace_back(model::ElementValue::Variant(ast::Number(d)));
    return model::PlaceholderValue::element_array(model::make_shared_value(
        ast::NdArray<model::ElementValue>::from_shape_vec({2, 2}, std::move(xs)).value()));
  }());
  ev.category_label("C", {model::PrimValue::string("a"), model::PrimValue::string("b")});
  // Left without an argument type because it is used at two: the map row applies it to the floats
  // of v, the dictionary row to the naturals below N.
  const LExpr twice = u_lam(mul(u_v(), u_int(2)));
  // The comparison is strict, so filtering v drops 0.0 along with -2.0 and leaves 1.5.
  const LExpr positive = u_lam(u_compare(ComparisonOp::Gt, u_v(), u_float(0)));
  // The right operand of the logical or contains v[5], which would fail, so Bool(true) also shows
  // that it is skipped once the left operand has decided. The two comparison rows differ in their
  // operands: v[1] is a known number and gives a truth value, while y is unknown and leaves a
  // comparison to be kept.
  struct Row {
    const char* what;
    LExpr expr;
    const char* shown;
  } rows[] = {
      {"binary numeric", add(u_int(2), mul(u_int(3), u_int(4))), "Function(Constant(Integer(14)))"},
      {"unary numeric", u_unary(ast::UnaryNumericOp::Neg, u_int(3)), "Function(Constant(Integer(-3)))"},
      {"not", u_not(u_compare(ComparisonOp::Lt, u_int(1), u_int(2))), "Bool(false)"},
      {"static comparison", u_compare(ComparisonOp::Leq, at("v", 1), u_float(0)), "Bool(true)"},
      {"dynamic comparison", u_compare(ComparisonOp::Leq, u_var("y"), u_float(1)),
       "Comparison(Function(DecVar(DecisionVarId(0))) <= Constant(Float(1.0)))"},
      {"logical or decided by the left operand",
       u_logical(ast::BinaryLogicalOp::Or, u_compare(ComparisonOp::Eql, u_int(1), u_int(1)),
                 u_compare(ComparisonOp::Gt, at("v", 5), u_float(0))),
       "Bool(true)"},
      {"numeric fold", u_sum(u_var("v")), "Function(Constant(Float(-0.5)))"},
      {"fold of a tensor", u_fold_tensor(ast::OverloadedFoldOp::Max, u_var("w")), "Function(Constant(Float(4.0)))"},
      {"shape", u_shape(ast::ShapeOp::shape(), u_var("w")), "(2, 2)"},
      {"len_at", u_shape(ast::ShapeOp::len_at(ast::Located<std::uint64_t>(1)), u_var("w")), "2"},
      {"map", u_map(twice, u_var("v")),
       "[3] Function(Constant(Float(3.0))) Function(Constant(Float(0.0))) Function(Constant(Float(-4.0)))"},
      {"filter", u_filter(positive, u_var("v")), "{Constant(Float(1.5))}"},
      {"flat_map", u_flat_map(u_lam(u_range(u_v())), u_var("N")), "{0, 0, 1}"},
      {"roll", u_roll(u_var("v"), u_int(1), std::nullopt),
       "[3] Constant(Float(-2.0)) Constant(Float(1.5)) Constant(Float(0.0))"},
      {"rows", u_subscript(u_rows(u_var("w")), {u_int(1)}), "[2] Constant(Float(3.0)) Constant(Float(4.0))"},
      {"indices", u_indices(u_var("v")), "{0, 1, 2}"},
      {"enumerate", u_enumerate(u_labels("C")), "{(0, a), (1, b)}"},
      {"ndenumerate", u_subscript(u_ndenumerate(u_var("v")), {u_int(2)}), "((2), Constant(Float(-2.0)))"},
      {"subscript", at("v", 0), "Constant(Float(1.5))"},
      {"to set", u_to_set(u_var("N")), "{0, 1, 2}"},
      {"unique", u_unique(u_list({u_int(2), u_int(1), u_int(2)})), "{2, 1}"},
      {"dictionary keys", u_dict_op(ast::DictOpKind::Keys, u_gendict(u_var("N"), twice)), "{0, 1, 2}"},
      {"generated array", u_genarray(u_lam(mul(u_v(), u_v())), {u_int(3)}),
       "[3] Function(Constant(Integer(0))) Function(Constant(Integer(1))) Function(Constant(Integer(4)))"},
      {"category labels", u_labels("C"), "{a, b}"},
      {"category label count", u_label_count("C"), "2"},
  };
  // Some results worked out: the sum of v is 1.5 + 0.0 - 2.0 = -0.5. The flat_map over 0, 1, 2
  // joins range(0), range(1) and range(2), that is nothing, then 0, then 0 and 1, giving {0, 0, 1}
  // with the duplicate kept. Rolling by 1 moves the last element to the front. Unique keeps the
  // order of first appearance, so 2, 1, 2 gives {2, 1} and is not sorted.
  for (const Row& row : rows) EXPECT_EQ(shown(ev.eval(row.expr)), row.shown) << row.what;
}

}  // namespace expr_eval_test
}  // namespace corvane::compiler
