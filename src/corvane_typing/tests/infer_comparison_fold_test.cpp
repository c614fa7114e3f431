// The inference rules of comparisons and folds through the checker: types
// and evidence of typed nodes, the operator's span for comparisons and
// numeric folds and the node's for tensor folds, the order in which
// operands are inferred, pending arguments, and the frames of failures.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_typing/infer_comparison.h"
#include "spine_fixtures.h"

namespace corvane::typing {
namespace infer_comparison_fold_test {

using namespace testing;

LExpr u_cmp(ComparisonOp op, LExpr l, LExpr r, SrcSpan op_span = span(20), SrcSpan s = span(21)) {
  return LExpr(Expr::make(node::OverloadedComparison{
                   Comparison{Located<ComparisonOp>(op, op_span), std::move(l), std::move(r), LaTeXMetadata{}}}),
               s);
}
LExpr u_fold(OverloadedFoldOp op, LExpr x, SrcSpan op_span = span(30), SrcSpan s = span(31)) {
  return LExpr(Expr::make(node::OverloadedNumericFold{Located<OverloadedFoldOp>(op, op_span), std::move(x),
                                                      LaTeXMetadata{}}),
               s);
}
LExpr u_tensor_fold(OverloadedFoldOp op, LExpr x, std::optional<std::vector<Located<std::uint64_t>>> axis,
                    SrcSpan s = span(41)) {
  return LExpr(Expr::make(node::FoldTensorLike{Located<OverloadedFoldOp>(op, span(40)), std::move(x),
                                               std::move(axis), LaTeXMetadata{}}),
               s);
}

const ast::Evidence& dictionary_of(const LExpr& typed) {
  return ast::get<WithTypeAndDictionary>(node_extension(typed.inner)).dictionary;
}

TypingContext model() {
  return context({{"n", nat()},
                  {"x", dyn(ScalarKind::Float)},
                  {"S", set(dyn(ScalarKind::Binary))},
                  {"A", sized_tensor({2, 3, 4}, flt())},
                  {"J", Type::make(ty::Jagged{JaggedSpec{{DimensionSpec::inferred()}, L(flt())}})},
                  {"w", str()}});
}

TEST(InferComparison, TypesAndEvidence) {
  struct Case {
    const char* name;
    LExpr e;
    const char* type;
    const char* evidence;
  };
  const Case cases[] = {
      {"n <= 2.5", u_cmp(ComparisonOp::Leq, u_var("n"), u_float(2.5)), "bool", "Static(Scalar(Float))"},
      {"2 == 3", u_cmp(ComparisonOp::Eql, u_int(2), u_int(3)), "bool", "Static(Scalar(Natural))"},
      {"x <= 1", u_cmp(ComparisonOp::Leq, u_var("x"), u_int(1)), "Comparison[float!, float!]",
       "Dynamic(Scalar(Scalar { mode: Dynamic, kind: Float }))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypingContext cx = model();
    LExpr typed = success(cx.infer(c.e));
    EXPECT_EQ(printed(typed), c.type);
    const auto& cmp = typed.inner.as<node::OverloadedComparison>().comparison;
    EXPECT_EQ(debug(ast::get<WithTypeAndDictionary>(cmp.ext).dictionary), c.evidence);
    EXPECT_EQ(cmp.op.src_span, span(20));
    EXPECT_EQ(typed.src_span, span(21));
  }
}

TEST(InferComparison, Failures) {
  // No instance: the resolver's error at the operator's span, two identical
  // CheckComparison frames, then the entry's two Infer frames.
  TypingContext cx = model();
  TypingError e = failure(cx.infer(u_cmp(ComparisonOp::Eql, u_var("w"), u_int(1))));
  EXPECT_EQ(e.error.message(), "`comparison operator ==` is not supported between types `str` and `binary`");
  EXPECT_EQ(frames(e), (Frames{"CheckComparison", "CheckComparison", "Infer", "Infer"}));
  EXPECT_EQ(std::get<te::BinaryInstanceNotFound>(e.error.v).loc, span(20));

  // The left operand is inferred first: its failure is the one reported.
  TypingError left = failure(cx.infer(u_cmp(ComparisonOp::Leq, u_var("missing"), u_var("also_missing"))));
  EXPECT_EQ(error_as<te::UnboundVariable>(left).name, Symbol::intern("missing"));

  // Under pending arguments the node is refused before its operands.
  TypingError applied = failure(cx.infer(u_app(u_cmp(ComparisonOp::Leq, u_var("missing"), u_int(1)), u_int(3))));
  EXPECT_EQ(error_as<te::ExpectedFunction>(applied).got, "a comparison expression");
  EXPECT_EQ(error_as<te::ExpectedFunction>(applied).loc, span(21));

  // A shape operation is refused the same way, before its operand.
  LExpr shape(Expr::make(node::OverloadedShapeOp{Located<ShapeOp>(ShapeOp::shape()), u_var("missing"), LaTeXMetadata{}}),
              span(22));
  TypingError shape_applied = failure(cx.infer(u_app(shape, u_int(3))));
  EXPECT_EQ(error_as<te::ExpectedFunction>(shape_applied).got, "a shape or dimension expression");
}

// Checking falls back on inference: a static comparison fits bool, a
// dynamic one does not.
TEST(InferComparison, Checking) {
  TypingContext cx = model();
  LExpr ok = success(cx.check(u_cmp(ComparisonOp::Leq, u_var("n"), u_float(2.5)), L(bool_())));
  EXPECT_EQ(printed(ok), "bool");
  TypingError e = failure(cx.check(u_cmp(ComparisonOp::Leq, u_var("x"), u_int(1)), L(bool_())));
  EXPECT_EQ(e.error.variant_name(), "TypeMismatch");
  EXPECT_EQ(frames(e).back(), "Check");
}

// The comparison record of a constraint is typed the same way.
TEST(InferComparison, RecordDirectly) {
  TypingContext cx = model();
  Comparison c{Located<ComparisonOp>(ComparisonOp::Geq, span(20)), u_var("x"), u_int(0), LaTeXMetadata{}};
  Comparison typed = success(infer_comparison(cx, c));
  EXPECT_EQ(display(extension_type(typed.ext)), "Comparison[float!, float!]");
  EXPECT_EQ(typed.op.src_span, span(20));
}

TEST(InferNumericFold, TypesAndFailures) {
  TypingContext cx = model();
  LExpr sum = success(cx.infer(u_fold(OverloadedFoldOp::Sum, u_var("S"))));
  EXPECT_EQ(printed(sum), "natural!");
  EXPECT_NE(evidence_record<NumericFoldDict>(dictionary_of(sum)), nullptr);
  EXPECT_EQ(printed(success(cx.infer(u_fold(OverloadedFoldOp::Max, u_var("S"))))), "binary!");
  EXPECT_EQ(printed(success(cx.infer(u_fold(OverloadedFoldOp::Sum, u_var("n"))))), "natural");

  TypingError e = failure(cx.infer(u_fold(OverloadedFoldOp::Sum, u_var("w"))));
  EXPECT_EQ(e.error.message(), "`iteration as a set` is not supported for type `str`");
  EXPECT_EQ(frames(e), (Frames{"CheckFoldable", "CheckNumericFold", "Infer", "Infer"}));
  EXPECT_EQ(std::get<te::InstanceNotFound>(e.error.v).loc, span(30));

  // Applied to an argument: the operand is inferred and the fold refused in
  // the common tail, naming its type.
  TypingError applied = failure(cx.infer(u_app(u_fold(OverloadedFoldOp::Sum, u_var("n")), u_int(1))));
  EXPECT_EQ(error_as<te::ExpectedFunction>(applied).got, "an expression of type `natural`");
  EXPECT_EQ(frames(applied).front(), "InferSupertype");
}

TEST(InferTensorFold, AxisListsReachTheResolverAsGiven) {
  TypingContext cx = model();
  using Axes = std::vector<Located<std::uint64_t>>;
  LExpr absent = success(cx.infer(u_tensor_fold(OverloadedFoldOp::Sum, u_var("A"), std::nullopt)));
  EXPECT_EQ(printed(absent), "float");
  EXPECT_FALSE(absent.inner.as<node::FoldTensorLike>().axis.has_value());
  EXPECT_TRUE(evidence_record<TensorFoldDict>(dictionary_of(absent))->is_full());

  LExpr empty = success(cx.infer(u_tensor_fold(OverloadedFoldOp::Sum, u_var("A"), Axes{})));
  EXPECT_EQ(printed(empty), display(sized_tensor({2, 3, 4}, flt())));
  ASSERT_TRUE(empty.inner.as<node::FoldTensorLike>().axis.has_value());
  EXPECT_FALSE(evidence_record<TensorFoldDict>(dictionary_of(empty))->is_full());

  // The typed node keeps the axes as written; the evidence has them sorted.
  LExpr along = success(cx.infer(u_tensor_fold(OverloadedFoldOp::Max, u_var("A"), Axes{{1, span(50)}, {0, span(51)}})));
  EXPECT_EQ(along.inner.as<node::FoldTensorLike>().axis->front().inner, 1u);
  const auto* d = evidence_record<TensorFoldDict>(dictionary_of(along));
  EXPECT_EQ(std::get<PartialTensorFoldDict>(d->v).folded_axes, (std::vector<std::uint64_t>{0, 1}));

  // Failures carry CheckTensorFold at the node's span.
  TypingError jagged = failure(cx.infer(u_tensor_fold(OverloadedFoldOp::Sum, u_var("J"), Axes{{0, span(50)}})));
  EXPECT_EQ(jagged.error.message(), "`sum along an axis` is not supported for type `JaggedArray[:; float]`");
  EXPECT_EQ(frames(jagged), (Frames{"CheckTensorFold", "Infer", "Infer"}));
  EXPECT_EQ(frame_span(jagged.call_stack.frames[0]), span(41));
}

}  // namespace infer_comparison_fold_test
}  // namespace corvane::typing
