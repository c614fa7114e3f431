// Inference of the operator kinds through the checker: operand order, the
// resolver's frames under the entry's Infer frames, the evidence stored in
// the typed node, pending arguments, and chains a million levels deep.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/array_checks.h"
#include "corvane_typing/binary_numeric.h"
#include "corvane_typing/tests/overload_fixtures.h"
#include "corvane_typing/tests/spine_fixtures.h"
#include "support/tests/deep_depth.h"

namespace corvane::typing::testing {
namespace operator_rules_test {

// The node carries plain `LaTeXMetadata`, which marks it as not yet typed; inference answers with
// a node whose extension is `WithTypeAndDictionary`. The two spans are kept apart on purpose:
// `op_span` belongs to the operator and is what resolution failures point at, while `s` belongs to
// the whole expression.
LExpr u_binary(BinaryNumericOp op, LExpr a, LExpr b, SrcSpan op_span = {}, SrcSpan s = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(op, op_span), std::move(a),
                                                        std::move(b), LaTeXMetadata{}}),
               s);
}
LExpr u_unary(UnaryNumericOp op, LExpr a, SrcSpan op_span = {}) {
  return LExpr(
      Expr::make(node::OverloadedUnaryNumeric{Located<UnaryNumericOp>(op, op_span), std::move(a), LaTeXMetadata{}}));
}
LExpr u_logical(BinaryLogicalOp op, LExpr a, LExpr b, SrcSpan op_span = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryLogical{Located<BinaryLogicalOp>(op, op_span), std::move(a),
                                                        std::move(b), LaTeXMetadata{}}));
}
// The operator's span is a required argument here, because the failure table compares the span of
// the resolver's frame.
LExpr u_not_at(LExpr a, SrcSpan op_span) {
  return LExpr(Expr::make(
      node::OverloadedUnaryLogical{Located<UnaryLogicalOp>(UnaryLogicalOp::Not, op_span), std::move(a), {}}));
}
LExpr u_shape(ShapeOp op, LExpr a, SrcSpan op_span = {}, SrcSpan s = {}) {
  return LExpr(Expr::make(node::OverloadedShapeOp{Located<ShapeOp>(op, op_span), std::move(a), LaTeXMetadata{}}), s);
}

// This returns a reference, not a copy, so callers pass the value of a result that is still in
// scope.
const WithTypeAndDictionary& typed_ext_of(const LExpr& e) {
  return ast::get<WithTypeAndDictionary>(ast::node_extension(e.inner));
}

// The bindings are chosen so that answers can be told apart. `S` and `T` differ in element type,
// so union and intersection print differently; `x` is dynamic, so its `!` must survive; `A` has
// two axes, so position 1 exists and position 5 does not.
TypingContext operands() {
  return context({{"n", nat()},
                  {"x", dyn(ScalarKind::Float)},
                  {"b", bool_()},
                  {"S", set(nat())},
                  {"T", set(int_())},
                  {"A", tensor(std::vector<DimensionSpec>{dim("N"), dim("M")}, nat())}});
}

TEST(OperatorRules, TypedNodesCarryTheResolversAnswer) {
  TypingContext cx = operands();
  struct Case {
    const char* name;
    LExpr expr;
    const char* type;
    const char* evidence;  // null: not compared here
  } cases[] = {
      {"n + 1", u_binary(BinaryNumericOp::Add, u_var("n"), u_int(1)), "natural", "Scalar"},
      {"x / n", u_binary(BinaryNumericOp::Div, u_var("x"), u_var("n")), "float!", "Scalar"},
      {"2.5 * A", u_binary(BinaryNumericOp::Mul, u_float(2.5), u_var("A")), "Array[N, M; float]", nullptr},
      {"-n", u_unary(UnaryNumericOp::Neg, u_var("n")), "int", "Scalar(Natural)"},
      {"abs(x)", u_unary(UnaryNumericOp::Abs, u_var("x")), "float!", "Scalar(Float)"},
      {"!b", u_not(u_var("b")), "bool", "Bool"},
      {"S & T", u_logical(BinaryLogicalOp::And, u_var("S"), u_var("T")), "Set[natural]", "Set"},
      {"S | T", u_logical(BinaryLogicalOp::Or, u_var("S"), u_var("T")), "Set[int]", "Set"},
      {"b ^ b", u_logical(BinaryLogicalOp::Xor, u_var("b"), u_var("b")), "bool", "Bool"},
  };
  for (const auto& c : cases) {
    auto r = cx.infer(c.expr);
    // The streamed text is evaluated only when the assertion fails, so `r.error()` is not touched
    // on a successful result.
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().error.message();
    EXPECT_EQ(printed(r.value()), c.type) << c.name;
    // The row for `2.5 * A` leaves the evidence out; the same product is compared with the
    // resolver's own record after the loop.
    if (c.evidence) {
      EXPECT_EQ(debug(typed_ext_of(r.value()).dictionary), c.evidence) << c.name;
    }
  }
  // The whole node: typed operands, the located operator, the evidence.
  auto r = cx.infer(u_binary(BinaryNumericOp::Mul, u_float(2.5), u_var("A"), span(2), span(1)));
  ASSERT_TRUE(r.ok());
  // `n` points into `r`, so it must not be used once `r` is assigned again for the shape query
  // below.
  const auto& n = r.value().inner.as<node::OverloadedBinaryNumeric>();
  EXPECT_EQ(n.op.src_span, span(2));
  EXPECT_EQ(r.value().src_span, span(1));
  EXPECT_EQ(printed(n.lhs), "float");
  EXPECT_EQ(printed(n.rhs), "Array[N, M; natural]");
  // The expected evidence comes from resolving the typed operands' types a second time, here with
  // an empty span, and is compared by content. The element types float and natural join to float,
  // which is how `Array[N, M; natural]` times 2.5 becomes `Array[N, M; float]`.
  auto resolved = resolve_binary_numeric(flt(), type_of(n.rhs), BinaryNumericOp::Mul, SrcSpan());
  EXPECT_TRUE(typed_ext_of(r.value()).dictionary->equals(*make_evidence(resolved.value().second)));

  // A shape query hands the operator's span to its check and stores its record.
  LExpr len = u_shape(ShapeOp::len_at(Located<std::uint64_t>(1)), u_var("A"), span(3));
  r = cx.infer(len);
  ASSERT_TRUE(r.ok()) << r.error().error.message();
  // The check is run directly on the typed argument's type, so the type and record stored by
  // inference are measured against the check's own answer and not against fixed text.
  auto direct = typing_check_tensor_like_op(type_of(r.value().inner.as<node::OverloadedShapeOp>().arg),
                                            ShapeOp::len_at(Located<std::uint64_t>(1)), span(3));
  EXPECT_TRUE(structural_eq(type_of(r.value()), direct.value().first));
  EXPECT_TRUE(typed_ext_of(r.value()).dictionary->equals(*make_evidence(direct.value().second)));
  EXPECT_FALSE(failure(cx.infer(u_shape(ShapeOp::len_at(Located<std::uint64_t>(5)), u_var("A"), span(3))))
                   .call_stack.frames.empty());
}

