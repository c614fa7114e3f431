// Resolution of logical not: Bool operands, ElementOf resolution, and one
// CheckUnaryLogicalOp frame per level on failure.
#include <gtest/gtest.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/unary_logical.h"
#include "fixtures.h"

namespace corvane::typing {
namespace unary_logical_test {

using namespace testing;

TEST(UnaryLogical, Resolves) {
  const LExpr B = set_var("B", bool_());
  // Makes `elem(BB)` a two-step case: an element of BB is itself an `elem(B)`, which in turn
  // resolves to bool.
  const LExpr BB = set_var("BB", elem(B));  // a set of elements of B
  for (const Type& t : {bool_(), elem(B), elem(BB)}) {
    auto r = resolve_unary_logical(t, UnaryLogicalOp::Not, span(1));
    // Stops the test here on failure, since the lines below read the value of the result; the
    // message names the input type and the error.
    ASSERT_TRUE(r.ok()) << ast::display(t) << ": " << ast::debug(r.error());
    EXPECT_EQ(ast::display(r.value().first), "bool");
    EXPECT_EQ(r.value().second, UnaryLogicalDict::Bool);
  }
}

// Each case checks the error's type separately from the frames' types, because they can differ.
// For `elem(S)` the error names natural, and the frames run from "natural" out to "ElementOf[S]".
// For the range bounded by 2 the error says binary while its single frame still shows the input,
// "2".
TEST(UnaryLogical, Refused) {
  const LExpr S = set_var("S", nat());
  const LExpr n = var("n", nat());
  // A tensor with an empty dimension list and bool elements. It is not a set, so `elem(A)` stays
  // unresolved and is refused under its own name despite the bool inside.
  const LExpr A = var("A", Type::make(ty::Tensor{TensorSpec{{}, L(bool_())}}));
  struct Case {
    const char* name;
    Type input;
    const char* refused;                   // printed type_ of the error: the normalised type
    std::vector<std::string> frame_types;  // printed type_ of each frame, innermost first
  } cases[] = {
      {"natural", nat(), "natural", {"natural"}},
      {"element of a set of naturals", elem(S), "natural", {"natural", "ElementOf[S]"}},
      {"range of constant bound 2 is binary", rng(int_lit(2)), "binary", {"2"}},
      {"element of set(n) is a range", elem(to_set(n, nat())), "n", {"ElementOf[set(n)]"}},
      {"element of labels is a label", elem(labels_of("K")), "CategoryLabel(\"K\")", {"ElementOf[K]"}},
      {"element of a non-set is refused, not an internal error", elem(A), "ElementOf[A]", {"ElementOf[A]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve_unary_logical(c.input, UnaryLogicalOp::Not, span(3));
    ASSERT_FALSE(r.ok());
    // std::get throws if the error holds another variant, so a wrong kind of error also fails the
    // test.
    const auto& nf = std::get<te::InstanceNotFound>(r.error().error.v);
    EXPECT_EQ(nf.kind, "logical operator !");
    EXPECT_EQ(ast::display(nf.type_), c.refused);
    EXPECT_EQ(nf.loc, span(3));
    std::vector<std::string> got;
    for (const auto& f : r.error().call_stack.frames) {
      const auto& u = std::get<frame::CheckUnaryLogicalOp>(f);
      EXPECT_EQ(u.op, UnaryLogicalOp::Not);
      // The span given to the outer call must appear on every frame, inner levels included.
      EXPECT_EQ(u.loc, span(3));
      got.push_back(ast::display(u.type_));
    }
    // Comparing whole vectors checks the number of frames and their order, innermost first, along
    // with the types.
    EXPECT_EQ(got, c.frame_types);
  }
}

}  // namespace unary_logical_test
}  // namespace corvane::typing
