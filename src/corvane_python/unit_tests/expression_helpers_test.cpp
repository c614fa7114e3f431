// The helpers of the Python classes that need no interpreter: the lambda
// builders and the components of a tuple-valued shape.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/builders.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_model/shape_spec.h"
#include "corvane_python/expressions/expression_helpers.h"

namespace corvane::python {
namespace {

using ast::LExpr;

LExpr lam(ast::Expr e) { return LExpr(std::move(e)); }

// The body refers to the parameter by its unique symbol `i_12345`, while the separate hint `i` is
// what gets printed. The body therefore has to hold `make_fvar(fresh)`: the builder finds
// occurrences by that symbol and not by the hint.
TEST(LambdaBuilders, OneParameterBindsOffsetZero) {
  const Symbol fresh = Symbol::intern("i_12345");
  LExpr body = ast::make_binary(ast::BinaryNumericOp::Add, ast::make_fvar(fresh), ast::make_int(1));
  body.src_span = ast::SrcSpan::real("f.py", {3, 4}, {3, 9});
  LExpr named = lam(lambda_of_param({fresh, Symbol::intern("i")}, std::nullopt, body));
  EXPECT_EQ(ast::display(named), "lambda i: i + 1");
  const auto& node = named.inner.as<ast::node::Lam>();
  const auto& pattern = std::get<ast::pat::BVar>(node.pattern.inner.v);
  EXPECT_EQ(pattern.var_offset, 0u);
  // An ASSERT rather than an EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(pattern.name_hint.has_value());
  EXPECT_EQ(pattern.name_hint->inner.name.str(), "i");
  EXPECT_FALSE(node.type_hint.has_value());
  // Binding the parameter rewrites the body, yet the body must keep the source location it came
  // with.
  EXPECT_EQ(node.body.src_span, body.src_span);
  const auto& add = node.body.inner.as<ast::node::OverloadedBinaryNumeric>();
  // The second number of a BoundVar is the offset in the pattern of the binding lambda, the first
  // the count of lambdas between the occurrence and that one. Here nothing lies between and there
  // is one parameter, so both are 0.
  EXPECT_EQ(add.lhs.inner.as<ast::node::BVar>().index, (ast::BoundVar{0, 0}));

  // The name is a display hint only; without one the pattern has none.
  LExpr other = lam(lambda_of_param({fresh, Symbol::intern("j")}, std::nullopt, body));
  EXPECT_TRUE(ast::structural_eq(named.inner, other.inner));
  LExpr unnamed = lam(lambda_of_param({fresh, std::nullopt}, std::nullopt, body));
  EXPECT_FALSE(std::get<ast::pat::BVar>(unnamed.inner.as<ast::node::Lam>().pattern.inner.v).name_hint.has_value());
}

// Offsets follow the order of the parameter list, not the order of occurrence in the body. `c`
// comes first in `c - a * b` but third in `params`, so it becomes {0, 2}, while `a` and `b` become
// {0, 0} and {0, 1}.
TEST(LambdaBuilders, ParametersBindTheirOffsetsInOrder) {
  const Symbol a = Symbol::intern("a_1"), b = Symbol::intern("b_2"), c = Symbol::intern("c_3");
  // c - (a * b): every occurrence becomes the bound variable of its offset.
  LExpr body = ast::make_binary(ast::BinaryNumericOp::Sub, ast::make_fvar(c),
                                ast::make_binary(ast::BinaryNumericOp::Mul, ast::make_fvar(a), ast::make_fvar(b)));
  const LambdaParam params[] = {{a, Symbol::intern("a")}, {b, Symbol::intern("b")}, {c, Symbol::intern("c")}};
  LExpr l = lam(lambda_of_params(params, std::nullopt, body));
  EXPECT_EQ(ast::display(l), "lambda (a, b, c): c - a * b");
  const auto& node = l.inner.as<ast::node::Lam>();
  const auto& tuple = std::get<ast::pat::Tuple>(node.pattern.inner.v);
  // Stops the test before the loop would index past a shorter pattern list.
  ASSERT_EQ(tuple.patterns.size(), 3u);
  for (std::uint64_t k = 0; k < 3; ++k) {
    const auto& p = std::get<ast::pat::BVar>(tuple.patterns[k].inner.v);
    EXPECT_EQ(p.var_offset, k);
    EXPECT_TRUE(tuple.patterns[k].src_span.is_none());
  }
  const auto& sub = node.body.inner.as<ast::node::OverloadedBinaryNumeric>();
  const auto& mul = sub.rhs.inner.as<ast::node::OverloadedBinaryNumeric>();
  EXPECT_EQ(sub.lhs.inner.as<ast::node::BVar>().index, (ast::BoundVar{0, 2}));
  EXPECT_EQ(mul.lhs.inner.as<ast::node::BVar>().index, (ast::BoundVar{0, 0}));
  EXPECT_EQ(mul.rhs.inner.as<ast::node::BVar>().index, (ast::BoundVar{0, 1}));
}

// The lambdas are built from the inside out: `i` is still free in `inner` and is bound when
// `outer` wraps it. By then it sits below the binder of `j`, so its first number is 1, while `j`
// stays at {0, 0}.
TEST(LambdaBuilders, AnOccurrenceInsideAnInnerLambdaCountsItsBinder) {
  const Symbol i = Symbol::intern("i_7"), j = Symbol::intern("j_8");
  LExpr inner = lam(lambda_of_param({j, Symbol::intern("j")}, std::nullopt,
                                    ast::make_binary(ast::BinaryNumericOp::Add, ast::make_fvar(i), ast::make_fvar(j))));
  LExpr outer = lam(lambda_of_param({i, Symbol::intern("i")}, std::nullopt, inner));
  EXPECT_EQ(ast::display(outer), "lambda i: lambda j: i + j");
  const auto& add = outer.inner.as<ast::node::Lam>().body.inner.as<ast::node::Lam>().body.inner
                        .as<ast::node::OverloadedBinaryNumeric>();
  EXPECT_EQ(add.lhs.inner.as<ast::node::BVar>().index, (ast::BoundVar{1, 0}));
  EXPECT_EQ(add.rhs.inner.as<ast::node::BVar>().index, (ast::BoundVar{0, 0}));
}

// Expanding `s` to 3 components gives `s[0]`, `s[1]` and `s[2]`. The subscripts are synthesized
// and carry no span, but the `s` inside each one keeps its own.
TEST(ComponentSubscripts, OneSpanlessSubscriptPerComponent) {
  LExpr s = ast::make_fvar("s");
  s.src_span = ast::SrcSpan::real("m.py", {1, 0}, {1, 1});
  std::vector<LExpr> parts = model::expand_tuple_shape_entry(s, 3);
  ASSERT_EQ(parts.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(ast::display(parts[k]), "s[" + std::to_string(k) + "]");
    EXPECT_TRUE(parts[k].src_span.is_none());
    const auto& sub = parts[k].inner.as<ast::node::Subscript>();
    EXPECT_EQ(sub.body.src_span, s.src_span);
    ASSERT_EQ(sub.subscripts.inner.size(), 1u);
    EXPECT_TRUE(sub.subscripts.inner[0].src_span.is_none());
  }
  // A count of zero is valid and gives no components.
  EXPECT_TRUE(model::expand_tuple_shape_entry(s, 0).empty());
}

}  // namespace
}  // namespace corvane::python
