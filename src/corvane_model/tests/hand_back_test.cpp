// Hand-back of bounds, element types and declarations to Python.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/structural.h"
#include "corvane_model/hand_back.h"

namespace corvane::model {
namespace hand_back_test {

using namespace corvane::ast;

// The two spans lie in different files, so a span check shows whether a node took the location
// passed in by the caller (kDeclared) or the one stored on the expression (kStored).
const SrcSpan kDeclared = SrcSpan::real("decl.py", {3, 4}, {3, 20});
const SrcSpan kStored = SrcSpan::real("model.py", {9, 0}, {9, 5});

// Builds the extension of a typed node: a static scalar type plus default LaTeX metadata.
// Handed-back nodes are compared with nodes that carry the metadata alone.
Extension typed_ext(ScalarKind kind) { return WithType{make_scalar(Stage::Static, kind), LaTeXMetadata()}; }

// The typed free variable n, located at kStored.
LExpr typed_n() { return LExpr(Expr::make(node::FVar{Symbol::intern("n"), typed_ext(ScalarKind::Natural)}), kStored); }
// The same name as typed_n but with bare metadata and no span. Tests compare it through `inner`
// and check the location separately.
LExpr user_n() { return LExpr(Expr::make(node::FVar{Symbol::intern("n"), LaTeXMetadata()})); }

// The shape is left undeclared, so ndim alone gives the number of axes. The LaTeX text is set on
// purpose, so that the test can see it being dropped.
Placeholder placeholder(std::uint64_t ndim, PlaceholderDtype dtype) {
  return Placeholder{Symbol::intern("p"),
                     PlaceholderRepr{PlaceholderRepr::Array{Located<std::uint64_t>(ndim), std::nullopt, false}},
                     std::move(dtype), std::nullopt, std::string("\\mathbf{p}")};
}

// The natural set style needs both ndim 0 and a natural element type. Every other row breaks one
// of these: an array of naturals has the wrong ndim, a scalar integer the wrong kind.
TEST(HandBack, PlaceholderSetStyleOnlyForNaturalScalars) {
  // A range up to n counts as natural although its data type is a bound expression and not a
  // scalar kind.
  const auto range = PlaceholderDtype::range_nat(StaticNaturalExpression::trusted(typed_n()));
  struct Case {
    std::string name;
    std::uint64_t ndim;
    PlaceholderDtype dtype;
    bool natural_set;
  };
  const std::vector<Case> cases = {
      {"scalar natural", 0, PlaceholderDtype::scalar(ScalarKind::Natural), true},
      {"scalar natural range", 0, range, true},
      {"array of naturals", 1, PlaceholderDtype::scalar(ScalarKind::Natural), false},
      {"matrix of naturals", 2, PlaceholderDtype::scalar(ScalarKind::Natural), false},
      {"scalar integer", 0, PlaceholderDtype::scalar(ScalarKind::Integer), false},
      {"scalar float", 0, PlaceholderDtype::scalar(ScalarKind::Float), false},
  };
  for (const Case& c : cases) {
    UserExpr e = placeholder_to_expression(placeholder(c.ndim, c.dtype), kDeclared);
    const auto& v = e->inner.as<node::FVar>();
    EXPECT_EQ(v.name, Symbol::intern("p")) << c.name;
    EXPECT_EQ(e->src_span, kDeclared) << c.name;
    const auto& meta = ast::get<LaTeXMetadata>(v.ext);
    // The placeholder's own LaTeX never reaches the node.
    EXPECT_FALSE(meta.custom_latex().has_value()) << c.name;
    EXPECT_TRUE(meta.subscript_styles().empty()) << c.name;
    if (c.natural_set) {
      // The fatal check comes first because the next line dereferences the optional.
      ASSERT_TRUE(meta.set_style().has_value()) << c.name;
      EXPECT_EQ(*meta.set_style(), (SetStyle{std::nullopt, SetKind::Natural})) << c.name;
    } else {
      EXPECT_FALSE(meta.set_style().has_value()) << c.name;
    }
  }
}

// The variable has bounds located at kStored and its own LaTeX text, so the test shows that only
// the name and the passed span reach the result.
TEST(HandBack, DecisionVariableKeepsItsDeclarationSpan) {
  const DecisionVarBound zero{StaticFloatExpression::trusted(typed_n())};
  const DecisionVariable x{Symbol::intern("x"), DecisionVarRepr{DecisionVarRepr::Array{ShapeSpec{}}},
                           DecisionVarKind::Continuous, zero, zero, std::nullopt, std::string("X")};
  UserExpr e = decision_var_to_expression(x, kDeclared);
  EXPECT_EQ(e->src_span, kDeclared);
  EXPECT_TRUE(structural_eq(e->inner, Expr::make(node::FVar{Symbol::intern("x"), LaTeXMetadata()})));
}

TEST(HandBack, TupleOfFloatAndRangeBoundedByN) {
  // A tuple comes back as a list in component order: a scalar stays a ScalarKind, and a range is
  // replaced by its bound expression.
  const auto dtype = PlaceholderDtype::tuple(
      {PlaceholderDtype::scalar(ScalarKind::Float), PlaceholderDtype::range_nat(StaticNaturalExpression::trusted(typed_n()))});
  DtypeValue value = dtype_into_python_value(dtype);
  const auto& list = std::get<std::vector<DtypeValue>>(value.v);
  // Stops the test before list[0] and list[1] are read from a shorter list.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(std::get<ScalarKind>(list[0].v), ScalarKind::Float);
  const UserExpr& bound = std::get<UserExpr>(list[1].v);
  EXPECT_TRUE(structural_eq(bound->inner, user_n().inner));
  // Handing back drops the type from the bound but keeps its stored location, since no declaration
  // span is passed here.
  EXPECT_EQ(bound->src_span, kStored);
  EXPECT_EQ(std::get<Symbol>(dtype_into_python_value(PlaceholderDtype::category_label(Symbol::intern("C"))).v),
            Symbol::intern("C"));
}

// bound_into_expression takes no span argument, so the location can only come from the bound
// itself.
TEST(HandBack, BoundsComeBackAsStoredExpressionsWithTheirSpans) {
  DecisionVarBound scalar{StaticFloatExpression::trusted(typed_n())};
  UserExpr e = bound_into_expression(scalar);
  EXPECT_EQ(e->src_span, kStored);
  EXPECT_TRUE(structural_eq(e->inner, user_n().inner));
}

}  // namespace hand_back_test
}  // namespace corvane::model