TEST(OperatorRules, ResolverFailuresSitUnderTheEntryFrames) {
  TypingContext cx = operands();
  struct Case {
    const char* name;
    LExpr expr;
    const char* message;
    Frames frames;
  } cases[] = {
      {"n + \"a\"", u_binary(BinaryNumericOp::Add, u_var("n"), u_str("a"), span(4)),
       "`numeric operator +` is not supported between types `natural` and `Literal[\"a\"]`",
       {"CheckBinaryNumericOp", "Infer", "Infer"}},
      {"abs(\"a\")", u_unary(UnaryNumericOp::Abs, u_str("a"), span(4)),
       "`numeric operator abs` is not supported for type `Literal[\"a\"]`", {"CheckUnaryNumericOp", "Infer", "Infer"}},
      {"!n", u_not_at(u_var("n"), span(4)), "`logical operator !` is not supported for type `natural`",
       {"CheckUnaryLogicalOp", "Infer", "Infer"}},
      {"S && b", u_logical(BinaryLogicalOp::And, u_var("S"), u_var("b"), span(4)),
       "`logical operator &&` is not supported between types `Set[natural]` and `bool`",
       {"CheckBinaryLogicalOp", "Infer", "Infer"}},
      {"len_at of a scalar", u_shape(ShapeOp::shape(), u_var("n"), span(4)), nullptr,
       {"CheckTensorLikeOp", "Infer", "Infer"}},
      // The inner operator's failure keeps its frames; the outer adds two Infer.
      {"-(n + \"a\")", u_unary(UnaryNumericOp::Neg, u_binary(BinaryNumericOp::Add, u_var("n"), u_str("a"), span(4))),
       "`numeric operator +` is not supported between types `natural` and `Literal[\"a\"]`",
       {"CheckBinaryNumericOp", "Infer", "Infer", "Infer", "Infer"}},
  };
  // Frames are listed innermost first: one from the resolver, then two `Infer` per operator level.
  // For `-(n + "a")` that makes 1 + 2 + 2 = 5, and the negation adds no check frame because its
  // operand never got a type to resolve.
  for (const auto& c : cases) {
    const TypingError& e = failure(cx.infer(c.expr));
    // A row with a null message still has its frames and the operator's span compared.
    if (c.message) {
      EXPECT_EQ(e.error.message(), c.message) << c.name;
    }
    EXPECT_EQ(frames(e), c.frames) << c.name;
    // The resolver's frame and error carry the operator's span.
    EXPECT_EQ(frame_span(e.call_stack.frames[0]), span(4)) << c.name;
  }
}

