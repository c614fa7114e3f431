// Typed to compiler phase: the same tree under the compiler's tag, its
// span (or the lack of one) kept, its types and evidence untouched, and a
// deep tree moved without a walk.
#include <gtest/gtest.h>

#include <variant>

#include "corvane_ast/builders.h"
#include "corvane_ast/phase.h"
#include "corvane_ast/structural.h"

namespace corvane::ast {
namespace compiler_phase_test {

Extension typed_ext(bool dictionary) {
  Type t = make_scalar(Stage::Dynamic, ScalarKind::Float);
  if (dictionary) return WithTypeAndDictionary{t, Evidence(), LaTeXMetadata()};
  return WithType{t, LaTeXMetadata()};
}

LExpr typed_var(const char* name, SrcSpan s = {}) {
  return LExpr(Expr::make(node::FVar{Symbol::intern(name), typed_ext(false)}), s);
}

LExpr typed_add(LExpr a, LExpr b, SrcSpan s = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(BinaryNumericOp::Add), std::move(a),
                                                        std::move(b), typed_ext(true)}),
               s);
}

TEST(CompilerPhase, SpansTypesAndEvidenceComeThroughUnchanged) {
  const SrcSpan s = SrcSpan::real("model.py", {4, 2}, {4, 7});
  for (const SrcSpan& span : {SrcSpan(), s}) {
    const LExpr typed = typed_add(typed_var("x", s), typed_var("y"), span);
    const CompilerExpr c = convert_phase(TypedExpr(typed));
    EXPECT_EQ(c->src_span, span);
    EXPECT_EQ(c->src_span.is_none(), span.is_none());
    EXPECT_TRUE(c->inner.same_node(typed.inner));
    const auto& add = c->inner.as<node::OverloadedBinaryNumeric>();
    EXPECT_TRUE(ast::holds_alternative<WithTypeAndDictionary>(add.ext));
    EXPECT_EQ(add.lhs.src_span, s);
    EXPECT_TRUE(add.rhs.src_span.is_none());
    EXPECT_TRUE(ast::holds_alternative<WithType>(add.rhs.inner.as<node::FVar>().ext));
  }
}

TEST(CompilerPhase, AMillionDeepTreeMovesWithoutAWalk) {
  LExpr e = typed_var("x");
  for (int i = 0; i < 1'000'000; ++i) e = typed_add(std::move(e), typed_var("y"));
  const auto* root = e.inner.node();
  CompilerExpr c = convert_phase(TypedExpr(std::move(e)));
  EXPECT_EQ(c->inner.node(), root);
  // The moved tree is the only owner now; releasing it must not recurse.
  LExpr owned = std::move(c).take();
  owned = LExpr();
}

}  // namespace compiler_phase_test
}  // namespace corvane::ast
