// Domain terms: the few node kinds a key component's range keeps as
// structure, and the printed text of everything else.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane_latex/domain_term.h"
#include "corvane_ast/debug.h"
#include "corvane_typing/tests/collection_fixtures.h"
#include "corvane_typing/typing_context.h"

namespace corvane::latex {
namespace domain_term_test {

using namespace corvane::typing::testing;
using B = sarvik_ast::LaTeXUniverse;
namespace x = sarvik_ast::expr;

LExprB scalar(double v) { return LExprB::make(x::Scalar{v}); }
// Stands both for a real string literal and for the printed text of a node that is not kept as
// structure: "a" and "B[0]" are expected as the same kind of node.
LExprB text(const char* s) { return LExprB::make(x::Str{s}); }
LExprB free(const char* name) { return LExprB::make(x::FVar{Symbol::intern(name)}); }

TEST(DomainTerm, KindsKeptAndPrinted) {
  typing::TypingContext cx = collections_context();
  // Inputs are inferred before conversion, all in the one context, so the names N, B and L have to
  // be declared there.
  auto typed = [&](LExpr e) { return success(cx.infer(e)); };
  struct Case {
    const char* what;
    LExpr input;
    LExprB expected;
  };
  // Printing is decided node by node. In the last row the addition stays a Bin and its right side
  // the scalar 1, while only the left operand turns into the text "L.count()". Integer and float
  // literals both end up as double scalars.
  const Case cases[] = {
      {"integer literal", typed(u_int(3)), scalar(3.0)},
      {"float literal", typed(u_float(0.5)), scalar(0.5)},
      {"string literal", typed(u_str("a")), text("a")},
      {"placeholder", typed(u_var("N")), free("N")},
      {"tuple", typed(u_tuple({u_int(1), u_str("a")})), LExprB::make(x::Tuple<B>{{scalar(1.0), text("a")}})},
      {"N - 1", typed(u_arith(BinaryNumericOp::Sub, u_var("N"), u_int(1))),
       LExprB::make(x::Bin<B>{free("N"), sarvik_ast::MathBinOp::Sub, scalar(1.0)})},
      {"labels", typed(u_labels("L")),
       LExprB::make(x::Call<B>{sarvik_ast::MathPrimOp::IterCategoryLabels, {text("L")}})},
      {"a subscript is printed", typed(u_subscript(u_var("B"), {u_int(0)})), text("B[0]")},
      {"a length is printed", typed(u_arith(BinaryNumericOp::Add, u_label_count("L"), u_int(1))),
       LExprB::make(x::Bin<B>{text("L.count()"), sarvik_ast::MathBinOp::Add, scalar(1.0)})},
  };
  for (const Case& c : cases) {
    // The streamed message is evaluated only on a mismatch, so the second conversion runs just to
    // show the actual term.
    EXPECT_EQ(expr_to_domain_term(c.input.inner), c.expected)
        << c.what << ": " << ast::debug(expr_to_domain_term(c.input.inner));
  }
}

}  // namespace domain_term_test
}  // namespace corvane::latex