TEST(OperatorRules, OperandsLeftBeforeRight) {
  TypingContext cx = operands();
  // Both fail: the left one is reported and the right never looked at.
  const TypingError& both = failure(
      cx.infer(u_binary(BinaryNumericOp::Sub, u_var("missing_left"), u_var("missing_right"), span(4))));
  EXPECT_EQ(error_as<te::UnboundVariable>(both).name, Symbol::intern("missing_left"));
  // Two `Infer` frames come from the variable and two from the subtraction around it. No
  // `CheckBinaryNumericOp` frame appears, since resolution starts only after both operands are
  // typed.
  EXPECT_EQ(frames(both), (Frames{"Infer", "Infer", "Infer", "Infer"}));
  // A right operand whose inference would stop the checker is never reached.
  EXPECT_NO_THROW((void)failure(
      cx.infer(u_logical(BinaryLogicalOp::And, u_var("missing_left"), u_range(u_int(3)), span(4)))));
  // Only the right fails: its failure, not a resolution error.
  const TypingError& right =
      failure(cx.infer(u_binary(BinaryNumericOp::Add, u_str("a"), u_var("missing_right"), span(4))));
  // The string on the left could not be added to a number, but that is found only at resolution.
  // Its inference succeeds, so the unbound name on the right is what gets reported.
  EXPECT_EQ(error_as<te::UnboundVariable>(right).name, Symbol::intern("missing_right"));
}

TEST(OperatorRules, PendingArguments) {
  TypingContext cx = operands();
  // A shape query is refused before its operand is inferred (the operand
  // would fail).
  const TypingError& shape = failure(cx.infer(u_app(u_shape(ShapeOp::shape(), u_var("missing")), u_int(3))));
  EXPECT_EQ(error_as<te::ExpectedFunction>(shape).got, "a shape or dimension expression");
  // The innermost frame is `Infer`, not the `InferSupertype` of the operators below, which shows
  // that the refusal happens at the shape node and not after its type is known.
  EXPECT_EQ(frames(shape).front(), "Infer");
  // The other operators are typed first and fail in the common tail.
  struct Case {
    const char* name;
    LExpr fn;
    const char* got;
  } cases[] = {
      {"-x", u_unary(UnaryNumericOp::Neg, u_var("n")), "an expression of type `int`"},
      {"n + n", u_binary(BinaryNumericOp::Add, u_var("n"), u_var("n")), "an expression of type `natural`"},
      {"!b", u_not(u_var("b")), "an expression of type `bool`"},
      {"S | T", u_logical(BinaryLogicalOp::Or, u_var("S"), u_var("T")), "an expression of type `Set[int]`"},
  };
  for (const auto& c : cases) {
    // The operator node is typed without regard to the pending argument, and its result type then
    // appears in the error. Negating a natural gives int, for example, so the text names `int`.
    const TypingError& e = failure(cx.infer(u_app(c.fn, u_int(3))));
    EXPECT_EQ(error_as<te::ExpectedFunction>(e).got, c.got) << c.name;
    EXPECT_EQ(frames(e).front(), "InferSupertype") << c.name;
    // The argument 3 must still be recorded in the error, although the function position failed.
    EXPECT_EQ(error_as<te::ExpectedFunction>(e).arg_types.size(), 1u) << c.name;
  }
}

TEST(OperatorRules, CheckingFallsBackOnInference) {
  TypingContext cx = operands();
  // The sum infers as natural, which is accepted where float is wanted, and the checked node then
  // has type float. The next case infers as float!, which is not accepted as a static float, and
  // `Check` is its outermost frame.
  EXPECT_EQ(printed(success(cx.check(u_binary(BinaryNumericOp::Add, u_var("n"), u_int(1)), L(flt())))), "float");
  const TypingError& e = failure(cx.check(u_binary(BinaryNumericOp::Add, u_var("x"), u_int(1)), L(flt())));
  EXPECT_EQ(frames(e).back(), "Check");
}

TEST(DeepOperators, SumChainAndNegationChain) {
  // The tree is as deep as this number, so a checker that used native stack for each level would
  // overflow once the depth is large enough.
  const std::size_t depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  TypingContext cx = context({{"x", nat()}});
  // e = e + x, as a Python loop builds it.
  LExpr sum = u_var("x");
  for (std::size_t i = 0; i < depth; ++i) sum = u_binary(BinaryNumericOp::Add, std::move(sum), u_var("x"));
  EXPECT_EQ(printed(success(cx.infer(sum))), "natural");
  EXPECT_EQ(printed(success(cx.check(sum, L(flt())))), "float");

  LExpr neg = u_var("x");
  for (std::size_t i = 0; i < depth; ++i) neg = u_unary(UnaryNumericOp::Neg, std::move(neg));
  // The first negation turns natural into int and the later ones keep int, so the answer does not
  // depend on the depth.
  EXPECT_EQ(printed(success(cx.infer(neg))), "int");

  // A failure at the bottom comes back with every level's frames.
  LExpr bad = u_str("a");
  for (std::size_t i = 0; i < depth; ++i) bad = u_binary(BinaryNumericOp::Add, std::move(bad), u_var("x"));
  const TypingError& e = failure(cx.infer(bad));
  // The string literal itself infers without a frame. The lowest sum adds one resolver frame, and
  // each of the `depth` sums adds two `Infer`: a depth of 3 gives 1 + 6 = 7.
  EXPECT_EQ(e.call_stack.frames.size(), 1 + 2 * depth);
}

}  // namespace operator_rules_test
}  // namespace corvane::typing::testing
